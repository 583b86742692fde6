/*
 * Each fake counts its calls or keeps its arguments, and gives fixed answers. The screens that
 * FakeServices makes take over the callbacks handed to them, so a test plays the user by calling
 * didFinish or didRequestLogout on the screen it gets. Layouts pass through remember(), which lets
 * a test read their tear-down and refresh counts later. Creating a presenter completes before the
 * call returns, so no queue has to turn. ScopedMainBundle works on the process environment and
 * must outlive the code that reads the bundle folder.
 */
#pragma once
// Fakes of the screens and layouts that the root view controller shows, and the main bundle
// of a test.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/UIViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Root/VKARootServices.h"

namespace shell_test {

// Points the main bundle ($VELTRA_BUNDLE) at a folder for the test's lifetime.
class ScopedMainBundle {
  public:
    explicit ScopedMainBundle(const std::filesystem::path& folder) {
        // The old value is copied into a string before setenv, because the pointer from getenv may
        // stop being valid once the environment changes.
        if (const char* previous = std::getenv("VELTRA_BUNDLE"))
            previous_ = previous;
        std::filesystem::create_directories(folder);
        ::setenv("VELTRA_BUNDLE", folder.c_str(), 1);
    }
    ~ScopedMainBundle() {
        // An unset variable and an empty one are different states: without a saved value the
        // variable is removed, not set to "".
        if (previous_)
            ::setenv("VELTRA_BUNDLE", previous_->c_str(), 1);
        else
            ::unsetenv("VELTRA_BUNDLE");
    }
    // A copy would restore the environment a second time, when its own destructor runs.
    ScopedMainBundle(const ScopedMainBundle&) = delete;
    ScopedMainBundle& operator=(const ScopedMainBundle&) = delete;

  private:
    std::optional<std::string> previous_;
};

class Screen : public UIViewController {
  public:
    explicit Screen(std::string name) : name(std::move(name)) {}
    std::string name;
    std::function<void()> didFinish;
    std::function<void(ErrorPtr)> didRequestLogout;
};

class FakeLayout : public VKAApplicationLayout {
  public:
    explicit FakeLayout(bool refreshable) : refreshable(refreshable) {}
    std::shared_ptr<UIViewController> viewController() override { return screen; }
    void tearDown() override { ++tearDowns; }
    bool isRefreshable() const override { return refreshable; }
    void refresh() override { ++refreshes; }

    std::shared_ptr<Screen> screen = std::make_shared<Screen>("layout");
    bool refreshable;
    int tearDowns = 0;
    int refreshes = 0;
};

class FakeServices : public VKARootServices {
  public:
    std::shared_ptr<UIViewController> makeLoginScreen(const std::shared_ptr<VKAConfiguration>&,
                                                      const std::optional<VKARootLoginError>& error,
                                                      std::function<void()> didFinish) override {
        // The error becomes part of the screen's name, so a test checks both with one comparison:
        // no error gives "login()", an error named "expired" gives "login(expired)".
        auto screen = std::make_shared<Screen>("login(" + (error ? error->name : "") + ")");
        screen->didFinish = std::move(didFinish);
        return screen;
    }
    std::shared_ptr<UIViewController> makePINScreen(const VKAAuthenticationConfiguration&,
                                                    std::function<void()> didFinish,
                                                    std::function<void(ErrorPtr)> logout) override {
        auto screen = std::make_shared<Screen>("pin");
        screen->didFinish = std::move(didFinish);
        screen->didRequestLogout = std::move(logout);
        return screen;
    }
    std::shared_ptr<VKAApplicationLayout> makePortalLayout(
        VKALayoutType type, const VKAPortalLayoutSettings& settings) override {
        // Settings are kept for portal layouts alone, while layoutTypes also grows for Orvane
        // ones. After one Orvane and one portal layout, the portal's settings are at index 0 and
        // its type at index 1.
        portalSettings.push_back(settings);
        layoutTypes.push_back(type);
        return remember(std::make_shared<FakeLayout>(false));
    }
    std::shared_ptr<VKAApplicationLayout> makeOrvaneLayout(std::shared_ptr<VKALayoutPresenter>,
                                                           VKATabBarItemStyle) override {
        layoutTypes.push_back(VKALayoutType::orvane);
        return remember(std::make_shared<FakeLayout>(true));
    }
    void createLayoutPresenter(
        std::function<void(Result<std::shared_ptr<VKALayoutPresenter>>)> completion) override {
        // presenterFails is read at the time of the call, so a test can set it between two
        // attempts.
        if (presenterFails)
            completion(makeError("qx", 1, "no presenter"));
        else
            completion(std::make_shared<VKALayoutPresenter>());
    }
    void startPINTimeouts() override { ++pinTimeoutStarts; }
    double lastBackgroundInterval() override { return backgroundInterval; }

    // The list shares ownership with the caller, so a layout's counters stay readable after the
    // caller has let go of it.
    std::shared_ptr<FakeLayout> remember(std::shared_ptr<FakeLayout> layout) {
        layouts.push_back(layout);
        return layout;
    }

    std::vector<std::shared_ptr<FakeLayout>> layouts;
    std::vector<VKALayoutType> layoutTypes;
    std::vector<VKAPortalLayoutSettings> portalSettings;
    int pinTimeoutStarts = 0;
    bool presenterFails = false;
    double backgroundInterval = 0;
};

}  // namespace shell_test
