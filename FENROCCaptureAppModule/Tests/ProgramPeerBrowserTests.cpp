// The real `veltra` signing in at a certified OpenID Connect provider that we did not write (the
// npm package oidc-provider, on loopback), through the screen as a person does: the provider's own
// login and consent pages in the sign-in sheet. The demo server serves the portal and takes the
// tokens that the provider's user info answers for.

#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "FENROCCaptureAppModule/Tests/ProgramBrowserFixture.h"
#include "TestSupport/NodePeer.h"

namespace {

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
        ASSERT_TRUE(program->waitForOutput("Portal heading: Demo Portal", demoStartLimit))
            << program->output();
        stop(*program, "Application will terminate.");
    }

    // Until the provider's record holds `event` more than `before` times (its pages and
    // redirects run in the program's browser, not in the test); false, with a failure, when it
    // did not come in time.
    bool providerSaw(const std::string& event, int before) const {
        return program_browser::waitUntil(
            [&] { return count(event) > before; }, std::chrono::seconds(30),
            [&] { return "the provider never saw " + event + "\n" + provider_->output(); });
    }

    // What the person does on the provider's consent page.
    enum class Consent { given, refused, left };

    // "Get started" (or `button`), then the provider's login page in the sheet: a tap on the page,
    // the user name and password typed into its fields, and on its consent page "Continue" (or
    // its "[ Cancel ]" link, or the sheet's "Cancel"), each by the keys a person uses.
    void signInOnTheScreen(const ScreenDriver& screen, ProgramProcess& program,
                           Consent consent = Consent::given,
                           const std::string& button = "Get started") const {
        ASSERT_NO_FATAL_FAILURE(toTheConsentPage(screen, program, button));
        if (consent == Consent::left) {
            ASSERT_EQ(screen.tap({{"id", "veltra_web_authentication_cancel"}}).status, 200);
        } else {
            // Past "Continue", the page's first link.
            if (consent == Consent::refused) {
                ASSERT_EQ(screen.key("tab").status, 200);
            }
            ASSERT_EQ(screen.key("return").status, 200);
        }
        ASSERT_NO_FATAL_FAILURE(sheetGone(screen, program));
    }
    // "Get started" (or `button`), the login page's fields typed into, and Return: until the
    // consent page shows.
    void toTheConsentPage(const ScreenDriver& screen, ProgramProcess& program,
                          const std::string& button = "Get started") const {
        ASSERT_EQ(screen.wait({{"text", button}}, 30).status, 200) << program.output();
        ASSERT_EQ(screen.tapText(button).status, 200);
        ASSERT_EQ(screen.wait({{"id", "veltra_web_authentication_sheet"}}, 30).status, 200)
            << program.output();
        // The bar names the page once it has loaded.
        ASSERT_EQ(screen.wait({{"text", "Sign-in"}}, 30).status, 200) << program.output();
        ASSERT_EQ(screen.tap({{"id", "veltra_web_authentication_page"}}).status, 200);
        ASSERT_EQ(screen.key("tab").status, 200);
        ASSERT_EQ(screen.type("qx-alice").status, 200);
        ASSERT_EQ(screen.key("tab").status, 200);
        ASSERT_EQ(screen.type("qx-alice-password").status, 200);
        const int logins = count("interaction-ended:login");
        ASSERT_EQ(screen.key("return").status, 200);
        // The consent page has the login page's title: it is there once the provider has taken
        // the login and the sheet's spinner has stopped. Its "Continue" has the focus.
        ASSERT_TRUE(providerSaw("interaction-ended:login", logins))
            << screen.command({{"action", "tree"}}).body << program.output();
        ASSERT_EQ(screen
                      .command({{"action", "wait"},
                                {"id", "veltra_web_authentication_loading"},
                                {"gone", true},
                                {"seconds", 30}})
                      .status,
                  200)
            << program.output();
        ASSERT_EQ(screen.wait({{"text", "Sign-in"}}, 30).status, 200) << program.output();
    }

    // The portal's "Log off", confirmed in its alert.
    static void logOffOnTheScreen(const ScreenDriver& screen, ProgramProcess& program,
                                  const CGRect& page) {
        ASSERT_EQ(screen.command(tapOnPageButton(page, 304)).status, 200);
        ASSERT_EQ(screen.wait({{"text", "Are you sure you want to log off?"}}, 30).status, 200)
            << program.output();
        ASSERT_EQ(screen.tapText("Log off").status, 200);
    }
    // A run signed in on the screen that has just logged off at the portal; `logins` is how
    // often the provider had taken a password before the log-off.
    struct LoggedOff {
        std::unique_ptr<ProgramProcess> server;
        std::unique_ptr<ProgramProcess> program;
        std::optional<ScreenDriver> screen;
        int logins = 0;
    };
    // The provider set up first with its switch `control` (a /qx-control/ path) and `value`.
    void signInAndLogOff(LoggedOff& run, const std::string& control,
                         const std::string& value) const {
        ASSERT_TRUE(provider_->listening());
        provider_->post(control, value);
        run.server = startServerAtProvider();
        run.program = startProgram();
        run.screen = screenOf(*run.program);
        ASSERT_TRUE(run.screen);
        ASSERT_NO_FATAL_FAILURE(signInOnTheScreen(*run.screen, *run.program));
        const auto page = portalOnScreen(*run.program, *run.screen);
        ASSERT_TRUE(page);
        run.logins = count("interaction-ended:login");
        ASSERT_NO_FATAL_FAILURE(logOffOnTheScreen(*run.screen, *run.program, *page));
    }
    // After the log-off of `run`: "Log in again" asks for the password (the whole sign-in
    // again), the portal comes a second time, and the run ends.
    void signInAgainWithThePasswordAndStop(LoggedOff& run) const {
        ASSERT_NO_FATAL_FAILURE(
            signInOnTheScreen(*run.screen, *run.program, Consent::given, "Log in again"));
        EXPECT_EQ(count("interaction-ended:login"), run.logins + 1);
        // The first run's heading is in the output already: the portal loaded a second time.
        ASSERT_TRUE(run.program->waitForOutput("Portal heading: Demo Portal", demoStartLimit, 2));
        ASSERT_TRUE(portalOnScreen(*run.program, *run.screen));
        stop(*run.program, "Application will terminate.");
        stop(*run.server);
    }
    // Until the sign-in sheet has gone.
    static void sheetGone(const ScreenDriver& screen, ProgramProcess& program) {
        ASSERT_EQ(program_browser::gone(
                      screen, {{"id", "veltra_web_authentication_sheet"}, {"seconds", 30}}),
                  200)
            << program.output();
    }

    void expire() const { provider_->post("/qx-control/expire", ""); }
    void confirmTheSignOutPage(bool slowly) const;

    // The provider's sign-out page ended as the log says with `ended`, and the screen shows the
    // login screen with no sheet over it.
    static void signedOutUnseen(const ScreenDriver& screen, ProgramProcess& program,
                                const std::string& ended) {
        EXPECT_TRUE(
            program.waitForOutput("The provider's sign-out page ended: " + ended, demoStartLimit))
            << program.output();
        ASSERT_EQ(screen.wait({{"id", "vka_login_button"}}, 30).status, 200) << program.output();
        const auto tree = screen.command({{"action", "tree"}}).body;
        EXPECT_EQ(tree.find("veltra_web_authentication_sheet"), std::string::npos) << tree;
    }

    // A run that finds the session in the keychain and shows the portal; then the access tokens
    // run out, and the Customers list's request is refused, refreshed and sent again.
    void refreshAtTheCustomersList() const {
        auto program = startProgram();
        const auto screen = screenOf(*program);
        ASSERT_TRUE(screen);
        const auto page = portalOnScreen(*program, *screen);
        ASSERT_TRUE(page);
        expire();
        ASSERT_EQ(screen->command(tapOnPageButton(*page, 88)).status, 200);
        ASSERT_EQ(screen->wait({{"text", "qx item 0"}}, 30).status, 200)
            << screen->command({{"action", "tree"}}).body << program->output();
        stop(*program, "Application will terminate.");
    }
    // The refresh tokens the provider issued, oldest first.
    std::vector<std::string> refreshTokens() const {
        std::vector<std::string> tokens;
        std::istringstream lines(provider_->get("/qx-control/refresh-tokens"));
        for (std::string line; std::getline(lines, line);)
            tokens.push_back(line);
        return tokens;
    }

    std::unique_ptr<NodePeer> provider_ =
        NodePeer::openIDProvider("veltra-mobile", "com.veltra.demo://redirect");
};

