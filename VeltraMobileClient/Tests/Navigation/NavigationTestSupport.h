#pragma once
// Helpers shared by the navigation tests: stacks of plain screens and the death-test fixture.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Platform/UIKit/UIViewController.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ComposedPresenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneLayoutPresenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarOrvaneLayout.h"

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

// Stands in for the engine's application: records the life-cycle calls and answers the bootstrap
// with the configuration a test chose (at once, or when the test says).
class RecordingEngine : public orvane::OrvaneApplication {
  public:
    using Configuration = std::shared_ptr<const OrvaneBootstrapConfiguration>;

    bool tryOpen(const std::string&) override { return false; }
    void bootstrap(std::function<void(Configuration)> completion) override {
        calls.push_back("bootstrap");
        if (answersAtOnce)
            completion(configuration);
        else
            pendingBootstrap = std::move(completion);
    }
    void onCreate() override { calls.push_back("onCreate"); }
    void onStart() override { calls.push_back("onStart"); }
    void onStop() override { calls.push_back("onStop"); }
    void onDestroy() override { calls.push_back("onDestroy"); }

    bool answersAtOnce = true;
    Configuration configuration = std::make_shared<OrvaneBootstrapConfiguration>();
    std::function<void(Configuration)> pendingBootstrap;
    std::vector<std::string> calls;
};

// A presenter over `engine`, bootstrapped.
inline std::shared_ptr<OrvaneLayoutPresenter> makeLayoutPresenter(
    const std::shared_ptr<RecordingEngine>& engine) {
    std::shared_ptr<OrvaneLayoutPresenter> made;
    OrvaneLayoutPresenter::createNewLayoutPresenter(
        [engine](OrvaneLayoutPresenter&) { return engine; },
        [&made](Result<std::shared_ptr<OrvaneLayoutPresenter>> result) {
            if (result)
                made = result.value();
        });
    return made;
}

// A layout of the given class attached to a fresh presenter over `engine`, as the root view
// controller sets one up.
template <class Layout>
std::shared_ptr<Layout> makeNativeLayout(const std::shared_ptr<RecordingEngine>& engine) {
    auto layout = std::make_shared<Layout>();
    auto presenter = makeLayoutPresenter(engine);
    layout->setLayoutPresenter(presenter);
    presenter->initialize(layout);
    return layout;
}

// The native layout as the program starts it with one tab, "Home" (its screens already made),
// and the presenter of the composed screen at the root of that tab.
struct HomeTab {
    std::shared_ptr<TabBarOrvaneLayout> layout;
    std::shared_ptr<ComposedPresenter> composed;
};
inline HomeTab makeHomeTab() {
    HomeTab tab;
    tab.layout = makeNativeLayout<TabBarOrvaneLayout>(std::make_shared<RecordingEngine>());
    tab.layout->loadViewIfNeeded();
    tab.layout->layoutPresenter()->applicationShellView();
    tab.layout->initialize({OrvaneNavigationItemView{{0}, "Home", ""}});
    tab.composed = std::dynamic_pointer_cast<ComposedPresenter>(
        tab.layout->layoutPresenter()->composedView(OrvaneViewId::root(4, {0})));
    return tab;
}
