// Roads through the client's real composition root: the application object, its delegate with
// the client's root services, and the application plug-ins the bundle lists, signing in against
// the local OAuth server. Only the portal's web view is a recording one (no browser).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "LoopbackServer/TemporaryDirectory.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "VeltraMobileClient/Tests/Login/LoginTestSupport.h"
#include "VeltraMobileClient/Tests/Navigation/RecordingPortalWebView.h"
#include "VeltraMobileClient/Tests/Shell/FakeRootServices.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/LastKnownUser.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/LoginViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/PINStore.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/PINTimeoutsApplicationPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/PINViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ApplicationLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/FabComponentObserver.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/NavigationController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarPortalLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Application/VKAApplication.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Application/VKAApplicationDelegate.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Plugins/BackgroundTimePlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Root/VKAClientRootServices.h"
#include "VeltraMobileSDK/Sources/Core/ProcessStateForTesting.h"
#include "VeltraMobileSDK/Sources/Core/VKTApplicationPluginManager.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTViewComponent.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"
#include "VeltraMobileSDK/Tests/Authentication/AuthenticationTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Root = VKARootViewController;

// The application bundle: the plug-ins of the demo program. Made before the fixture's base,
// which may make the shared plug-in manager from the main bundle.
class RoadBundle {
  protected:
    RoadBundle() {
        std::ofstream(folder_.path() / "Info.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>CFBundleIdentifier</key><string>com.veltra.qxtest</string>
  <key>CFBundleName</key><string>QxRoad</string>
  <key>VKTApplicationPluginClasses</key><array>
    <string>VeltraMobileSDK.ApplicationPlugin</string>
    <string>VeltraMobileClient.ApplicationPlugin</string>
    <string>DiagnosticsTransferAppPlugin</string>
    <string>PINTimeoutsApplicationPlugin</string>
    <string>BackgroundTimePlugin</string>
  </array></dict></plist>)";
        // The application's logo, any PNG will do.
        const auto icon = fs::read_symlink("/proc/self/exe").parent_path() /
                          "VeltraMobileClient.framework" / "icon_info@3x.png";
        std::error_code error;
        fs::copy_file(icon, folder_.path() / "LaunchLogo@3x.png", error);
    }

    void writeConfiguration(const std::string& json) {
        std::ofstream(folder_.path() / "configuration.json", std::ios::trunc) << json;
    }

    TemporaryDirectory folder_{"road-bundle"};
    shell_test::ScopedMainBundle mainBundle_{folder_.path()};
};

class ClientRoadIntegrationTest : public RoadBundle, public AuthenticationIntegrationTest {
  protected:
    ClientRoadIntegrationTest() {
        registerClientBundle();
        registerSDKBundle();
        oauth_->addUser("bob", "bob-password-2", R"({"sub":"bob","name":"Bob Example"})");
    }
    ~ClientRoadIntegrationTest() override {
        if (delegate_ && delegate_->window())
            delegate_->window()->setRootViewController(nullptr);
        UIView::setAnimationsEnabled(true);
        // The launch registered the real layouts, and the recording one holds this fixture:
        // later tests of the process start without them, as in a process of their own.
        for (auto type : {VKALayoutType::legacy, VKALayoutType::tabBar, VKALayoutType::orvane})
            ApplicationLayout::registerLayout(nullptr, type);
    }

