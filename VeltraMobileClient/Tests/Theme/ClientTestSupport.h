#pragma once
// Registers the resource bundles the client's tests read; page values from JSON text; the
// active constraints of a view.

#include <boost/json/parse.hpp>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/PropertyListJSON.h"
#include "Platform/UIKit/NSLayoutConstraint.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSValue.h"

inline void registerClientBundle() {
    static const bool registered = [] {
        std::filesystem::path folder;
        if (const char* dir = std::getenv("VELTRA_TEST_BINARY_DIR"); dir && *dir)
            folder = dir;
        else
            folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        Bundle::registerBundle(Bundle::make(folder / "VeltraMobileClient.framework"));
        return true;
    }();
    (void)registered;
}

// The SDK's resources (its default skin), found from the test's folder upwards.
inline void registerSDKBundle() {
    static const bool registered = [] {
        for (auto dir = std::filesystem::read_symlink("/proc/self/exe").parent_path();;
             dir = dir.parent_path()) {
            if (std::filesystem::exists(dir / "VeltraMobileSDK/Resources/Info.plist")) {
                Bundle::registerBundle(Bundle::make(dir / "VeltraMobileSDK/Resources"));
                return true;
            }
            if (dir == dir.root_path())
                return false;
        }
    }();
    (void)registered;
}

// A page's dictionary, as the web-view bridge delivers it, from JSON text of an object.
inline VKTJSValue::Dictionary pageDictionary(std::string_view json) {
    return VKTJSValue::fromPage(propertyListFromJSON(boost::json::parse(json))).dictionaryValue();
}

// The active constraints whose first item is the view, in activation order.
inline std::vector<std::shared_ptr<NSLayoutConstraint>> constraintsOf(const void* view) {
    std::vector<std::shared_ptr<NSLayoutConstraint>> found;
    for (const auto& constraint : NSLayoutConstraint::activeConstraints())
        if (constraint->firstItem() == view)
            found.push_back(constraint);
    return found;
}