// Authorization with PKCE on the provider's pages, the code exchanged, the user info, the ID
// token verified with the keys the provider's discovery document names, the portal with the
// provider's token; a restart that finds the session in the keychain; tokens that ran out renewed
// with the refresh grant, which rotates the refresh token; a third run with the rotated tokens
// from the keychain, whose "Log off" revokes them at the provider.
TEST_F(ProgramPeerBrowserTest, SignsInRestartsRefreshesAndRevokesAtLogOff) {
    ASSERT_TRUE(provider_->listening());
    auto server = startServerAtProvider();
    ASSERT_NO_FATAL_FAILURE(signInAndStop());
    EXPECT_EQ(count("token:authorization_code"), 1);
    EXPECT_EQ(count("GET /.well-known/openid-configuration"), 1);
    EXPECT_EQ(count("GET /jwks"), 1);
    EXPECT_GE(count("GET /me"), 1);
    ASSERT_EQ(refreshTokens().size(), 1u);

    // The keychain's session, no sign-in; the refresh rotates the refresh token.
    ASSERT_NO_FATAL_FAILURE(refreshAtTheCustomersList());
    EXPECT_EQ(count("token:authorization_code"), 1);
    EXPECT_EQ(count("token:refresh_token"), 1);
    const auto issued = refreshTokens();
    ASSERT_EQ(issued.size(), 2u);
    EXPECT_NE(issued[0], issued[1]) << "the provider rotates refresh tokens";

    // The rotated tokens came back from the keychain: no refresh; "Log off" revokes both.
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    const auto page = portalOnScreen(*program, *screen);
    ASSERT_TRUE(page);
    EXPECT_EQ(count("token:refresh_token"), 1);
    ASSERT_NO_FATAL_FAILURE(logOffOnTheScreen(*screen, *program, *page));
    EXPECT_EQ(screen->wait({{"id", "vka_login_button"}}, 30).status, 200) << program->output();
    EXPECT_TRUE(providerSaw("revoked:AccessToken", 0));
    EXPECT_TRUE(providerSaw("revoked:RefreshToken", 0));
    stop(*program, "Application will terminate.");
    stop(*server);
}