    // A user signing in with OAuth, locked by an application PIN that a login locks again after
    // half an hour, on the tab bar portal layout.
    std::string configuration() const {
        return R"({"applicationURL": ")" + server_.url("/kxweb") + R"(",
            "authentication": {"pinMode": "app", "pinLength": 4, "loginTimeout": 1800,
                "oauth2": {"clientId": "veltra-mobile",
                           "redirectUri": "com.veltra.qxtest://redirect"}},
            "components": {"webView": {"refreshEnabled": false}},
            "layout": {"type": "tabBar", "fab": {"centered": true},
                       "tabBar": {"hideBarsOnScroll": true, "navigationRule": "qxRule"}}})";
    }

    // What UIApplicationMain does: the application object, its delegate, the launch.
    void launch(std::vector<std::string> arguments = {"veltra"}) {
        LoginViewController::setFirstLoginAfterStartup(true);
        application_ = std::make_shared<VKAApplication>(std::move(arguments));
        UIApplication::setShared(application_);
        delegate_ =
            std::make_shared<VKAApplicationDelegate>(std::make_shared<VKAClientRootServices>());
        application_->setDelegate(delegate_);
        ASSERT_TRUE(application_->launch());
        // The plug-in registered the real layouts at launch; the portal's web view records.
        ApplicationLayout::registerLayout(
            [this] {
                auto webView = RecordingPortalWebView::make();
                webViews.push_back(webView);
                return PortalLayout::make<TabBarPortalLayout>(
                    PortalWebViewComponent::makeAs<PortalWebViewComponent>("__portal", webView));
            },
            VKALayoutType::tabBar);
        drainMainQueue();
    }

    // The next start of the client, as far as it is the client's: its delegate makes the window
    // and the root again (the plug-ins registered what they register once per process).
    void restart() {
        delegate_->window()->setRootViewController(nullptr);
        LoginViewController::setFirstLoginAfterStartup(true);
        delegate_ =
            std::make_shared<VKAApplicationDelegate>(std::make_shared<VKAClientRootServices>());
        ASSERT_TRUE(delegate_->applicationDidFinishLaunching(*application_, std::nullopt));
        drainMainQueue();
    }

    std::shared_ptr<Root> root() const { return delegate_->rootViewController(); }
    template <class State>
    bool settlesIn() {
        return settle([&] { return root() && std::holds_alternative<State>(root()->state()); });
    }
    std::shared_ptr<LoginViewController> loginScreen() const {
        return std::dynamic_pointer_cast<LoginViewController>(root()->loginScreen());
    }
    std::shared_ptr<PINViewController> pinScreen() const {
        return std::dynamic_pointer_cast<PINViewController>(root()->pinScreen());
    }
    void type(std::string_view pin) {
        const auto screen = pinScreen();
        ASSERT_TRUE(screen);
        typePIN(*screen, pin, clock());
    }
    // Taps `button` of the alert the root presents with `message`.
    void answer(const std::string& message, const std::string& button) {
        std::shared_ptr<UIAlertController> alert;
        ASSERT_TRUE(settle([&] {
            alert = std::dynamic_pointer_cast<UIAlertController>(root()->presentedViewController());
            return alert != nullptr;
        }));
        EXPECT_EQ(alert->message(), message);
        ASSERT_TRUE(alert->tapAction(button));
        drainMainQueue();
    }
    void signIn(const std::string& user, const std::string& password) {
        browser_->setScript(
            ScriptedWebBrowser::fillingForms({{"username", user}, {"password", password}}));
        ASSERT_TRUE(settle([&] { return loginScreen() && loginScreen()->isViewLoaded(); }));
        loginScreen()->login();
    }
    // Signed in as `user`, who defines the PIN `pin`, and in the application.
    void signInWithPIN(const std::string& user, const std::string& password, std::string_view pin) {
        signIn(user, password);
        ASSERT_TRUE(settlesIn<Root::Locked>());
        type(pin);
        type(pin);
        ASSERT_TRUE(settlesIn<Root::App>());
    }
    std::shared_ptr<PINTimeoutsApplicationPlugin> timeouts() const {
        return VKTApplicationPluginManager::shared()->plugin<PINTimeoutsApplicationPlugin>();
    }

    std::shared_ptr<VKAApplication> application_;
    std::shared_ptr<VKAApplicationDelegate> delegate_;
    std::vector<std::shared_ptr<RecordingPortalWebView>> webViews;
};

}  // namespace

