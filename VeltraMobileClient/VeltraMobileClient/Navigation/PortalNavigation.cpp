/*
 * Turns the page's navigation data into typed items and back, and gathers the few client settings
 * the portal layouts read. Parsing goes through member() and textMember(), which treat a missing
 * key and a value of the wrong type alike, so only "id" can make an item fail. The settings come
 * from a replaceable source function if one is set, otherwise from the default configuration
 * manager. That source is shared by the whole process.
 */
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PortalNavigation.h"

#include "Platform/Foundation/NoDestructor.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfigurationManager.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"

namespace {

std::function<std::optional<PortalClientConfiguration>()>& configurationSource() {
    // NoDestructor keeps the function alive until the process ends, so late callers never meet a
    // destroyed object.
    static NoDestructor<std::function<std::optional<PortalClientConfiguration>()>> source;
    return *source;
}

const VKTJSValue* member(const VKTJSValue::Dictionary& dictionary, std::string_view key) {
    auto found = dictionary.find(key);
    return found == dictionary.end() ? nullptr : &found->second;
}

std::optional<std::string> textMember(const VKTJSValue::Dictionary& dictionary,
                                      std::string_view key) {
    const auto* value = member(dictionary, key);
    return value && value->isString() ? std::optional(value->stringValue()) : std::nullopt;
}

VKTJSValue orNull(const std::optional<std::string>& text) {
    return text ? VKTJSValue(*text) : VKTJSValue::null();
}

}  // namespace

PortalNavigationItem PortalNavigationItem::fromDictionary(
    const VKTJSValue::Dictionary& dictionary) {
    auto id = textMember(dictionary, "id");
    if (!id)
        throw CocoaError(CocoaError::coderInvalidValue, VKTLocalizedString("OK"));
    PortalNavigationItem item{*id, textMember(dictionary, "title"), textMember(dictionary, "icon"),
                              std::nullopt};
    if (const auto* userInfo = member(dictionary, "userInfo"); userInfo && userInfo->isDictionary())
        item.userInfo = userInfo->dictionaryValue();
    return item;
}

VKTJSValue::Dictionary PortalNavigationItem::dictionary() const {
    return {
        {"id", VKTJSValue(id)},
        {"title", orNull(title)},
        {"icon", orNull(icon)},
        {"userInfo", userInfo ? VKTJSValue(*userInfo) : VKTJSValue::null()},
    };
}

PortalNavigation PortalNavigation::fromDictionary(const VKTJSValue::Dictionary& navigation) {
    PortalNavigation parsed;
    const auto* items = member(navigation, "items");
    if (!items || !items->isArray())
        return parsed;
    for (const auto& element : items->arrayValue()) {
        // One element that is no dictionary empties the whole result: a valid item followed by a
        // number gives no items, not one. A dictionary without a text "id" throws from
        // fromDictionary() instead.
        if (!element.isDictionary())
            return PortalNavigation{};
        parsed.items.push_back(PortalNavigationItem::fromDictionary(element.dictionaryValue()));
    }
    return parsed;
}

std::optional<PortalClientConfiguration> currentPortalClientConfiguration() {
    // A source that is set has the last word: when it returns nothing, the manager is not asked.
    if (const auto& source = configurationSource())
        return source();
    const auto configuration = VKAConfigurationManager::defaultManager()->configuration();
    if (!configuration)
        return std::nullopt;
    PortalClientConfiguration portal;
    // Without an offline section both flags keep their default, false.
    if (const auto& offline = configuration->offline()) {
        portal.offlineEnabled = offline->enabled;
        portal.missingResourceAlert = offline->missingResourceAlert;
    }
    portal.targetServerVersion = configuration->targetServerVersion();
    if (const auto& layout = configuration->layout())
        portal.layoutType = layout->type;
    return portal;
}

void setPortalClientConfigurationSource(
    std::function<std::optional<PortalClientConfiguration>()> source) {
    // An empty function puts the configuration manager back in charge, since
    // currentPortalClientConfiguration() tests the source before calling it.
    configurationSource() = std::move(source);
}