// A refresh token used twice is a stolen one: once an attacker replays the one the client has
// rotated away, the provider revokes the whole grant, and the client's next refresh hears that
// the grant is gone and ends the session on the screen.
TEST_F(ProgramPeerBrowserTest, AReplayedRefreshTokenEndsTheSession) {
    ASSERT_TRUE(provider_->listening());
    auto server = startServerAtProvider();
    ASSERT_NO_FATAL_FAILURE(signInAndStop());
    ASSERT_NO_FATAL_FAILURE(refreshAtTheCustomersList());
    const auto issued = refreshTokens();
    ASSERT_EQ(issued.size(), 2u);
    httplib::Client attacker(provider_->origin());
    const auto replay = attacker.Post(
        "/token", "grant_type=refresh_token&client_id=veltra-mobile&refresh_token=" + issued[0],
        "application/x-www-form-urlencoded");
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->status, 400);
    EXPECT_NE(replay->body.find("invalid_grant"), std::string::npos) << replay->body;

    // The portal's request is refused; the refresh with the current token is too.
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->wait({{"text", "Session expired"}}, 30).status, 200)
        << screen->command({{"action", "tree"}}).body << program->output();
    EXPECT_EQ(count("token:refresh_token"), 1);
    stop(*program, "Application will terminate.");
    stop(*server);
}

