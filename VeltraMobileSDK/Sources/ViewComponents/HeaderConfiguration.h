#pragma once
// The "header" member of a page's configuration: whether the navigation bar is hidden, its title
// and its left and right buttons. A button with a "title" text is a text button, else one with an
// "icon" text an icon-font button; its "userInfo" object goes back to the page when it is tapped.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/UIBarButtonItem.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSValue.h"

struct HeaderConfiguration {
    struct Title {
        std::string type = "text";
        std::optional<VKTJSValue> value;
    };

    bool isHidden = false;
    Title title;
    std::vector<std::shared_ptr<UIBarButtonItem>> leftItems;
    std::vector<std::shared_ptr<UIBarButtonItem>> rightItems;

    // Nothing for an empty dictionary; members of the wrong type take their defaults.
    static std::optional<HeaderConfiguration> make(const VKTJSValue::Dictionary& dictionary);
    // The title's text when its type is "text" and its value a string.
    std::optional<std::string> titleText() const;
};

// A bar button from an item object, or nothing; its target is set by whoever installs it. The
// item's "userInfo" members are attached to it as VKTJSValue values (barButtonItemUserInfo).
std::shared_ptr<UIBarButtonItem> barButtonItemFromDictionary(
    const VKTJSValue::Dictionary& dictionary);