// Start, sign in, define the PIN, use the application, lock by time and log off from the lock:
// every setting and service on the way is the running program's own.
TEST_F(ClientRoadIntegrationTest, StartLoginPINApplicationLockAndLogOff) {
    writeConfiguration(configuration());
    launch({"veltra", "--disable-animations"});
    ASSERT_TRUE(root());
    EXPECT_FALSE(UIView::areAnimationsEnabled());
    ASSERT_TRUE(loginScreen());
    EXPECT_TRUE(loginScreen()->isViewLoaded());
    // The application's logo from its bundle.
    EXPECT_EQ(loginScreen()->logoImageView()->image()->name(), "LaunchLogo");

    signIn("alice", password);
    ASSERT_TRUE(settlesIn<Root::Locked>());
    EXPECT_EQ(lastKnownUserToken(), "alice");
    ASSERT_TRUE(pinScreen());
    EXPECT_EQ(pinScreen()->mode(), PINLockMode::setupDefine);
    type("1357");
    type("1357");
    ASSERT_TRUE(settlesIn<Root::App>());
    EXPECT_TRUE(PINStore::isPINSet());

    // The portal layout with the configured settings.
    const auto layout =
        std::dynamic_pointer_cast<TabBarPortalLayout>(root()->layout()->viewController());
    ASSERT_TRUE(layout);
    EXPECT_FALSE(layout->portalComponent()->isRefreshControlEnabled());
    EXPECT_TRUE(layout->shouldHideBarsOnScroll());
    EXPECT_TRUE(NavigationController::shouldHideBarsOnScroll());
    EXPECT_EQ(layout->tabBarNavigationRule(), "qxRule");
    ASSERT_EQ(webViews.size(), 1u);
    ASSERT_FALSE(webViews[0]->urls().empty());
    EXPECT_NE(webViews[0]->urls()[0].find("mainNav=qxRule"), std::string::npos);
    // Every component made by name carries the floating action button's observer.
    const auto window = VKTViewComponent::makeComponent("webView", "qxWindow", {});
    ASSERT_TRUE(window);
    EXPECT_EQ(std::count_if(window->observers().begin(), window->observers().end(),
                            [](const auto& observer) {
                                return std::dynamic_pointer_cast<FabComponentObserver>(observer) !=
                                       nullptr;
                            }),
              1);
    EXPECT_TRUE(FABItem::isCenteredByConfiguration());

    // The login time-out of the configuration locks the application again.
    ASSERT_TRUE(timeouts());
    EXPECT_TRUE(timeouts()->isEnabled());
    EXPECT_EQ(timeouts()->loginTimeout(), 1800);
    clock().advance(1800s);
    ASSERT_TRUE(settlesIn<Root::Locked>());
    EXPECT_EQ(pinScreen()->mode(), PINLockMode::authenticateWithPin);

    // A log-off asked for from the lock and cancelled leaves the lock and its PIN in place.
    pinScreen()->pinView()->numPadView()->bottomLeftButton()->sendActions(
        UIControlEvent::touchUpInside);
    answer("Are you sure you want to log off?", "Cancel");
    EXPECT_TRUE(std::holds_alternative<Root::Locked>(root()->state()));
    EXPECT_TRUE(PINStore::isPINSet());
    EXPECT_EQ(session()->authenticationStatus(), VKTAuthenticationStatus::authenticated);

    // Confirmed, the session ends and only then the PIN goes.
    pinScreen()->pinView()->numPadView()->bottomLeftButton()->sendActions(
        UIControlEvent::touchUpInside);
    answer("Are you sure you want to log off?", "Log off");
    ASSERT_TRUE(settlesIn<Root::Initial>());
    EXPECT_FALSE(PINStore::isPINSet());
    EXPECT_EQ(session()->authenticationStatus(), VKTAuthenticationStatus::unauthenticated);
    EXPECT_FALSE(timeouts()->isEnabled());
    EXPECT_TRUE(settle([&] { return oauth_->count("logoff") == 1; }));
}

// A time in the background is measured by its plug-in, and after an hour an unavailable web
// session rebuilds the layout instead of showing the restart screen.
TEST_F(ClientRoadIntegrationTest, ALongStayInTheBackgroundRebuildsTheLayoutSilently) {
    writeConfiguration(configuration());
    launch();
    signIn("alice", password);
    ASSERT_TRUE(settlesIn<Root::Locked>());
    type("2468");
    type("2468");
    ASSERT_TRUE(settlesIn<Root::App>());
    const auto first = root()->layout();

    application_->enterBackground();
    clock().advance(3700s);
    application_->enterForeground();
    EXPECT_GE(BackgroundTime::shared().lastApplicationInBackgroundTimeInterval(), 3600);
    // The login time-out passed meanwhile: the lock comes first.
    ASSERT_TRUE(settlesIn<Root::Locked>());
    type("2468");
    ASSERT_TRUE(settlesIn<Root::App>());

    NotificationCenter::defaultCenter()->post(VKTWebViewProxy::sessionUnavailableNotification);
    drainMainQueue();
    EXPECT_TRUE(std::holds_alternative<Root::App>(root()->state()));
    EXPECT_NE(root()->layout(), first);
    EXPECT_FALSE(root()->errorScreen());
}

// A second user on the device is asked about, and on "Continue" inherits nothing of the first.
TEST_F(ClientRoadIntegrationTest, ADifferentUserIsAskedAboutAndFindsNoDataOfTheFirst) {
    writeConfiguration(configuration());
    launch();
    signIn("alice", password);
    ASSERT_TRUE(settlesIn<Root::Locked>());
    type("1111");
    type("1111");
    ASSERT_TRUE(settlesIn<Root::App>());

    // The user logs off in the application.
    session()->invalidate(nullptr, nullptr);
    answer("Are you sure you want to log off?", "Log off");
    ASSERT_TRUE(settlesIn<Root::Initial>());
    EXPECT_EQ(lastKnownUserToken(), "alice");
    EXPECT_TRUE(PINStore::isPINSet());  // logged off in the application, not from the lock

    browser_->cookieJar()->removeAllCookies();
    signIn("bob", "bob-password-2");
    answer(
        "You are logging in as a different user. Any unsaved data will be removed. Do you "
        "wish to continue?",
        "Continue");
    ASSERT_TRUE(settlesIn<Root::Locked>());
    // Alice's PIN went with her data: Bob defines his own.
    EXPECT_EQ(pinScreen()->mode(), PINLockMode::setupDefine);
    EXPECT_EQ(lastKnownUserToken(), "bob");
}

