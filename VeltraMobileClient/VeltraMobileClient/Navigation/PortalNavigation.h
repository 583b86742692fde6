#pragma once
// The navigation items the portal page reports in its configuration, and what the portal layouts
// read of the client configuration (the configuration manager is their source).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "VeltraMobileClient/VeltraMobileClient/Navigation/VKALayoutType.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSValue.h"

// Equal by id alone.
struct PortalNavigationItem {
    std::string id;
    std::optional<std::string> title;
    std::optional<std::string> icon;
    std::optional<VKTJSValue::Dictionary> userInfo;

    // Throws a CocoaError (coderInvalidValue) when "id" is missing or not text; a title, icon or
    // user info of the wrong type is left out.
    static PortalNavigationItem fromDictionary(const VKTJSValue::Dictionary& dictionary);
    // {"id", "title", "icon", "userInfo"}, absent values as null.
    VKTJSValue::Dictionary dictionary() const;
    bool operator==(const PortalNavigationItem& other) const { return id == other.id; }
};

struct PortalNavigation {
    std::vector<PortalNavigationItem> items;

    // The "items" array of the page's "navigation" dictionary; throws the first item's error.
    static PortalNavigation fromDictionary(const VKTJSValue::Dictionary& navigation);
};

// What the portal layouts read of the client configuration.
struct PortalClientConfiguration {
    bool offlineEnabled = false;
    bool missingResourceAlert = false;
    // As the configuration writes it; absent means an 8.2 server.
    std::optional<std::string> targetServerVersion;
    std::optional<VKALayoutType> layoutType;
};
// The current configuration (the configuration manager's, unless a source was set), none before
// one was loaded; main thread.
std::optional<PortalClientConfiguration> currentPortalClientConfiguration();
void setPortalClientConfigurationSource(
    std::function<std::optional<PortalClientConfiguration>()> source);
