/*
 * Checks that the registry answers with the oldest listener of an event in a window, and that
 * using it from another thread stops the process.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Platform/Foundation/Precondition.h"
#include "VeltraMobileSDK/Sources/WebView/WindowScriptListenerRegistry.h"

namespace {

TEST(WindowScriptListenerRegistry, KeepsListenersPerWindowAndEventOldestFirst) {
    WindowScriptListenerRegistry registry;
    registry.add("a", "change", "main");
    registry.add("b", "change", "main");
    // A second add of "a" neither moves nor doubles it: one removal is enough to make "b" the
    // oldest and "a" unknown.
    registry.add("a", "change", "main");
    registry.add("c", "change", "popup");
    EXPECT_EQ(registry.identifier("change", "main"), "a");
    EXPECT_EQ(registry.identifier("change", "popup"), "c");
    EXPECT_EQ(registry.identifier("click", "main"), std::nullopt);
    registry.remove("a", "change", "main");
    EXPECT_EQ(registry.identifier("change", "main"), "b");
    EXPECT_FALSE(registry.contains("a", "change", "main"));
}

TEST(WindowScriptListenerRegistryDeathTest, StopsWhenTouchedOffTheMainThreadInDebugBuilds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            WindowScriptListenerRegistry registry;
            std::thread([&] { registry.add("a", "change", "main"); }).join();
        },
        "API called from a background thread: file .*WindowScriptListenerRegistry.cpp");
}

}  // namespace