// The lock bypass: a stored session whose PIN is gone logs off at the next start instead of
// letting anyone define a new PIN.
TEST_F(ClientRoadIntegrationTest, AStoredSessionWithoutItsPINLogsOffAtTheNextStart) {
    writeConfiguration(configuration());
    launch();
    ASSERT_NO_FATAL_FAILURE(signInWithPIN("alice", password, "9753"));

    // The next start with the PIN in place asks for it.
    restart();
    ASSERT_TRUE(settlesIn<Root::Locked>());
    EXPECT_EQ(pinScreen()->mode(), PINLockMode::authenticateWithPin);

    // Without it, the stored session ends and the person signs in again.
    PINStore::clear();
    restart();
    ASSERT_TRUE(settlesIn<Root::Initial>());
    ASSERT_TRUE(settle([&] {
        const auto* initial = std::get_if<Root::Initial>(&root()->state());
        return initial && initial->error;
    }));
    EXPECT_EQ(std::get<Root::Initial>(root()->state()).error->name, "sessionExpired");
    EXPECT_FALSE(root()->pinScreen());
    EXPECT_EQ(session()->authenticationStatus(), VKTAuthenticationStatus::unauthenticated);
}

// A session kept from a run that signed in another way (a user's, and now the configuration
// signs in anonymously) is not used: the configured sign-in runs, and the anonymous operator it
// brings replaces the user's session.
TEST_F(ClientRoadIntegrationTest, AStoredSessionOfAnotherWayOfSigningInIsSetAsideForTheSignIn) {
    writeConfiguration(configuration());
    launch();
    ASSERT_NO_FATAL_FAILURE(signInWithPIN("alice", password, "9753"));

    auto anonymous = configuration();
    const std::string pinMode = R"("pinMode": "app",)";
    anonymous.replace(anonymous.find(pinMode), pinMode.size(),
                      R"("anonymousAccess": true, "pinMode": "none",)");
    writeConfiguration(anonymous);
    resetDefaultAuthenticationSessionForTesting();
    restart();
    ASSERT_TRUE(settlesIn<Root::App>());
    EXPECT_EQ(oauth_->count("token:client_credentials"), 1);
    ASSERT_TRUE(session()->claims());
    const auto user = session()->claims()->value<std::string>(VKTAuthenticationClaims::Key::sub);
    EXPECT_NE(user, "alice");
    // The next start finds the operator's session, not alice's.
    resetDefaultAuthenticationSessionForTesting();
    restart();
    ASSERT_TRUE(settlesIn<Root::App>());
    ASSERT_TRUE(session()->claims());
    EXPECT_EQ(session()->claims()->value<std::string>(VKTAuthenticationClaims::Key::sub), user);
    EXPECT_EQ(oauth_->count("token:client_credentials"), 1);
}

// A session kept from a run against another server is not used against this one.
// A configuration that names no server leaves the diagnostics check nowhere to ask: a start with
// a stored session, and a later return to the foreground, ask nothing and go on.
TEST_F(ClientRoadIntegrationTest, WithoutAServerTheDiagnosticsCheckOfAStoredSessionAsksNothing) {
    writeConfiguration(configuration());
    launch();
    signIn("alice", password);
    ASSERT_TRUE(settlesIn<Root::Locked>());

    auto serverless = configuration();
    const std::string url = R"("applicationURL": ")" + server_.url("/kxweb") + R"(",)";
    serverless.erase(serverless.find(url), url.size());
    writeConfiguration(serverless);
    const auto before = server_.requestCount();
    restart();
    delegate_->applicationWillEnterForeground(*application_);
    drainMainQueue();
    EXPECT_EQ(server_.requestCount(), before);
}

TEST_F(ClientRoadIntegrationTest, AStoredSessionOfAnotherServerIsDiscardedAtStart) {
    writeConfiguration(configuration());
    launch();
    signIn("alice", password);
    ASSERT_TRUE(settlesIn<Root::Locked>());

    LocalServer other;
    other.install(std::make_shared<OAuthServerModule>());
    auto moved = configuration();
    moved.replace(moved.find(server_.url("/kxweb")), server_.url("/kxweb").size(),
                  other.url("/kxweb"));
    writeConfiguration(moved);
    restart();
    drainMainQueue();
    EXPECT_EQ(session()->authenticationStatus(), VKTAuthenticationStatus::unauthenticated);
    EXPECT_TRUE(std::holds_alternative<Root::Initial>(root()->state()));
    ASSERT_TRUE(loginScreen());
    EXPECT_EQ(loginScreen()->state(), LoginViewController::State::initial);
    std::string reached;
    for (const auto& request : other.requests())
        reached += request.method + " " + request.path + "; ";
    EXPECT_TRUE(reached.empty()) << reached;
}
