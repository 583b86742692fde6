#include <gtest/gtest.h>

#include <thread>

#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "VeltraMobileClient/Tests/Navigation/NavigationTestSupport.h"
#include "VeltraMobileClient/Tests/Navigation/RecordingPortalWebView.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ApplicationLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PortalLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfigurationManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Root/VKAClientRootServices.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Root/VKARootViewController.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationError.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraMobileSDK/Tests/Authentication/AuthenticationTestSupport.h"

namespace {

class ClientRootServicesIntegrationTest : public AuthenticationIntegrationTest {
  protected:
    ClientRootServicesIntegrationTest() {
        window->makeKeyAndVisible();
        LoginViewController::setFirstLoginAfterStartup(true);
    }

    // The OAuth client of the local server, signing in anonymously.
    static std::shared_ptr<VKAConfiguration> configuration() {
        auto configuration = VKAConfiguration::fromJSON(R"({"authentication": {
            "anonymousAccess": true,
            "oauth2": {"clientId": "veltra-mobile", "redirectUri": "com.veltra.qxtest://redirect",
                       "jwtBearer": {"clientId": "veltra-exchange",
                                     "clientSecret": "exchange-secret"}}}})");
        EXPECT_TRUE(configuration);
        return configuration.value();
    }

    std::shared_ptr<UIWindow> window = UIWindow::make();
    VKAClientRootServices services;
};

// The root view controller with the client's real services: the real login screen signs in
// against the local OAuth server and the registered portal layout follows it.
class ClientRootIntegrationTest : public ClientRootServicesIntegrationTest {
  protected:
    ClientRootIntegrationTest() {
        registerClientBundle();
        ApplicationLayout::registerLayout(
            [this] {
                auto webView = RecordingPortalWebView::make();
                webViews.push_back(webView);
                return PortalLayout::make<LegacyLayout>(
                    PortalWebViewComponent::makeAs<PortalWebViewComponent>("__portal", webView));
            },
            VKALayoutType::legacy);
    }
    ~ClientRootIntegrationTest() override {
        window->setRootViewController(nullptr);
        ApplicationLayout::registerLayout(nullptr, VKALayoutType::legacy);
    }

    std::shared_ptr<VKARootViewController> makeRoot() {
        auto configuration =
            VKAConfiguration::fromJSON(R"({"applicationURL": ")" + server_.url("/kxweb") + R"(",
            "authentication": {"anonymousAccess": true,
                "oauth2": {"clientId": "veltra-mobile", "redirectUri": "com.veltra.qxtest://redirect",
                           "jwtBearer": {"clientId": "veltra-exchange",
                                         "clientSecret": "exchange-secret"}}},
            "layout": {"type": "legacy"}})");
        EXPECT_TRUE(configuration);
        auto root = VKARootViewController::make(
            configuration.value(), rootServices,
            {VKAConfigurationManager::make(VKTVeltra::shared(),
                                           VKTDiagnostics::make(home().root() / "diagnostics.db"),
                                           center),
             center, session(), VKTVeltra::shared(),
             [](const VKAConfiguration&, std::shared_ptr<VKTSkin>) {}});
        root->addStateObserver([this](const auto& from, const auto& to) {
            transitions.push_back(std::string(caseName(from)) + " -> " + std::string(caseName(to)));
        });
        return root;
    }

    std::shared_ptr<VKAClientRootServices> rootServices = std::make_shared<VKAClientRootServices>();
    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>();
    std::vector<std::shared_ptr<RecordingPortalWebView>> webViews;
    std::vector<std::string> transitions;
};