// A refresh that the token endpoint fails (a 500, then a 200 whose JSON breaks off) keeps the
// user signed in: a restart with tokens that ran out says how the renewal failed and offers "Try
// again", never the login screen,
// and no token is revoked. Consent refused on the provider's page leaves the login screen, and no
// token is asked for; a 500 at the code exchange says so on the login screen.
TEST_F(ProgramPeerBrowserTest, FailuresAtTheProviderSayWhatHappened) {
    ASSERT_TRUE(provider_->listening());
    auto server = startServerAtProvider();
    ASSERT_NO_FATAL_FAILURE(signInAndStop());
    // The retry screen says how the renewal failed, naming the provider.
    const std::string provider =
        "The sign-in server " + provider_->origin().substr(std::string("http://").size());
    const std::pair<const char*, std::string> failures[] = {
        {"500", provider + " answered 500 (internal server error)."},
        {"malformed", provider + " answered, but its answer could not be read: "}};
    for (const auto& [kind, words] : failures) {
        SCOPED_TRACE(kind);
        fault(std::string("refresh_token ") + kind);
        expire();
        auto program = startProgram();
        const auto screen = screenOf(*program);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->wait({{"text", "Try again"}}, 30).status, 200)
            << screen->command({{"action", "tree"}}).body << program->output();
        const auto shown = screen->command({{"action", "tree"}}).body;
        EXPECT_NE(shown.find(words), std::string::npos) << shown;
        EXPECT_EQ(shown.find("No available connection"), std::string::npos) << shown;
        EXPECT_GE(count(std::string("fault:refresh_token:") + kind), 1);
        EXPECT_EQ(count("revoked:RefreshToken"), 0);
        // Signed in still: no login screen under the offer.
        const auto tree = screen->command({{"action", "tree"}}).body;
        EXPECT_EQ(tree.find("Get started"), std::string::npos) << tree;
        stop(*program, "Application will terminate.");
    }
    fault("none");

    // A fresh start (the provider's session cookie gone with the home), and the consent refused.
    std::filesystem::remove_all(home());
    {
        auto program = startProgram();
        const auto screen = screenOf(*program);
        ASSERT_TRUE(screen);
        const int exchanges = count("token:authorization_code");
        ASSERT_NO_FATAL_FAILURE(signInOnTheScreen(*screen, *program, Consent::refused));
        // The login screen again, with the refusal in its error line.
        EXPECT_EQ(screen->wait({{"id", "vka_login_error"}}, 30).status, 200) << program->output();
        EXPECT_EQ(count("authorization-error:access_denied"), 1);
        EXPECT_EQ(count("token:authorization_code"), exchanges);
        stop(*program, "Application will terminate.");
    }

    // The token endpoint fails the code exchange: the server answered, which the screen says.
    std::filesystem::remove_all(home());
    fault("authorization_code 500");
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_NO_FATAL_FAILURE(signInOnTheScreen(*screen, *program));
    EXPECT_EQ(screen
                  ->wait({{"text",
                           "The server could not sign you in. It answered 500 (internal server "
                           "error)."}},
                         30)
                  .status,
              200)
        << screen->command({{"action", "tree"}}).body << program->output();
    EXPECT_EQ(count("fault:authorization_code:500"), 1);
    stop(*program, "Application will terminate.");
    stop(*server);
}

// The next person at the device meets the provider's password page: "Log off" ends the
// provider's session (its sign-out page, which the provider names) and forgets its sign-in in
// the sheet, so that "Log in again" asks for the user name and password, here at a provider that
// revokes tokens only for clients that authenticate.
TEST_F(ProgramPeerBrowserTest, AfterLogOffTheNextSignInAsksForThePassword) {
    LoggedOff run;
    ASSERT_NO_FATAL_FAILURE(signInAndLogOff(run, "/qx-control/revocation", "authenticated"));
    const auto& [server, program, screen, logins] = run;
    // The provider refused the revocations; its sign-out page ended its session all the same.
    EXPECT_TRUE(providerSaw("refused:revocation", 0));
    EXPECT_TRUE(providerSaw("end-session", 0));
    // The log-off's alert showed over the screen that asked for it, without a warning.
    EXPECT_EQ(program->output().find("Presentation context"), std::string::npos)
        << program->output();
    ASSERT_NO_FATAL_FAILURE(signInAgainWithThePasswordAndStop(run));
}

