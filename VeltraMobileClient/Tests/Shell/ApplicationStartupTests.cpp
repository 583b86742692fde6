/*
 * Launches the client up to its first screen and checks what stands in the window at each stage.
 * Making the VKAApplication already starts a pending data reset; the delegate then opens the
 * window, and it makes the root view controller only once the reset is over. A plug-in that keeps
 * its completion lets a test stop between those two points. The application shares the fixture's
 * plug-in manager, so a test must set user defaults before it makes the application, and must
 * write the configuration before it launches the delegate.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Shell/FakeRootServices.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Application/VKAApplication.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Application/VKAApplicationDelegate.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfigurationManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Root/VKARootViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/TouchIndicator/FingerTipWindow.h"
#include "VeltraMobileSDK/Sources/Core/VKTApplicationPluginManager.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"

namespace {

namespace fs = std::filesystem;

// Erases its data only when the test says so.
class SlowClearingPlugin : public VKTApplicationPlugin {
  public:
    // Counts the call and keeps the completion instead of running it, so the application goes on
    // resetting until a test calls pending. A second clear before that would replace the first
    // completion.
    void clearData(CompletionHandler<void()> completion) override {
        ++clears;
        pending = std::make_shared<CompletionHandler<void()>>(std::move(completion));
    }
    int clears = 0;
    std::shared_ptr<CompletionHandler<void()>> pending;
};

}  // namespace

// The name must equal the one the fixture passes to its plug-in manager, which is how the manager
// comes to hold this plug-in.
VKT_REGISTER_APPLICATION_PLUGIN(SlowClearingPlugin, "QxSlowClearingPlugin");

namespace {

// Members are built in the order they are declared: the delegate takes veltra and center, and
// mainBundle_ takes bundle_, so neither pair can be swapped. The delegate is built before
// mainBundle_.
class ApplicationStartup : public VeltraTest {
  protected:
    // Opening the stream truncates the file, so a later call replaces the earlier configuration.
    void writeConfiguration(const std::string& text) {
        std::ofstream(bundle_ / "configuration.json") << text;
    }

    // The constructor itself starts a reset, so whatever should trigger or prevent one has to be
    // in place before this call.
    std::shared_ptr<VKAApplication> makeApplication(std::vector<std::string> arguments) {
        return std::make_shared<VKAApplication>(std::move(arguments), plugins);
    }
    // Dereferences the lookup without a check, so it relies on the plug-in being registered under
    // the name given to plugins.
    SlowClearingPlugin& plugin() { return *plugins->plugin<SlowClearingPlugin>(); }

    std::shared_ptr<VKTApplicationPluginManager> plugins =
        std::make_shared<VKTApplicationPluginManager>(
            std::vector<std::string>{"QxSlowClearingPlugin"});
    std::shared_ptr<VKTVeltra> veltra = std::make_shared<VKTVeltra>();
    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>();
    std::shared_ptr<VKAApplicationDelegate> delegate = std::make_shared<VKAApplicationDelegate>(
        std::make_shared<shell_test::FakeServices>(), nullptr,
        VKARootViewController::Dependencies{
            VKAConfigurationManager::make(
                veltra, VKTDiagnostics::make(home().root() / "diagnostics.db"), center),
            center, VKTAuthenticationSession::restored(), veltra,
            [](const VKAConfiguration&, std::shared_ptr<VKTSkin>) {}});

  private:
    fs::path bundle_ = home().root() / "Bundle";
    shell_test::ScopedMainBundle mainBundle_{bundle_};
};

TEST_F(ApplicationStartup, ADataResetKeepsTheLaunchCoverUntilThePluginsFinish) {
    auto defaults = UserDefaults::standard();
    defaults->setBool(true, VKAApplication::resetDataOnNextLaunchKey);
    defaults->setBool(true, VKAApplication::assignmentsCollapsedKey);
    writeConfiguration(R"({"applicationURL": "http://127.0.0.1:9/kx"})");

    auto application = makeApplication({"veltra"});
    EXPECT_FALSE(defaults->boolForKey(VKAApplication::resetDataOnNextLaunchKey));
    // The object is looked up, not the bool, because a stored false and a missing key both read as
    // false through boolForKey. Here the key must be gone.
    EXPECT_FALSE(defaults->objectForKey(VKAApplication::assignmentsCollapsedKey));
    EXPECT_EQ(plugin().clears, 1);
    // Fatal on failure, since the steps below call the kept completion, which exists only if the
    // reset has begun.
    ASSERT_TRUE(application->isResettingData());

    // The launch reports success although the reset is still running and there is no root yet.
    EXPECT_TRUE(delegate->applicationDidFinishLaunching(*application, std::nullopt));
    ASSERT_TRUE(delegate->window());
    EXPECT_EQ(delegate->rootViewController(), nullptr);
    EXPECT_EQ(delegate->launchScreen()->superview(), delegate->window());

    (*plugin().pending)();
    // The main queue is not drained in between: calling the completion ends the reset and puts up
    // the root before it returns.
    EXPECT_FALSE(application->isResettingData());
    ASSERT_NE(delegate->rootViewController(), nullptr);
    EXPECT_EQ(delegate->launchScreen()->superview(), nullptr);
}

TEST_F(ApplicationStartup, TheClearAppDataArgumentResetsToo) {
    auto application = makeApplication({"veltra", "--other", "--clear-app-data"});
    EXPECT_EQ(plugin().clears, 1);
    EXPECT_TRUE(application->isResettingData());
    EXPECT_TRUE(application->hasArgument("--other"));
    // The reset flag is stored as false rather than removed, even when only the argument asked for
    // the reset.
    EXPECT_EQ(UserDefaults::standard()->objectForKey(VKAApplication::resetDataOnNextLaunchKey),
              PropertyList(false));
    // The plug-in's erasing ends: a completion is never dropped uncalled.
    (*plugin().pending)();
    EXPECT_FALSE(application->isResettingData());
}

TEST_F(ApplicationStartup, WithoutAResetTheRootShowsAtOnce) {
    // The tests that launch without a reset set this key before the application is made; the two
    // reset tests leave it unset.
    UserDefaults::standard()->setBool(true, VKTApplicationPluginManager::runTokenKey);
    writeConfiguration(R"({"applicationURL": "http://127.0.0.1:9/kx"})");
    auto application = makeApplication({"veltra"});
    EXPECT_EQ(plugin().clears, 0);
    EXPECT_FALSE(application->isResettingData());
    delegate->applicationDidFinishLaunching(*application, std::nullopt);
    ASSERT_NE(delegate->rootViewController(), nullptr);
    EXPECT_TRUE(delegate->window()->isKeyWindow());
    // The main window shows the touches when the screen is mirrored.
    EXPECT_TRUE(std::dynamic_pointer_cast<FingerTipWindow>(delegate->window()));
    EXPECT_EQ(delegate->launchScreen()->superview(), nullptr);

    // The background covers the window once; the foreground uncovers it.
    delegate->applicationDidEnterBackground(*application);
    // Without this step between the two background calls, the count below would not show that the
    // cover is taken off and put back.
    delegate->applicationWillEnterForeground(*application);
    delegate->applicationDidEnterBackground(*application);
    const auto& subviews = delegate->window()->subviews();
    EXPECT_EQ(std::count(subviews.begin(), subviews.end(), delegate->launchScreen()), 1);
    // The last subview is drawn on top, so the cover hides the root's content.
    EXPECT_EQ(subviews.back(), delegate->launchScreen());
}

TEST_F(ApplicationStartup, WithoutAUsableConfigurationThereIsNoWindow) {
    UserDefaults::standard()->setBool(true, VKTApplicationPluginManager::runTokenKey);
    auto application = makeApplication({"veltra"});
    // The empty text stands for no file at all and must come first, because a file written by a
    // later pass stays in the bundle. One delegate serves all three passes, so a window made by
    // any of them would show up in the next.
    for (const char* text : {"", R"({"debuggable": null})", "not json"}) {
        SCOPED_TRACE(text);
        if (*text)
            writeConfiguration(text);
        EXPECT_TRUE(delegate->applicationDidFinishLaunching(*application, std::nullopt));
        EXPECT_EQ(delegate->window(), nullptr);
    }
}

using ApplicationStartupDeathTest = ApplicationStartup;

TEST_F(ApplicationStartupDeathTest, APendingResetEndsTheProcessInTheBackground) {
    // In this style the child process runs the test again from its start up to the exit statement,
    // instead of going on from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    UserDefaults::standard()->setBool(true, VKTApplicationPluginManager::runTokenKey);
    auto application = makeApplication({"veltra"});
    // Raised only after the application exists; set earlier, the constructor would carry out the
    // reset and leave nothing pending.
    UserDefaults::standard()->setBool(true, VKAApplication::resetDataOnNextLaunchKey);
    // The exit happens in the child, so this process keeps its delegate and the raised flag for
    // the second check. The empty pattern accepts any error output.
    EXPECT_EXIT(delegate->applicationDidEnterBackground(*application), testing::ExitedWithCode(0),
                "");
    EXPECT_EXIT(delegate->applicationWillEnterForeground(*application), testing::ExitedWithCode(0),
                "");
}

}  // namespace
