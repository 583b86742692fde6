/*
 * Drives the root view controller between its login, locked, application and restart states, and
 * checks which child screens, layouts and error screen result. Changes arrive in three ways:
 * setState called directly, a fake screen's didFinish, and notifications posted to the fixture's
 * own centre. The roots a test makes share one fake services object, so its counters and lists add
 * up across them. Session and web-process notifications act before post returns, whereas a PIN
 * time-out takes effect only when the main queue runs. A restart that arrives behind the lock is
 * held until the PIN screen finishes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Shell/FakeRootServices.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfigurationManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Root/VKARootViewController.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"

namespace {

using Root = VKARootViewController;
using shell_test::FakeLayout;
using shell_test::FakeServices;
using shell_test::Screen;

class RootViewController : public VeltraTest {
  protected:
    // Hands the root whatever the services member points to at this moment, so a test that
    // replaces the object must do so before calling this. The appearance callback only counts,
    // which keeps skins out of these tests.
    std::shared_ptr<Root> makeRoot(const std::string& json) {
        auto configuration = VKAConfiguration::fromJSON(json);
        EXPECT_TRUE(configuration);
        auto root = Root::make(configuration.value(), services,
                               {manager, center, VKTAuthenticationSession::restored(), veltra,
                                [this](const VKAConfiguration&, std::shared_ptr<VKTSkin>) {
                                    ++appearancePreparations;
                                }});
        root->loadViewIfNeeded();
        return root;
    }

    // Lists the children from the bottom up, in the order they were added. Screens made by the
    // fakes report their own name, and a child of another type is listed as "error".
    static std::vector<std::string> children(const Root& root) {
        std::vector<std::string> names;
        for (const auto& child : root.children())
            if (auto screen = std::dynamic_pointer_cast<Screen>(child))
                names.push_back(screen->name);
            else
                names.push_back("error");
        return names;
    }

    // An error screen can exist without being visible, so this asks for three things: the screen,
    // its loaded view, and that view lying directly in the root's view. The last also holds when
    // the error is shown over a layout that stays a child.
    static bool errorViewShown(Root& root) {
        const auto error = root.errorScreen();
        return error && error->isViewLoaded() && error->view()->superview() == root.view();
    }

    // The action does nothing, and comparison ignores closures, so two results with the same
    // message compare equal.
    static Root::ErrorDetails details(std::string message) {
        return {VKTErrorIcon::warning, std::move(message), Root::ErrorDetails::Action{"Go", [] {}}};
    }

    // The order of these members matters: the manager is built from veltra and center, so both
    // must be declared before it.
    std::shared_ptr<VKTVeltra> veltra = std::make_shared<VKTVeltra>();
    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>();
    std::shared_ptr<VKAConfigurationManager> manager = VKAConfigurationManager::make(
        veltra, VKTDiagnostics::make(home().root() / "diagnostics.db"), center);
    std::shared_ptr<FakeServices> services = std::make_shared<FakeServices>();
    int appearancePreparations = 0;

    // The "app" PIN mode makes a finished login end in the locked state instead of the
    // application.
    static constexpr const char* portal =
        R"({"applicationURL": "http://127.0.0.1:9/kx",
             "authentication": {"pinMode": "app", "pinLength": 4}})";
    // The orvane switch selects the native mode even though the layout type says tabBar.
    static constexpr const char* native =
        R"({"applicationURL": "http://127.0.0.1:9/kx", "orvane": true, "layout": {"type": "tabBar"}})";
};

// Each case drives the machine through `steps` from a fresh root and checks where it ends.
TEST_F(RootViewController, TransitionTable) {
    using Step = Root::State;
    // The layoutsMade column counts the layouts of the whole row, but tearDowns looks at the first
    // one only. In "restart action builds a new portal layout", App makes layout one, the restart
    // tears it down and the second App makes layout two, hence 2 and 1. The native rows keep their
    // single layout through a restart, hence 1 and 0.
    const struct {
        const char* name;
        const char* configuration;
        std::vector<Step> steps;
        std::vector<std::string> children;
        int layoutsMade;
        int tearDowns;  // of the first layout
        bool errorShown;
    } cases[] = {
        {"login to app", portal, {Root::App{}}, {"layout"}, 1, 0, false},
        {"login to locked keeps the layout off screen",
         portal,
         {Root::Locked{}},
         {"pin"},
         1,
         0,
         false},
        {"lock and unlock keep the layout",
         portal,
         {Root::App{}, Root::Locked{}, Root::App{}},
         {"layout"},
         1,
         0,
         false},
        {"restart drops a portal layout",
         portal,
         {Root::App{}, Root::AppNeedsRestart{details("x")}},
         {"error"},
         1,
         1,
         true},
        {"restart action builds a new portal layout",
         portal,
         {Root::App{}, Root::AppNeedsRestart{details("x")}, Root::App{}},
         {"layout"},
         2,
         1,
         false},
        {"a refreshable layout stays under the restart screen",
         native,
         {Root::App{}, Root::AppNeedsRestart{details("x")}},
         {"layout"},
         1,
         0,
         true},
        {"and refreshes on restart",
         native,
         {Root::App{}, Root::AppNeedsRestart{details("x")}, Root::App{}},
         {"layout"},
         1,
         0,
         false},
        {"an error while locked waits behind the PIN screen",
         portal,
         {Root::App{}, Root::Locked{}, Root::AppNeedsRestart{details("x")}},
         {"pin"},
         1,
         0,
         false},
        {"the lock covers the restart screen",
         portal,
         {Root::App{}, Root::AppNeedsRestart{details("x")}, Root::Locked{}},
         {"error", "pin"},
         1,
         1,
         true},
        {"the end of the session leaves only the login screen",
         portal,
         {Root::App{}, Root::AppNeedsRestart{details("x")}, Root::Locked{}, Root::Initial{}},
         {"login()"},
         1,
         1,
         false},
        {"a new login error replaces the login screen",
         portal,
         {Root::Initial{VKARootLoginError{"sessionExpired"}}},
         {"login(sessionExpired)"},
         0,
         0,
         false},
        {"an equal state changes nothing",
         portal,
         {Root::App{}, Root::App{}},
         {"layout"},
         1,
         0,
         false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // New services for each row start the layout list empty. This has to come before makeRoot,
        // which passes the pointer on.
        services = std::make_shared<FakeServices>();
        auto root = makeRoot(testCase.configuration);
        // A native root is already in App after this call, so the first App step of its row
        // repeats the current state and makes no second layout.
        if (std::string(testCase.configuration) == native)
            root->loginDidFinish();  // makes the presenter and completes the login to app
        for (const auto& step : testCase.steps)
            root->setState(step);
        EXPECT_EQ(children(*root), testCase.children);
        EXPECT_EQ(static_cast<int>(services->layouts.size()), testCase.layoutsMade);
        // Rows that never leave the login make no layout, so there is no front element to read.
        if (!services->layouts.empty()) {
            EXPECT_EQ(services->layouts.front()->tearDowns, testCase.tearDowns);
        }
        EXPECT_EQ(errorViewShown(*root), testCase.errorShown);
    }
}

TEST_F(RootViewController, UnlockingShowsTheRestartThatWaited) {
    auto root = makeRoot(portal);
    root->setState(Root::App{});
    root->setState(Root::Locked{});
    const auto restart = Root::AppNeedsRestart{details("Session expired")};
    root->setState(restart);
    // The restart is accepted but not entered: the visible state remains locked until the PIN
    // screen is done.
    EXPECT_EQ(root->state(), Root::State{Root::Locked{}});

    // Finishing the fake PIN screen stands for a correct entry. The cast holds because the fake
    // services supply this screen.
    std::static_pointer_cast<Screen>(root->pinScreen())->didFinish();
    EXPECT_EQ(root->state(), Root::State{restart});
    EXPECT_EQ(children(*root), (std::vector<std::string>{"error"}));
    EXPECT_EQ(root->errorScreen()->message(), "Session expired");
}

TEST_F(RootViewController, UnlockingOverTheRestartScreenReturnsToIt) {
    auto root = makeRoot(portal);
    root->setState(Root::App{});
    const auto restart = Root::AppNeedsRestart{details("Application encountered an error")};
    root->setState(restart);
    // Kept so that the same object can be recognised after the unlock. Here the restart screen was
    // showing before the lock, unlike the restart that arrives behind it.
    const auto errorScreen = root->errorScreen();
    root->setState(Root::Locked{});

    std::static_pointer_cast<Screen>(root->pinScreen())->didFinish();
    EXPECT_EQ(root->state(), Root::State{restart});
    // The same pointer shows that the lock only covered the restart screen and that unlocking did
    // not build another one.
    EXPECT_EQ(root->errorScreen(), errorScreen);
    EXPECT_EQ(children(*root), (std::vector<std::string>{"error"}));
    root->setState(Root::App{});
    EXPECT_EQ(children(*root), (std::vector<std::string>{"layout"}));
}

TEST_F(RootViewController, ObserversHearEachSettledChangeOnce) {
    auto root = makeRoot(portal);
    std::vector<std::string> heard;
    // Records both ends of a change as text, so a missing, repeated or misordered report shows in
    // the comparison at the end.
    root->addStateObserver([&](const Root::State& from, const Root::State& to) {
        heard.push_back(describe(from) + " -> " + describe(to));
    });
    root->setState(Root::App{});
    root->setState(Root::App{});
    root->setState(Root::Locked{});
    // Held behind the lock: the state stays locked, nothing to tell.
    root->setState(Root::AppNeedsRestart{details("Session expired")});
    // The unlock passes through the application to the restart that waited.
    std::static_pointer_cast<Screen>(root->pinScreen())->didFinish();
    root->setState(Root::Initial{VKARootLoginError{"sessionExpired"}});
    // Six steps give four reports. The repeated App and the restart held behind the lock are
    // silent, and the unlock reports one change from locked to the restart, without a stop at app
    // in between.
    EXPECT_EQ(heard,
              (std::vector<std::string>{
                  "initial(nil) -> app", "app -> locked",
                  "locked -> appNeedsRestart(warning, \"Session expired\")",
                  "appNeedsRestart(warning, \"Session expired\") -> initial(sessionExpired)"}));
    // caseName gives the bare name of the state, where describe adds its contents, such as the
    // login error here.
    EXPECT_EQ(caseName(root->state()), "initial");
    EXPECT_EQ(caseName(Root::AppNeedsRestart{}), "appNeedsRestart");
    EXPECT_EQ(caseName(Root::Locked{}), "locked");
    EXPECT_EQ(caseName(Root::App{}), "app");
}

TEST_F(RootViewController, LoginLocksOnlyWhenThePINModeAsks) {
    auto locked = makeRoot(portal);
    std::static_pointer_cast<Screen>(locked->loginScreen())->didFinish();
    EXPECT_EQ(locked->state(), Root::State{Root::Locked{}});

    // Without an authentication section there is no PIN mode, so the login leads straight to the
    // application.
    auto open = makeRoot(R"({"applicationURL": "http://127.0.0.1:9/kx"})");
    std::static_pointer_cast<Screen>(open->loginScreen())->didFinish();
    EXPECT_EQ(open->state(), Root::State{Root::App{}});
    // Read after both logins, so it tells only that the flag is on by now, not which of them set
    // it.
    EXPECT_TRUE(UserDefaults::standard()->boolForKey(Root::systemLockEnabledKey));
    // Neither root has started a PIN time-out: the first still waits at its lock and the second
    // has no PIN.
    EXPECT_EQ(services->pinTimeoutStarts, 0);
    EXPECT_EQ(appearancePreparations, 2);  // once per root, when it is made
    // The locked root asked for a portal layout as well. It is built behind the PIN screen, so two
    // logins give two sets of settings, and back() belongs to the second root.
    ASSERT_EQ(services->portalSettings.size(), 2u);
    const auto& settings = services->portalSettings.back();
    EXPECT_EQ(settings.portalURL.absoluteString(), veltra->webURL()->absoluteString());
    EXPECT_EQ(settings.timeoutInterval, 60);
    EXPECT_TRUE(settings.shouldAuthenticate);
    EXPECT_EQ(settings.tabBarNavigationRule, "");
}

TEST_F(RootViewController, TheNativeModeUsesTheOrvaneLayoutWhateverTheType) {
    auto root = makeRoot(native);
    root->loginDidFinish();
    // The configured type is tabBar, yet the only layout requested is the orvane one.
    EXPECT_EQ(services->layoutTypes, (std::vector<VKALayoutType>{VKALayoutType::orvane}));

    // The "orvane" layout type alone also makes the engine's presenter before the layout.
    auto byType = makeRoot(R"({"applicationURL": "http://127.0.0.1:9/kx",
                               "layout": {"type": "orvane"}})");
    byType->loginDidFinish();
    EXPECT_EQ(byType->state(), Root::State{Root::App{}});
    // Both roots report to the same services, so the first root's request is still in the list.
    EXPECT_EQ(services->layoutTypes,
              (std::vector<VKALayoutType>{VKALayoutType::orvane, VKALayoutType::orvane}));

    // Without a presenter the login cannot be completed: the root remains in its initial state,
    // and the error screen is added over the login screen instead of replacing it.
    services->presenterFails = true;
    auto failing = makeRoot(native);
    failing->loginDidFinish();
    EXPECT_EQ(failing->state(), Root::State{Root::Initial{}});
    EXPECT_EQ(children(*failing), (std::vector<std::string>{"login()", "error"}));
    services->presenterFails = false;
    // The action tries the same step again. With the presenter available it reaches App and
    // removes the error screen, with no second login.
    failing->errorScreen()->errorView()->invokeAction();
    EXPECT_EQ(failing->state(), Root::State{Root::App{}});
    EXPECT_EQ(failing->errorScreen(), nullptr);
}

TEST_F(RootViewController, ApplicationErrorsShowTheRestartScreen) {
    auto root = makeRoot(portal);
    root->setState(Root::App{});
    // The state is read on the next line without pumping the main queue, so the root must handle
    // this notification during the post.
    center->post(VKTWebViewProxy::sessionUnavailableNotification);
    ASSERT_TRUE(std::holds_alternative<Root::AppNeedsRestart>(root->state()));
    const auto first = root->errorScreen();
    EXPECT_EQ(first->message(), "Session expired");
    // A second error while the restart screen shows keeps it.
    center->post(Root::webKitProcessDidTerminateNotification);
    // Comparing pointers shows that the first error screen stays as it is, along with its message.
    EXPECT_EQ(root->errorScreen(), first);
}

// A screen that a controller deep inside the layout presented (the portal's web-view component
// presents native screens over the window) goes with the layout: the login screen that the end
// of the session brings is on top, not under the presented screen.
TEST_F(RootViewController, TheEndOfTheSessionTakesDownWhatTheLayoutPresented) {
    auto root = makeRoot(portal);
    // Presented screens are placed in a window, so this test needs a real one with the root
    // installed in it.
    const auto window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    root->setState(Root::App{});
    // Builds the depth the case is about: the layout's screen holds a navigation controller, which
    // holds the component that presents. The root therefore has to search below its direct
    // children to find the presentation.
    const auto component = UIViewController::make();
    const auto navigation = UINavigationController::make(component);
    services->layouts.front()->screen->addChild(navigation);
    services->layouts.front()->screen->view()->addSubview(navigation->view());
    const auto list = UINavigationController::make(UIViewController::make());
    list->setModalPresentationStyle(UIModalPresentationStyle::fullScreen);
    component->present(list, true);
    // Lets the animated presentation finish, so that the view is in its final place before it is
    // checked.
    drainMainQueue();
    // The presented view lies in the window itself, not inside the layout's view. Removing the
    // layout's view alone would therefore leave it on screen.
    ASSERT_EQ(list->view()->superview(), window);

    root->didBecomeInvalid(*VKTAuthenticationSession::restored(), nullptr);
    drainMainQueue();
    // Exactly one child must be left before front() is read. The name is compared by its start
    // because the login screen's name may carry an error in its brackets.
    ASSERT_EQ(children(*root).size(), 1u);
    EXPECT_TRUE(children(*root).front().starts_with("login")) << children(*root).front();
    EXPECT_EQ(component->presentedViewController(), nullptr);
    EXPECT_EQ(list->view()->superview(), nullptr);
    // The last subview is the topmost one, so nothing lies over the root any more.
    EXPECT_EQ(window->subviews().back(), root->view());
}

TEST_F(RootViewController, ARefusedSessionAsksToTryAgain) {
    auto root = makeRoot(portal);
    root->setState(Root::App{});
    // The reason for the refusal travels as the underlying error. With code 403 in it, the restart
    // screen must show the access-disabled icon and the text about permissions, not the "Session
    // expired" that a lost session gives.
    center->post(VKTWebViewProxy::cannotEstablishSessionNotification, nullptr,
                 UserInfo{{NSUnderlyingErrorKey, makeError("qx", 403, "refused")}});
    const auto* restart = std::get_if<Root::AppNeedsRestart>(&root->state());
    ASSERT_NE(restart, nullptr);
    EXPECT_EQ(restart->details.icon, VKTErrorIcon::accessDisabled);
    EXPECT_EQ(restart->details.message, "Insufficient permissions");
    EXPECT_EQ(restart->details.action->actionTitle, "Try again");
    // The action restarts the application with a new layout.
    restart->details.action->action();
    EXPECT_EQ(root->state(), Root::State{Root::App{}});
    // A portal layout is not reused after a restart, so the second entry is the new one.
    EXPECT_EQ(services->layouts.size(), 2u);
}

// In the native layout the browser session serves only the web tabs, whose failed loads show in
// their tabs: neither its refusal nor its loss restarts the app; a crashed web process still does.
TEST_F(RootViewController, InTheNativeLayoutTheBrowserSessionsEndLeavesTheApp) {
    auto root = makeRoot(native);
    root->loginDidFinish();
    ASSERT_EQ(root->state(), Root::State{Root::App{}});
    center->post(VKTWebViewProxy::cannotEstablishSessionNotification, nullptr,
                 UserInfo{{NSUnderlyingErrorKey, makeError("qx", 403, "refused")}});
    center->post(VKTWebViewProxy::sessionUnavailableNotification);
    EXPECT_EQ(root->state(), Root::State{Root::App{}});
    EXPECT_EQ(root->errorScreen(), nullptr);
    // Still one layout: the two notifications did not cause a silent rebuild either.
    EXPECT_EQ(services->layouts.size(), 1u);
    center->post(Root::webKitProcessDidTerminateNotification);
    EXPECT_TRUE(std::holds_alternative<Root::AppNeedsRestart>(root->state()));
}

TEST_F(RootViewController, AnErrorUnderThePINLockNoLongerStopsTheProcess) {
    auto root = makeRoot(portal);
    root->setState(Root::App{});
    root->setState(Root::Locked{});
    center->post(Root::webKitProcessDidTerminateNotification);
    // The restart is held as if setState had been called, so the notification takes the same path
    // behind the lock. It comes into view only when the PIN screen finishes below.
    EXPECT_EQ(root->state(), Root::State{Root::Locked{}});
    // A time-out over the restart screen locks it too.
    std::static_pointer_cast<Screen>(root->pinScreen())->didFinish();
    ASSERT_TRUE(std::holds_alternative<Root::AppNeedsRestart>(root->state()));
    center->post(Root::pinTimeoutNotification);
    // The time-out locks through the main queue, so the state may still be the old one when post
    // returns. Waiting for the state avoids checking too early.
    EXPECT_TRUE(pumpMainQueueUntil([&] { return root->state() == Root::State{Root::Locked{}}; }));
    // The PIN screen comes last and therefore lies over the restart screen, which stays in place
    // for the unlock.
    EXPECT_EQ(children(*root), (std::vector<std::string>{"error", "pin"}));
}

TEST_F(RootViewController, ASilentRebuildReplacesAndTearsDownThePortalLayout) {
    // Exactly the interval already counts as long enough. A lost session then rebuilds the layout
    // without the restart screen that the same notification brings in the tests above.
    services->backgroundInterval = Root::silentRebuildBackgroundInterval;
    auto root = makeRoot(portal);
    root->setState(Root::App{});
    center->post(VKTWebViewProxy::sessionUnavailableNotification);
    EXPECT_EQ(root->state(), Root::State{Root::App{}});
    ASSERT_EQ(services->layouts.size(), 2u);
    // The old layout must be torn down once, and the root must hold the new one both as its layout
    // and as its only child. A leftover child would keep the old page on screen.
    EXPECT_EQ(services->layouts[0]->tearDowns, 1);
    EXPECT_EQ(root->layout(), services->layouts[1]);
    EXPECT_EQ(root->children().size(), 1u);
    EXPECT_EQ(root->children().front(), services->layouts[1]->screen);
}

TEST_F(RootViewController, ASilentRebuildInNativeModeRefreshesTheLayout) {
    // One past the interval, so the rebuild is due here too.
    services->backgroundInterval = Root::silentRebuildBackgroundInterval + 1;
    auto root = makeRoot(native);
    root->loginDidFinish();
    // Locking first shows that the refresh also works behind the PIN screen and does not open the
    // lock.
    root->setState(Root::Locked{});
    center->post(VKTWebViewProxy::sessionUnavailableNotification);
    ASSERT_EQ(services->layouts.size(), 1u);
    // A native layout refreshes in place: the list still has one entry and no replacement is made.
    EXPECT_EQ(services->layouts[0]->refreshes, 1);
    EXPECT_EQ(root->state(), Root::State{Root::Locked{}});
}

TEST_F(RootViewController, ATimeOutAfterTheSessionEndedLocksNothing) {
    auto root = makeRoot(portal);
    root->timeoutDidFire();
    // Runs whatever the time-out queued before the state is read. Without this a late lock would
    // go unnoticed.
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(root->state(), Root::State{Root::Initial{}});

    root->setState(Root::App{});
    // The counterpart with the session in use: from App the time-out does lock, so the unchanged
    // state above came from the ended session and not from a dead notification.
    center->post(Root::pinTimeoutNotification);
    EXPECT_TRUE(pumpMainQueueUntil([&] { return root->state() == Root::State{Root::Locked{}}; }));
}

TEST_F(RootViewController, TheEndOfTheSessionClearsTheSystemLockFlag) {
    // Set by hand, because setState skips the login step and the flag must be on for its clearing
    // to show.
    UserDefaults::standard()->setBool(true, Root::systemLockEnabledKey);
    auto root = makeRoot(portal);
    root->setState(Root::App{});
    auto session = VKTAuthenticationSession::restored();
    root->didBecomeInvalid(*session, nullptr);
    EXPECT_EQ(root->state(), Root::State{Root::Initial{}});
    EXPECT_FALSE(UserDefaults::standard()->boolForKey(Root::systemLockEnabledKey));
    EXPECT_EQ(services->layouts[0]->tearDowns, 1);
}

// Makes the root directly rather than through makeRoot, whose counting callback would take the
// place of the skin step. The null callback leaves the default in force.
TEST_F(RootViewController, TheSkinIsAppliedWhenTheRootIsMade) {
    registerSDKBundle();
    registerClientBundle();
    const auto configuration = VKAConfiguration::fromJSON("{}");
    ASSERT_TRUE(configuration);
    // The default appearance: no skin given, none cached, none in the bundle: the SDK's default.
    auto root =
        Root::make(configuration.value(), services,
                   {manager, center, VKTAuthenticationSession::restored(), veltra, nullptr});
    EXPECT_NE(VKTSkinManager::shared()->skin(), nullptr);
}

TEST_F(RootViewController, OnlyCloudModeDimsTheScreenWhileTheSessionEnds) {
    auto session = VKTAuthenticationSession::restored();
    // The portal configuration has no skyramp section, so ending its session must not bring up an
    // overlay.
    auto classic = makeRoot(portal);
    classic->authenticationSessionWillBecomeInvalid(*session);
    EXPECT_EQ(classic->loadingView(), nullptr);

    auto cloud = makeRoot(R"({"orvane": true, "skyramp": {"enabled": true}})");
    cloud->authenticationSessionWillBecomeInvalid(*session);
    // The second call is deliberate: the count of 1 below shows that repeated warnings do not
    // stack overlays.
    cloud->authenticationSessionWillBecomeInvalid(*session);
    const auto overlay = cloud->loadingView();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(
        std::count(cloud->view()->subviews().begin(), cloud->view()->subviews().end(), overlay), 1);
    // As the last subview it covers everything else in the root's view.
    EXPECT_EQ(cloud->view()->subviews().back(), overlay);
    EXPECT_EQ(overlay->alpha(), 0.5);
    // The warning adds the overlay and the actual end removes it. The test still holds the
    // overlay, so its missing superview can be checked after the root has let go of it.
    cloud->didBecomeInvalid(*session, nullptr);
    EXPECT_EQ(cloud->loadingView(), nullptr);
    EXPECT_EQ(overlay->superview(), nullptr);
}

// One action has a closure and the other has none, yet the details are equal until the titles
// differ. State comparisons, which decide whether a change counts as one, rely on this.
TEST(RootState, DetailsCompareWithoutTheirClosures) {
    Root::ErrorDetails a{VKTErrorIcon::warning, "m", Root::ErrorDetails::Action{"t", [] {}}};
    Root::ErrorDetails b{VKTErrorIcon::warning, "m", Root::ErrorDetails::Action{"t", nullptr}};
    EXPECT_EQ(a, b);
    b.action->actionTitle = "u";
    EXPECT_NE(a, b);
    EXPECT_EQ(describe(Root::State{Root::AppNeedsRestart{a}}), "appNeedsRestart(warning, \"m\")");
    EXPECT_EQ(describe(Root::State{Root::Initial{}}), "initial(nil)");
}

using RootViewControllerDeathTest = RootViewController;

TEST_F(RootViewControllerDeathTest, UnsupportedTransitionsStop) {
    // The threadsafe style runs the test program anew for each death check, instead of continuing
    // in a fork that may have inherited locks from other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The restart state cannot be entered from the login. The expected text is a regular
    // expression, hence the escaped brackets and full stops.
    EXPECT_DEATH(makeRoot(portal)->setState(Root::AppNeedsRestart{details("x")}),
                 "Unsupported state transition from: initial\\(nil\\), to: "
                 "appNeedsRestart\\(warning, \"x\"\\)\\.");
    // The messages "x" and "y" differ, so this is a real change between two restarts and not a
    // repeat. The statement runs in the child process, so the root is built inside it.
    EXPECT_DEATH(
        {
            auto root = makeRoot(portal);
            root->setState(Root::App{});
            root->setState(Root::AppNeedsRestart{details("x")});
            root->setState(Root::AppNeedsRestart{details("y")});
        },
        "Unsupported state transition from: appNeedsRestart\\(warning, \"x\"\\), to: "
        "appNeedsRestart\\(warning, \"y\"\\)\\.");
    // An empty configuration names no application address, which goes unnoticed until the portal
    // has to be loaded.
    EXPECT_DEATH(makeRoot(R"({})")->setState(Root::App{}),
                 "Cannot load portal\\. The URL to Veltra instance is not configured\\.");
    // The presenter is made when the login finishes. A direct jump to App skips that, which is why
    // the native rows of the transition table call loginDidFinish first.
    EXPECT_DEATH(makeRoot(native)->setState(Root::App{}), "OrvaneLayoutPresenter not available\\.");
}

}  // namespace