// A provider whose sign-out page asks the person to confirm (the package's own page): "Log off"
// shows it in the sheet, the person confirms with its "Yes, sign me out" (Tab, Return), the sheet
// goes, and "Log in again" asks for the password at once, the sign-out having ended with the
// person's answer and not at its time limit. The page comes at once or, `slowly`, with its
// stylesheet only after 12 s: its provider answered in time, and it is shown once loaded.
void ProgramPeerBrowserTest::confirmTheSignOutPage(bool slowly) const {
    LoggedOff run;
    ASSERT_NO_FATAL_FAILURE(
        signInAndLogOff(run, "/qx-control/logout-page", slowly ? "confirm-slow" : "confirm"));
    const auto& [server, program, screen, logins] = run;
    ASSERT_TRUE(providerSaw("logout-page:confirm", 0));
    if (slowly) {
        ASSERT_TRUE(providerSaw("slow-stylesheet", 0));
    }
    ASSERT_EQ(screen->wait({{"id", "veltra_web_authentication_sheet"}}, 30).status, 200)
        << screen->command({{"action", "tree"}}).body << program->output();
    ASSERT_EQ(screen->wait({{"text", "Logout Request"}}, 30).status, 200)
        << screen->command({{"action", "tree"}}).body << program->output();
    // A tap on the page, Tab to its first button, Return.
    ASSERT_EQ(screen->tap({{"id", "veltra_web_authentication_page"}}).status, 200);
    ASSERT_EQ(screen->key("tab").status, 200);
    ASSERT_EQ(screen->key("return").status, 200);
    EXPECT_TRUE(providerSaw("end-session", 0));
    ASSERT_NO_FATAL_FAILURE(sheetGone(*screen, *program));
    EXPECT_EQ(program->output().find("did not come back in time"), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(signInAgainWithThePasswordAndStop(run));
}

TEST_F(ProgramPeerBrowserTest, AConfirmingSignOutPageIsShownAtLogOff) {
    confirmTheSignOutPage(false);
}

TEST_F(ProgramPeerBrowserTest, AConfirmingSignOutPageWhoseStylesheetComesSlowlyIsShownOnceLoaded) {
    confirmTheSignOutPage(true);
}

// A bundle that names the provider's endpoints but no revocation endpoint, at a provider without
// revocation: "Log off" sends none of the provider's tokens to the application server (whose
// own OAuth the default revocation endpoint is), and the log says that the provider has no
// revocation endpoint.
TEST_F(ProgramPeerBrowserTest, ALogOffAtAProviderWithoutRevocationSendsNoTokenToTheServer) {
    ASSERT_TRUE(provider_->listening());
    provider_->post("/qx-control/revocation", "none");
    const auto server = startServerAtProvider();
    ASSERT_NO_FATAL_FAILURE(editConfiguration(
        {{R"("tokenRevocationEndpoint": ")" + provider_->origin() + R"(/token/revocation", )",
          ""}}));
    const auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_NO_FATAL_FAILURE(signInOnTheScreen(*screen, *program));
    const auto page = portalOnScreen(*program, *screen);
    ASSERT_TRUE(page);
    const int endings = count("end-session");
    ASSERT_NO_FATAL_FAILURE(logOffOnTheScreen(*screen, *program, *page));
    EXPECT_TRUE(program->waitForOutput(
        "The provider " + provider_->origin() + " has no revocation endpoint", demoStartLimit))
        << program->output();
    ASSERT_TRUE(providerSaw("end-session", endings));
    stop(*program, "Application will terminate.");
    stop(*server);
    for (const auto& request : program_browser::readRecord(record()))
        EXPECT_FALSE(request.path.ends_with("/oauth2/v1/revoke"))
            << request.method << " " << request.path;
    EXPECT_EQ(count("refused:revocation:none"), 0);
}

// A session that ends without the person asking (its refresh refused with a bare 400) ends the
// provider's session unseen: its sign-out page, which asks, is loaded but shown to nobody.
TEST_F(ProgramPeerBrowserTest, AnExpiredSessionShowsNoSignOutPage) {
    ASSERT_TRUE(provider_->listening());
    auto server = startServerAtProvider();
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_NO_FATAL_FAILURE(signInOnTheScreen(*screen, *program));
    const auto page = portalOnScreen(*program, *screen);
    ASSERT_TRUE(page);
    provider_->post("/qx-control/logout-page", "confirm");
    fault("refresh_token 400");
    expire();
    // The Customers list's request is refused, and so is its refresh.
    ASSERT_EQ(screen->command(tapOnPageButton(*page, 88)).status, 200);
    EXPECT_EQ(screen->wait({{"text", "Session expired"}}, 30).status, 200) << program->output();
    ASSERT_TRUE(providerSaw("logout-page:confirm", 0)) << program->output();
    ASSERT_NO_FATAL_FAILURE(
        signedOutUnseen(*screen, *program, "The page waits for a person, who does not see it"));
    stop(*program, "Application will terminate.");
    stop(*server);
}

// At "Log off", a provider whose end-session answers an error page (as one that misses the
// cookies of its own session does), a 400 or a 200 with a menu button in its navigation bar: the
// page is closed and logged, never shown as one that asks; the next sign-in asks for the
// password.
TEST_F(ProgramPeerBrowserTest, AnEndSessionErrorPageIsNotShownAtLogOff) {
    struct Case {
        const char* page;
        int status;
    };
    for (const auto& error : {Case{"error", 400}, Case{"error-menu", 200}}) {
        SCOPED_TRACE(error.page);
        // A fresh start: the provider's session cookie goes with the home.
        std::filesystem::remove_all(home());
        LoggedOff run;
        const int pages = count(std::string("logout-page:") + error.page);
        ASSERT_NO_FATAL_FAILURE(signInAndLogOff(run, "/qx-control/logout-page", error.page));
        const auto& [server, program, screen, logins] = run;
        ASSERT_TRUE(providerSaw(std::string("logout-page:") + error.page, pages));
        ASSERT_NO_FATAL_FAILURE(
            signedOutUnseen(*screen, *program,
                            "The page has nothing for a person to answer (status " +
                                std::to_string(error.status) + ")"));
        ASSERT_NO_FATAL_FAILURE(signInAgainWithThePasswordAndStop(run));
    }
}

// The consent page after Return in the login form, as a person with only a finger meets it, on a
// consent page that puts the focus nowhere (as most providers' do): the keyboard that the login
// form's fields brought up has gone, and a tap on its "Continue" (the package's blue button,
// found in the screen's picture) signs in.
TEST_F(ProgramPeerBrowserTest, TheConsentPageAfterReturnIsAnsweredByATap) {
    ASSERT_TRUE(provider_->listening());
    provider_->post("/qx-control/consent-page", "unfocused");
    const auto server = startServerAtProvider();
    const auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_NO_FATAL_FAILURE(toTheConsentPage(*screen, *program));
    EXPECT_EQ(count("consent-page:unfocused"), 1);
    // The keyboard's keys are views of the system's window, which the tree lists too.
    const auto keyboardGone = program_browser::waitForTree(
        *screen,
        [](const std::string& tree) { return tree.find(R"("text":"space")") == std::string::npos; },
        std::chrono::seconds(10));
    ASSERT_TRUE(keyboardGone) << "the keyboard stays over the consent page";
    const auto button = waitForPatch(*screen, 0x4d90fe);
    ASSERT_TRUE(button) << "no Continue button in the picture";
    ASSERT_EQ(screen->command({{"action", "tap"}, {"x", button->x}, {"y", button->y}}).status, 200);
    ASSERT_NO_FATAL_FAILURE(sheetGone(*screen, *program));
    ASSERT_TRUE(program->waitForOutput("Portal heading: Demo Portal", demoStartLimit))
        << program->output();
    stop(*program, "Application will terminate.");
    stop(*server);
}

// A person who types fast on the screen's page, at the provider's login page in the sheet, whose
// user field has the focus as it comes (the keyboard up): in one burst the user name, the way to
// the password field (Tab, or a tap on it) and the password, and Return: the provider receives
// each in its field.
TEST_F(ProgramPeerBrowserTest, AKeyBurstAcrossAFocusChangeLandsEachKeyInItsField) {
    using program_browser::ScreenPage;
    ASSERT_TRUE(provider_->listening());
    const auto server = startServerAtProvider();
    for (const auto way : {ScreenPage::Way::tab, ScreenPage::Way::tap}) {
        SCOPED_TRACE(ScreenPage::nameOf(way));
        // A fresh start: the provider's session cookie goes with the home.
        std::filesystem::remove_all(home());
        const auto program = startProgram();
        const auto screen = screenOf(*program);
        ASSERT_TRUE(screen);
        const auto url = readFile(home() / "screen-url");
        ScreenPage page(url.substr(0, url.find('\n')));
        ASSERT_TRUE(page.loaded());
        const auto start = screen->wait({{"text", "Get started"}}, 30);
        ASSERT_EQ(start.status, 200) << program->output();
        page.clickWindow(program_browser::middleOf(start));
        ASSERT_EQ(screen->wait({{"text", "Sign-in"}}, 30).status, 200) << program->output();
        ASSERT_TRUE(program_browser::waitForKeyboard(*screen))
            << "no keyboard for the focused user field";
        // The password field lies just above the page's blue "Sign-in".
        const auto button = waitForPatch(*screen, 0x4d90fe);
        ASSERT_TRUE(button) << "no login page in the picture";
        const int forms = count("login-form:qx-alice:qx-alice-password");
        page.fillInOneBurst("qx-alice", way, {button->x, button->y - 50}, "qx-alice-password");
        EXPECT_TRUE(providerSaw("login-form:qx-alice:qx-alice-password", forms));
        stop(*program, "Application will terminate.");
    }
    stop(*server);
}

// A sign-in that ends without a session leaves the next person at the provider's password page:
// one the client refuses (an authorization response naming another issuer), and one the person
// leaves on the consent page with the sheet's "Cancel". Each time, "Log in again" asks for the
// user name and password.
TEST_F(ProgramPeerBrowserTest, AfterARefusedSignInTheNextOneAsksForThePassword) {
    ASSERT_TRUE(provider_->listening());
    auto server = startServerAtProvider();
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    provider_->post("/qx-control/authorization-fault", "iss");
    ASSERT_NO_FATAL_FAILURE(signInOnTheScreen(*screen, *program));
    EXPECT_EQ(screen->wait({{"id", "vka_login_error"}}, 30).status, 200) << program->output();
    EXPECT_EQ(count("fault:authorization:iss"), 1);
    EXPECT_TRUE(providerSaw("end-session", 0));
    const int logins = count("interaction-ended:login");
    ASSERT_NO_FATAL_FAILURE(signInOnTheScreen(*screen, *program, Consent::left, "Log in again"));
    EXPECT_EQ(count("interaction-ended:login"), logins + 1);
    EXPECT_EQ(count("token:authorization_code"), 0);
    // The whole sign-in again, the password page first; the portal.
    ASSERT_NO_FATAL_FAILURE(signInOnTheScreen(*screen, *program, Consent::given, "Log in again"));
    EXPECT_EQ(count("interaction-ended:login"), logins + 2);
    ASSERT_TRUE(portalOnScreen(*program, *screen));
    stop(*program, "Application will terminate.");
    stop(*server);
}

}  // namespace