// The session's end stops the offline session, then closes it, and reports on the main thread.
TEST(ClientRootServices, EndingTheSessionStopsThenClosesTheOfflineSession) {
    class RecordingSession final : public LoginOfflineSyncSession {
      public:
        void stop(UniqueFunction<void()> completion) override {
            calls.push_back("stop");
            // As the real session does: from its own queue.
            std::thread([completion = std::move(completion)]() mutable { completion(); }).join();
        }
        void close(UniqueFunction<void()> completion) override {
            calls.push_back("close");
            DispatchQueue::main()->async(std::move(completion));
        }
        std::vector<std::string> calls;
    };
    auto session = std::make_shared<RecordingSession>();
    VKAClientRootServices services(session);
    std::optional<bool> onMain;
    services.stopOfflineSession([&onMain] { onMain = Thread::isMainThread(); });
    ASSERT_TRUE(pumpMainQueueUntil([&] { return onMain.has_value(); }));
    EXPECT_EQ(onMain, true);
    EXPECT_EQ(session->calls, (std::vector<std::string>{"stop", "close"}));
}

}  // namespace

TEST_F(ClientRootIntegrationTest, SignsInShowsThePortalAndReturnsToTheLoginWhenTheSessionEnds) {
    auto root = makeRoot();
    window->setRootViewController(root);
    auto login = std::dynamic_pointer_cast<LoginViewController>(root->loginScreen());
    ASSERT_TRUE(login);
    ASSERT_TRUE(
        settle([&] { return std::holds_alternative<VKARootViewController::App>(root->state()); }));

    EXPECT_EQ(transitions, std::vector<std::string>{"initial -> app"});
    EXPECT_EQ(login->state(), LoginViewController::State::complete);
    EXPECT_EQ(root->loginScreen(), nullptr);
    EXPECT_EQ(login->parentViewController(), nullptr);
    EXPECT_EQ(oauth_->count("token:password"), 1);
    // The portal of the configuration, loaded once with the signed-in session.
    auto layout = root->layout();
    ASSERT_TRUE(layout);
    auto portal = std::dynamic_pointer_cast<LegacyLayout>(layout->viewController());
    ASSERT_TRUE(portal);
    EXPECT_EQ(portal->parentViewController(), root);
    EXPECT_TRUE(portal->portalRequest()->shouldAuthenticate());
    ASSERT_EQ(webViews.size(), 1u);
    ASSERT_EQ(webViews[0]->loads.size(), 1u);
    ASSERT_TRUE(webViews[0]->loads[0].url());
    EXPECT_TRUE(webViews[0]->loads[0].url()->absoluteString().starts_with(
        VKTVeltra::shared()->webURL()->absoluteString()));

    // The server ends the session: the root tears the portal down and shows why on a new login
    // screen, which does not sign in by itself again.
    invalidate(makeAuthenticationError(VKTAuthenticationError::Code::sessionExpired));
    ASSERT_TRUE(settle([&] { return transitions.size() == 2; }));
    EXPECT_EQ(transitions.back(), "app -> initial");
    const auto* initial = std::get_if<VKARootViewController::Initial>(&root->state());
    ASSERT_TRUE(initial);
    ASSERT_TRUE(initial->error);
    EXPECT_EQ(initial->error->name, "sessionExpired");
    EXPECT_EQ(root->layout(), nullptr);
    EXPECT_EQ(portal->parentViewController(), nullptr);
    auto next = std::dynamic_pointer_cast<LoginViewController>(root->loginScreen());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->parentViewController(), root);
    ASSERT_TRUE(next->error());
    EXPECT_EQ(VKAClientRootServices::nameOf(*next->error()), "sessionExpired");
    EXPECT_EQ(next->state(), LoginViewController::State::initial);
    EXPECT_EQ(oauth_->count("token:password"), 1);
}

TEST_F(ClientRootServicesIntegrationTest, TheLoginScreenSignsInAnonymouslyAndReportsTheEnd) {
    int finished = 0;
    auto screen = services.makeLoginScreen(configuration(), std::nullopt, [&] { ++finished; });
    auto login = std::dynamic_pointer_cast<LoginViewController>(screen);
    ASSERT_TRUE(login);
    EXPECT_FALSE(login->error());
    window->setRootViewController(screen);
    screen->loadViewIfNeeded();
    screen->beginAppearanceTransition(true, false);
    screen->endAppearanceTransition();
    ASSERT_TRUE(settle([&] { return finished == 1; }));
    EXPECT_EQ(login->state(), LoginViewController::State::complete);
    EXPECT_EQ(oauth_->count("token:password"), 1);

    // The session's end comes back as the error the next login screen shows.
    const auto error =
        services.loginError(std::make_shared<LoginError>(LoginError::Case::sessionExpired));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->name, "sessionExpired");
    auto next = std::dynamic_pointer_cast<LoginViewController>(
        services.makeLoginScreen(configuration(), error, [] {}));
    ASSERT_TRUE(next->error());
    EXPECT_EQ(VKAClientRootServices::nameOf(*next->error()), error->name);
}

