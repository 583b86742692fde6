#pragma once
// Helpers shared by the navigation tests: stacks of plain screens and the death-test fixture.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Platform/UIKit/UIViewController.h"
#include "TestSupport/VeltraTest.h"

inline std::vector<std::shared_ptr<UIViewController>> makeScreens(std::size_t count) {
    std::vector<std::shared_ptr<UIViewController>> screens;
    for (std::size_t index = 0; index < count; ++index)
        screens.push_back(UIViewController::make());
    return screens;
}

// Death tests fork; the threadsafe style re-runs the test in a fresh process.
class NavigationDeathTest : public VeltraTest {
  protected:
    NavigationDeathTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};
