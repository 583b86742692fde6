#pragma once
// How the JavaScript bridge names the native methods of page plug-ins: the number of arguments
// of a selector name, and the name under which the page calls the method.

#include <cstddef>
#include <string>
#include <string_view>

struct VKTSelector {
    // The number of ":" in the name.
    static std::size_t colonCount(std::string_view selector);
    // "openUrl:promise:" -> "openUrl", "fetchCalendarsWithPromise:" -> "fetchCalendars",
    // "addChild:withPendingUnitCount:" -> "addChildWithPendingUnitCount".
    static std::string javaScriptName(std::string_view selector);
};