TEST(ClientRootServices, LoginErrorsTravelByName) {
    for (const auto value : {LoginError::Case::sessionExpired, LoginError::Case::networkFailure,
                             LoginError::Case::internal, LoginError::Case::urlError}) {
        const LoginError error(value);
        EXPECT_EQ(VKAClientRootServices::loginErrorNamed(VKAClientRootServices::nameOf(error)),
                  error);
    }
    EXPECT_EQ(VKAClientRootServices::loginErrorNamed("SessionExpired"), std::nullopt);
    VKAClientRootServices services;
    EXPECT_EQ(services.loginError(nullptr), std::nullopt);

    // What the session's end said reaches the next login screen with its case: the answer of a
    // portal page refused with 401, a server out of reach, a misconfiguration.
    struct Case {
        ErrorPtr ending;
        std::string message;
    };
    for (const auto& c : {
             Case{std::make_shared<const VKTHTTPError>(VKTHTTPError::StatusCode::unauthorized,
                                                       UserInfo{}),
                  "Authentication failed: The server answered 401 (unauthorized)."},
             Case{std::make_shared<const LoginError>(LoginError::Case::networkFailure,
                                                     "qx.example:8443"),
                  "No available connection to qx.example:8443."},
             Case{std::make_shared<const LoginError>(LoginError::Case::applicationMisconfigured,
                                                     "The qx client is unknown."),
                  "Application misconfigured. The qx client is unknown."},
         }) {
        SCOPED_TRACE(c.message);
        const auto travelling = services.loginError(c.ending);
        ASSERT_TRUE(travelling);
        const auto next = std::dynamic_pointer_cast<LoginViewController>(
            services.makeLoginScreen(nullptr, travelling, [] {}));
        ASSERT_TRUE(next && next->error());
        EXPECT_EQ(next->error()->message(), c.message);
    }
}

TEST(ClientRootServices, ConfigurationReachesTheLoginScreenAndMissingLayoutsAreReported) {
    const auto configuration = VKAConfiguration::fromJSON(
        R"({"layout": {"type": "orvane"}, "offline": {"enabled": true},
            "authentication": {"pinMode": "app", "pinLength": 6}})");
    ASSERT_TRUE(configuration);
    const auto login = VKAClientRootServices::loginConfiguration(*configuration.value());
    EXPECT_TRUE(login.orvane);
    EXPECT_TRUE(login.offlineEnabled);
    EXPECT_FALSE(login.skyrampEnabled);
    EXPECT_EQ(login.authentication.pinLength, 6);

    VKAClientRootServices services;
    VKAPortalLayoutSettings settings{*URL::make("http://127.0.0.1:9/qx/portal")};
    ApplicationLayout::registerLayout(nullptr, VKALayoutType::legacy);
    EXPECT_FALSE(services.makePortalLayout(VKALayoutType::legacy, settings));
    // An engine whose bootstrap delivers nothing gives no native layout presenter.
    auto engine = std::make_shared<RecordingEngine>();
    engine->configuration = nullptr;
    VKAClientRootServices withEngine(nullptr, [engine](OrvaneLayoutPresenter&) { return engine; });
    std::optional<bool> failed;
    withEngine.createLayoutPresenter([&](auto result) { failed = !result; });
    ASSERT_TRUE(pumpMainQueueUntil([&] { return failed.has_value(); }));
    EXPECT_EQ(failed, true);
}
