/*
 * Checks tables of selector texts against the JavaScript names and colon counts expected for them.
 */
#include <gtest/gtest.h>

#include "VeltraMobileSDK/Sources/HTTP/VKTSelectorNaming.h"

// Pieces after the first gain a capital, "é" included, and a closing promise piece is dropped
// whatever its case: "OPEN:PROMISE:" gives "OPEN".
TEST(VKTSelector, JavaScriptNames) {
    const std::vector<std::pair<std::string, std::string>> table{
        {"openUrl:promise:", "openUrl"},
        {"addEvents::promise:", "addEvents"},
        {"fetchCalendarsWithPromise:", "fetchCalendars"},
        {"getBatteryLevelWithPromise:", "getBatteryLevel"},
        {"addChild:withPendingUnitCount:", "addChildWithPendingUnitCount"},
        {"close", "close"},
        {"trailing:", "trailing"},
        {"a:éx:", "aÉx"},
        {"OPEN:PROMISE:", "OPEN"},
    };
    for (const auto& [selector, name] : table)
        EXPECT_EQ(VKTSelector::javaScriptName(selector), name) << selector;
}

TEST(VKTSelector, ColonCount) {
    EXPECT_EQ(VKTSelector::colonCount("fetchEvents:::promise:"), 4u);
    EXPECT_EQ(VKTSelector::colonCount("close"), 0u);
}
