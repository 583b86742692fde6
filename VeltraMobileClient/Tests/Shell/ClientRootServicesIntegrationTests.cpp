#include <gtest/gtest.h>

#include "Platform/UIKit/UIWindow.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ApplicationLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Root/VKAClientRootServices.h"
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

}  // namespace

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
    // Without the engine there is no native layout.
    std::optional<bool> failed;
    services.createLayoutPresenter([&](auto result) { failed = !result; });
    EXPECT_EQ(failed, true);
}
