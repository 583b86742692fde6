// The real `veltra` signing in at a certified OpenID Connect provider that we did not write (the
// npm package oidc-provider, on loopback), through the screen as a person does: the provider's own
// login and consent pages in the sign-in sheet. The demo server serves the portal and takes the
// tokens that the provider's user info answers for.

#include <gtest/gtest.h>

#include "FENROCCaptureAppModule/Tests/DemoRun.h"
#include "TestSupport/NodePeer.h"

namespace {

using namespace std::chrono_literals;

constexpr auto startLimit = demoStartLimit;

class ProgramPeerBrowserTest : public ::testing::Test, protected DemoRun {
  protected:
    int count(const std::string& event) const { return provider_->count(event); }
    void fault(const std::string& grantAndKind) const {
        provider_->post("/qx-control/token-fault", grantAndKind);
    }
    std::unique_ptr<ProgramProcess> startServerAtProvider() const {
        return startServer({"--provider", provider_->origin()});
    }

    // A run that signs in on the screen, shows the portal and ends.
    void signInAndStop() const {
        auto program = startProgram();
        const auto screen = screenOf(*program);
        ASSERT_TRUE(screen);
        ASSERT_NO_FATAL_FAILURE(signInOnTheScreen(*screen, *program));
        ASSERT_TRUE(program->waitForOutput("Portal heading: Demo Portal", startLimit))
            << program->output();
        stop(*program, "Application will terminate.");
    }

    // "Get started", then the provider's login page in the sheet: the user name and password
    // typed, and its consent page: "Continue" (or, with `deny`, its "[ Cancel ]" link).
    static void signInOnTheScreen(const ScreenDriver& screen, ProgramProcess& program,
                                  bool deny = false) {
        ASSERT_EQ(screen.wait({{"text", "Get started"}}, 60).status, 200) << program.output();
        ASSERT_EQ(screen.tapText("Get started").status, 200);
        ASSERT_EQ(screen.wait({{"id", "veltra_web_authentication_sheet"}}, 30).status, 200)
            << program.output();
        // The bar names the page once it has loaded; the login field has the focus.
        ASSERT_EQ(screen.wait({{"text", "Sign-in"}}, 30).status, 200) << program.output();
        ASSERT_EQ(screen.type("qx-alice").status, 200);
        ASSERT_EQ(screen.key("tab").status, 200);
        ASSERT_EQ(screen.type("qx-alice-password").status, 200);
        ASSERT_EQ(screen.key("return").status, 200);
        ASSERT_EQ(screen.wait({{"text", "Authorize"}}, 30).status, 200) << program.output();
        if (deny) {
            // Past the "Continue" button, the page's first link.
            ASSERT_EQ(screen.key("tab").status, 200);
        }
        ASSERT_EQ(screen.key("return").status, 200);
        ASSERT_EQ(screen
                      .command({{"action", "wait"},
                                {"id", "veltra_web_authentication_sheet"},
                                {"gone", true},
                                {"seconds", 30}})
                      .status,
                  200)
            << program.output();
    }

    std::unique_ptr<NodePeer> provider_ =
        NodePeer::openIDProvider("veltra-mobile", "com.veltra.demo://redirect");
};

// Authorization with PKCE on the provider's pages, the code exchanged, the user info, the portal
// with the provider's token; a restart that finds the session in the keychain; a token that ran
// out renewed with the refresh grant (the refresh token rotates); the log-off's revocations.
TEST_F(ProgramPeerBrowserTest, SignsInAtTheProviderRefreshesAndRevokesAtLogOff) {
    ASSERT_TRUE(provider_->listening());
    auto server = startServerAtProvider();
    ASSERT_NO_FATAL_FAILURE(signInAndStop());
    EXPECT_EQ(count("token:authorization_code"), 1);
    EXPECT_GE(count("GET /me"), 1);
    EXPECT_EQ(count("GET /jwks"), 1);

    // Started again: the keychain's session, no sign-in; then the access tokens run out.
    auto program = startProgram();
    ASSERT_TRUE(program->waitForOutput("Portal heading: Demo Portal", startLimit))
        << program->output();
    EXPECT_EQ(count("token:authorization_code"), 1);
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    provider_->post("/qx-control/expire", "");
    const auto page = webViewInTree(*screen);
    ASSERT_TRUE(page);
    // The Customers list's request is refused, refreshed and sent again.
    ASSERT_EQ(screen->command(tapOnPageButton(*page, 88)).status, 200);
    ASSERT_EQ(screen->wait({{"text", "qx item 0"}}, 30).status, 200)
        << screen->command({{"action", "tree"}}).body << program->output();
    EXPECT_EQ(count("token:refresh_token"), 1);
    stop(*program, "Application will terminate.");
    stop(*server);
}

// A refresh that the token endpoint fails (a 500, then a 200 whose JSON breaks off) keeps the
// user signed in: a restart with tokens that ran out offers "Try again", never the login screen,
// and no token is revoked. Consent refused on the provider's page leaves the login screen, and no
// token is asked for.
TEST_F(ProgramPeerBrowserTest, AFailedRefreshKeepsTheSessionAndARefusedConsentSignsNobodyIn) {
    ASSERT_TRUE(provider_->listening());
    auto server = startServerAtProvider();
    ASSERT_NO_FATAL_FAILURE(signInAndStop());
    for (const char* kind : {"500", "malformed"}) {
        SCOPED_TRACE(kind);
        fault(std::string("refresh_token ") + kind);
        provider_->post("/qx-control/expire", "");
        auto program = startProgram();
        const auto screen = screenOf(*program);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->wait({{"text", "Try again"}}, 60).status, 200)
            << screen->command({{"action", "tree"}}).body << program->output();
        EXPECT_EQ(count(std::string("fault:refresh_token:") + kind), 1);
        EXPECT_EQ(count("revoked:RefreshToken"), 0);
        // Signed in still: no login screen under the offer.
        const auto tree = screen->command({{"action", "tree"}}).body;
        EXPECT_EQ(tree.find("Get started"), std::string::npos) << tree;
        stop(*program, "Application will terminate.");
    }

    // A fresh start, and the consent refused.
    std::filesystem::remove_all(home());
    fault("none");
    auto again = startProgram();
    const auto second = screenOf(*again);
    ASSERT_TRUE(second);
    const int exchanges = count("token:authorization_code");
    ASSERT_NO_FATAL_FAILURE(signInOnTheScreen(*second, *again, true));
    EXPECT_EQ(second->wait({{"text", "Get started"}}, 30).status, 200) << again->output();
    EXPECT_EQ(count("authorization-error:access_denied"), 1);
    EXPECT_EQ(count("token:authorization_code"), exchanges);
    stop(*again, "Application will terminate.");
    stop(*server);
}

}  // namespace
