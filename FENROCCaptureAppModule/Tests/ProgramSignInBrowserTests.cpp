// The program against the demo server, signing in and keeping its session: anonymously and with
// OAuth, by the unattended sign-in and by a person on the screen, across restarts of the program
// and the demo server, and with tokens that run out.
// Each test starts the real `veltra` and demo server processes (ProgramBrowserFixture.h).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "FENROCCaptureAppModule/Tests/ProgramBrowserFixture.h"
#include "LoopbackServer/LocalServer.h"

namespace program_browser {
namespace {

TEST_F(ProgramBrowserTest, SignsInShowsThePortalAndStartsSignedInTheSecondTime) {
    auto server = startServer();
    // The demo bundle turns the client store on: it synchronises the demo's sample data after the
    // sign-in, and the page asks it for its item types (the cases, the channel and portal pages
    // that the engine reads offline, a stored order case with its rules, file and data views (14
    // types), and the web pages of the portal's native tabs).
    runToPortal({"Launching Veltra Aurivo\u2122 Mobile Client.", "Launch arguments: ",
                 "--qx-passed-through", "application plugins: VeltraMobileSDK.ApplicationPlugin, ",
                 "Login state initial -> waitingForAuthentication",
                 "Login state waitingForAuthentication -> complete", "Root state initial -> app",
                 "Portal status: Signed in. The client store holds 18 item types.",
                 "Portal heading: Demo Portal"},
                {"--disable-animations", "--qx-passed-through"});
    // The login screen finds the keychain's session and finishes without a sign-in (the
    // server's record below holds one sign-in for both runs).
    runToPortal({"Signed in from the keychain.", "Login state waitingForAuthentication -> complete",
                 "Root state initial -> app", "Portal heading: Demo Portal"});

    stop(*server);
    const auto requests = readRecord(record());
    std::string sessionToken;
    bool portalWithSession = false;
    for (const auto& request : requests) {
        if (request.path == "/kxweb/KXAuth/mobile" && request.authorization.starts_with("Bearer "))
            sessionToken = request.authorization;
        if (request.method == "GET" && request.path == "/kxweb/KXAuth" &&
            request.cookie.find("Veltra-RULES=demo-session-") != std::string::npos)
            portalWithSession = true;
    }
    // Signed in once: the second run used the keychain's session.
    EXPECT_EQ(count(requests, "/kxweb/KXRestService/mobile/v1/nologin/operator"), 1);
    EXPECT_FALSE(sessionToken.empty()) << "no browser session was requested with a bearer token";
    EXPECT_TRUE(portalWithSession) << "no portal request carried the browser session";
    // The store's search index replaces the downloaded one.
    EXPECT_EQ(count(requests, "/kxweb/KXRestService/mobile/v1/search/cache"), 0);
    // Analytics were set up once the store was open, in each run; the server's log says so.
    EXPECT_GE(count(requests,
                    "/kxweb/KXRestService/EventLogger/EventAlerts/"
                    "qzEventLoggerConfigurationService"),
              2);
    EXPECT_NE(server->output().find("Analytics configuration fetched (HTTP 200)"),
              std::string::npos)
        << server->output();
}

TEST_F(ProgramBrowserTest, SignsInWithOAuthAndSignsInAgainAfterADataReset) {
    auto server = startServer();
    useOAuth();
    // Without the client store, searches go to the items downloaded from the server.
    ASSERT_NO_FATAL_FAILURE(
        editConfiguration({{R"("offline": { "clientStore": { "enabled": true } },)", ""}}));
    const std::map<std::string, std::string> user{{"VELTRA_SIGN_IN", "qx-demo:qx-demo-password"}};

    runToPortal({"Login state waitingForAuthentication -> complete", "Root state initial -> app",
                 "Portal heading: Demo Portal"},
                {}, user);
    // The reset erases the session before the sign-in starts, so it signs in anew.
    const auto reset = runToPortal(
        {"Clearing application data...", "Login state initial -> waitingForAuthentication",
         "Login state waitingForAuthentication -> complete"},
        {"--clear-app-data"}, user);
    EXPECT_EQ(reset.find("Signed in from the keychain."), std::string::npos) << reset;

    stop(*server);
    const auto requests = readRecord(record());
    EXPECT_EQ(count(requests, "/kxweb/KXRestService/oauth2/v1/authorize/login"), 2);
    EXPECT_EQ(count(requests, "/kxweb/KXRestService/mobile/v1/nologin/operator"), 0);
    // Each start refreshes the items searched without the server.
    EXPECT_EQ(count(requests, "/kxweb/KXRestService/mobile/v1/search/cache"), 2);
}

// The unattended sign-in types the password once: a refused one ends the sign-in with the
// reason instead of submitting the form again and again.
TEST_F(ProgramBrowserTest, AWrongPasswordIsTypedOnceAndReportedAsRefused) {
    auto server = startServer();
    useOAuth();
    auto program = startProgram({}, {{"VELTRA_SIGN_IN", "qx-demo:not-the-password"}});
    ASSERT_TRUE(program->waitForOutput("The server refused the user name or password.", startLimit))
        << program->output();
    EXPECT_TRUE(
        program->waitForOutput("Login state waitingForAuthentication -> initial", startLimit));
    stop(*program, "Application will terminate.");
    EXPECT_EQ(program->output().find("Login cancelled by user"), std::string::npos);
    stop(*server);
    EXPECT_EQ(count(readRecord(record()), "/kxweb/KXRestService/oauth2/v1/authorize/login"), 1);
}

// Each demo server of a restart may listen on another port: the session of the first one is
// not used against the second, whose user signs in afresh.
TEST_F(ProgramBrowserTest, ARestartAgainstAServerOnAnotherPortSignsInAfresh) {
    auto first = startServer();
    runToPortal({"Root state initial -> app", "Portal heading: Demo Portal"});
    stop(*first);
    std::filesystem::remove(record());

    auto second = startServer();
    const auto log = runToPortal({"Root state initial -> app", "Portal heading: Demo Portal"});
    EXPECT_NE(log.find("The stored session belongs to http://127.0.0.1:"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Signed in from the keychain."), std::string::npos) << log;
    EXPECT_EQ(log.find("Could not connect to the server"), std::string::npos) << log;
    stop(*second);
    // The second server's own sign-in.
    EXPECT_EQ(count(readRecord(record()), "/kxweb/KXRestService/mobile/v1/nologin/operator"), 1);
}

// The demo server keeps its sign-ins in a file across its restarts: a user who signed in with
// OAuth is still signed in after both the server and the client start again, and the refresh
// token of the first run still renews an access token that has expired since.
TEST_F(ProgramBrowserTest, AnOAuthSignInOutlivesARestartOfTheDemoServerAndTheClient) {
    const auto state = (folder() / "server-state.json").string();
    auto server = startServer({"--state", state});
    useOAuth();
    runToPortal({"Login state waitingForAuthentication -> complete", "Portal heading: Demo Portal"},
                {}, {{"VELTRA_SIGN_IN", "qx-demo:qx-demo-password"}});

    server = restartServer(std::move(server), {"--state", state}, true);
    EXPECT_TRUE(server->waitForOutput("Demo server: kept the sign-ins of its earlier run", 5s))
        << server->output();
    ASSERT_EQ(postToSwitch(*server, "/kxweb/oauth/scenario", "expire"), 200);
    auto run = startOnThePortal();
    ASSERT_TRUE(run.page);
    auto& program = run.program;
    const auto& screen = run.screen;
    const auto& page = run.page;
    // The Customers list wants a live token: the expired one is renewed on the way.
    ASSERT_EQ(screen->command(tapOnPageButton(*page, 88)).status, 200);
    ASSERT_EQ(screen->wait({{"text", "qx item 0"}}, 30).status, 200)
        << screen->command({{"action", "tree"}}).body << program->output();
    const auto log = program->output();
    EXPECT_NE(log.find("Signed in from the keychain."), std::string::npos) << log;
    EXPECT_EQ(log.find("The refresh token is no longer valid"), std::string::npos) << log;
    EXPECT_EQ(log.find("Login state waitingForAuthentication -> initial"), std::string::npos)
        << log;
    stop(*program, "Application will terminate.");
    stop(*server);
    const auto requests = readRecord(record());
    EXPECT_EQ(count(requests, "/kxweb/KXRestService/oauth2/v1/authorize/login"), 0);
    EXPECT_GE(std::count_if(requests.begin(), requests.end(),
                            [](const auto& request) { return request.grant == "refresh_token"; }),
              1);
}

// A run that signs in another way than the stored session did (with OAuth after an anonymous
// run) does not go on with that session: the person signs in. Nor does a run against a server
// that cannot be reached lose the good server's session: its login screen offers to try again,
// and the next run against the good server is still signed in, as is the next anonymous run.
TEST_F(ProgramBrowserTest, AStoredSessionIsUsedOnlyByItsOwnServerAndWayOfSigningIn) {
    auto server = startServer();
    runToPortal(
        {"Login state waitingForAuthentication -> complete", "Portal heading: Demo Portal"});
    const auto configured = readFile(bundle() / "configuration.json");

    useOAuth();
    {
        auto program = startProgram();
        const auto screen = screenOf(*program);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->wait({{"text", "Get started"}}, 30).status, 200) << program->output();
        const auto log = program->output();
        // An expected change, no warning.
        EXPECT_NE(
            log.find("I:(VKAClientRootServices) The stored session was signed in anonymously"),
            std::string::npos)
            << log;
        EXPECT_EQ(alarms(log, {}), std::vector<std::string>{}) << log;
        EXPECT_EQ(log.find("Signed in from the keychain."), std::string::npos) << log;
        stop(*program, "Application will terminate.");
    }

    // A server URL where nothing answers: a port that was free a moment ago.
    const auto origin = originOf(*server);
    std::string unreachable;
    {
        LocalServer probe;
        unreachable = probe.baseURL();
    }
    ASSERT_NO_FATAL_FAILURE(editConfiguration(
        {{"\"anonymousAccess\": false", "\"anonymousAccess\": true"}, {origin, unreachable}}));
    {
        auto program = startProgram();
        const auto screen = screenOf(*program);
        ASSERT_TRUE(screen);
        // The login screen names the server it could not reach.
        EXPECT_EQ(
            screen
                ->wait({{"text", "No available connection to " +
                                     unreachable.substr(std::string("http://").size()) + "."}},
                       30)
                .status,
            200)
            << screen->command({{"action", "tree"}}).body << program->output();
        EXPECT_EQ(screen->wait({{"text", "Try again"}}, 5).status, 200)
            << screen->command({{"action", "tree"}}).body;
        EXPECT_NE(program->output().find("The stored session belongs to " + origin),
                  std::string::npos)
            << program->output();
        // Tried again, it fails again, and says so again. The failures are counted before the
        // tap: a refused connection fails before the tap's answer is back.
        const std::string failed = "Login state waitingForAuthentication -> initial";
        const auto failures = program->occurrences(failed);
        ASSERT_EQ(screen->tapText("Try again").status, 200);
        EXPECT_TRUE(program->waitForOutput(failed, 60s, failures + 1)) << program->output();
        EXPECT_EQ(screen->wait({{"text", "Try again"}}, 30).status, 200);
        // The store stays closed without a session: nothing reads it meanwhile.
        EXPECT_EQ(program->output().find("Cannot read the started uploads"), std::string::npos)
            << program->output();
        stop(*program, "Application will terminate.");
    }

    std::ofstream(bundle() / "configuration.json", std::ios::trunc) << configured;
    runToPortal({"Signed in from the keychain.", "Portal heading: Demo Portal"});
    stop(*server);
    // One anonymous sign-in for every run.
    EXPECT_EQ(count(readRecord(record()), "/kxweb/KXRestService/mobile/v1/nologin/operator"), 1);
}

// After a run signed in with OAuth, the next anonymous run signs in anonymously in its place, and
// the runs after it find that session stored: signed in from the keychain, no sign-in again.
TEST_F(ProgramBrowserTest, AnAnonymousSignInAfterAUsersRunReplacesTheStoredSession) {
    auto server = startServer();
    useOAuth();
    runToPortal({"Login state waitingForAuthentication -> complete", "Portal heading: Demo Portal"},
                {}, {{"VELTRA_SIGN_IN", "qx-demo:qx-demo-password"}});
    ASSERT_NO_FATAL_FAILURE(
        editConfiguration({{"\"anonymousAccess\": false", "\"anonymousAccess\": true"}}));
    runToPortal({"The stored session is a user's",
                 "Login state waitingForAuthentication -> complete",
                 "Portal heading: Demo Portal"});
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const auto log =
            runToPortal({"Signed in from the keychain.", "Portal heading: Demo Portal"});
        EXPECT_EQ(log.find("The stored session is a user's"), std::string::npos) << log;
    }
    stop(*server);
    // One anonymous operator, made by the one anonymous sign-in.
    EXPECT_EQ(count(readRecord(record()), "/kxweb/KXRestService/mobile/v1/nologin/operator"), 1);
}

// A demo server started again without what it knew (its sign-ins and browser sessions): the
// portal's next page is refused, the session ends and the person is asked to sign in again,
// rather than an error whose "Try again" meets the same refusal for ever.
TEST_F(ProgramBrowserTest, AServerThatForgotTheSessionSendsThePersonToSignInAgain) {
    auto server = startServer();
    useOAuth();
    runToPortal({"Login state waitingForAuthentication -> complete", "Portal heading: Demo Portal"},
                {}, {{"VELTRA_SIGN_IN", "qx-demo:qx-demo-password"}});
    auto run = startOnThePortal();
    ASSERT_TRUE(run.page);
    auto& program = run.program;
    const auto& screen = run.screen;
    const auto& page = run.page;

    // The server goes: the device page, by the portal's bottom button, cannot be reached.
    const auto origin = originOf(*server);
    stop(*server);
    ASSERT_EQ(screen->command(tapOnPageButton(*page, 16)).status, 200);
    ASSERT_EQ(screen->wait({{"text", "Try again"}}, 30).status, 200)
        << screen->command({{"action", "tree"}}).body << program->output();
    // It comes back on its port without what it knew, and the person tries again.
    server = startServer({"--port", origin.substr(origin.rfind(':') + 1)});
    ASSERT_EQ(originOf(*server), origin);
    useOAuth();
    ASSERT_EQ(screen->tapText("Try again").status, 200);
    // The session is gone: a restart screen on the way may offer its button first.
    const auto tree = waitForTree(*screen, [&](const std::string& tree) {
        if (tree.find("Unexpected server response") != std::string::npos ||
            tree.find("vka_login_button") != std::string::npos)
            return true;
        if (tree.find("Restart application") != std::string::npos)
            screen->tapText("Restart application");
        return false;
    });
    ASSERT_TRUE(tree) << program->output();
    EXPECT_EQ(tree->find("Unexpected server response"), std::string::npos) << *tree;
    stop(*program, "Application will terminate.");
    stop(*server);
}

// A person signs in on the screen: "Get started" shows the server's login page in a sheet over
// the login screen, where the user name and password are typed; the sheet goes and the portal
// comes. "Cancel" on a second sheet ends that sign-in as the person's, the login screen stays.
TEST_F(ProgramBrowserTest, SignsInByTypingIntoTheLoginPageInASheetOnTheScreen) {
    auto server = startServer();
    useOAuth();
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->wait({{"text", "Get started"}}, 30).status, 200) << program->output();

    // Closed by the person: no sign-in, the login screen waits again.
    ASSERT_EQ(screen->tapText("Get started").status, 200);
    ASSERT_EQ(screen->wait({{"id", "veltra_web_authentication_sheet"}}, 30).status, 200)
        << program->output();
    ASSERT_EQ(screen->tap({{"id", "veltra_web_authentication_cancel"}}).status, 200);
    ASSERT_EQ(
        screen
            ->command(
                {{"action", "wait"}, {"id", "veltra_web_authentication_sheet"}, {"gone", true}})
            .status,
        200);
    ASSERT_TRUE(
        program->waitForOutput("Login state waitingForAuthentication -> initial", startLimit))
        << program->output();

    const auto loginButton = screen->wait({{"id", "vka_login_button"}}, 30);
    ASSERT_EQ(loginButton.status, 200) << program->output();
    ASSERT_EQ(screen->tap({{"id", "vka_login_button"}}).status, 200);
    // The bar names the page once it has loaded.
    ASSERT_EQ(screen->wait({{"text", "Sign in"}}, 30).status, 200) << program->output();
    ASSERT_EQ(screen->tap({{"id", "veltra_web_authentication_page"}}).status, 200);
    EXPECT_EQ(screen->key("tab").status, 200);
    // The page's field in front brings the software keyboard up, as a native field does.
    const auto keyboardShows = [](const std::string& tree) {
        return tree.find(R"("id":"veltra_keyboard")") != std::string::npos;
    };
    EXPECT_TRUE(waitForTree(*screen, keyboardShows));
    EXPECT_EQ(screen->type("qx-demo").status, 200);
    EXPECT_EQ(screen->key("tab").status, 200);
    EXPECT_EQ(screen->type("qx-demo-password").status, 200);
    EXPECT_EQ(screen->key("return").status, 200);
    EXPECT_EQ(screen
                  ->command({{"action", "wait"},
                             {"id", "veltra_web_authentication_sheet"},
                             {"gone", true},
                             {"seconds", 30}})
                  .status,
              200)
        << program->output();
    // And goes with the sheet.
    EXPECT_TRUE(
        waitForTree(*screen, [&](const std::string& tree) { return !keyboardShows(tree); }));
    ASSERT_TRUE(program->waitForOutput("Portal heading: Demo Portal", startLimit))
        << program->output();
    EXPECT_NE(program->output().find("Login state waitingForAuthentication -> complete"),
              std::string::npos);
    stop(*program, "Application will terminate.");
    stop(*server);
    EXPECT_EQ(count(readRecord(record()), "/kxweb/KXRestService/oauth2/v1/authorize/login"), 1);
}

// A person who types fast on the screen's page, at the login page in the sheet, whose user field
// has the focus as it opens (the keyboard comes up for it): in one burst the user name, the way
// to the password field (Tab, or a tap on it) and the password, and Return: each key lands in the
// field that had the focus when it was typed, and the person is signed in.
TEST_F(ProgramBrowserTest, AKeyBurstAcrossAFocusChangeLandsEachKeyInItsField) {
    auto server = startServer();
    useOAuth();
    for (const auto way : {ScreenPage::Way::tab, ScreenPage::Way::tap}) {
        SCOPED_TRACE(ScreenPage::nameOf(way));
        std::filesystem::remove_all(home());
        auto program = startProgram();
        const auto screen = screenOf(*program);
        ASSERT_TRUE(screen);
        ScreenPage page(screenURL());
        ASSERT_TRUE(page.loaded());
        ASSERT_NO_FATAL_FAILURE(openTheLoginPage(*screen, *program));
        ASSERT_TRUE(waitForKeyboard(*screen)) << "no keyboard for the focused user field";
        // The password field lies above the button, as the page lays them out.
        const auto button = waitForPatch(*screen, 0x0b5cab);
        ASSERT_TRUE(button) << "no login page in the sheet";
        page.fillInOneBurst("qx-demo", way, {button->x, button->y - 67}, "qx-demo-password");
        EXPECT_TRUE(program->waitForOutput("Portal heading: Demo Portal", startLimit))
            << page.status() << program->output();
        stop(*program, "Application will terminate.");
    }
    stop(*server);
}

// A wrong password on the login page in the sheet: the page says so and keeps the user name,
// so that the person types only the password again to sign in.
TEST_F(ProgramBrowserTest, AWrongPasswordTypedOnTheLoginPageKeepsTheUserName) {
    auto server = startServer();
    useOAuth();
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_NO_FATAL_FAILURE(openTheLoginPage(*screen, *program));
    constexpr std::uint32_t signInButton = 0x0b5cab;
    const auto button = waitForPatch(*screen, signInButton);
    ASSERT_TRUE(button) << "no login page in the sheet";
    ASSERT_EQ(screen->tap({{"id", "veltra_web_authentication_page"}}).status, 200);
    for (const char* field : {"qx-demo", "wrong-password"}) {
        EXPECT_EQ(screen->key("tab").status, 200);
        EXPECT_EQ(screen->type(field).status, 200);
    }
    EXPECT_EQ(screen->key("return").status, 200);
    // The refusal's line above the form moves the button down.
    EXPECT_TRUE(waitForPicture(*screen, [&](const std::string& png) {
        const auto moved = patchOf(png, signInButton);
        return moved && moved->y > button->y + 10;
    })) << "no refusal on the page";
    ASSERT_EQ(screen->tap({{"id", "veltra_web_authentication_page"}}).status, 200);
    EXPECT_EQ(screen->key("tab").status, 200);
    EXPECT_EQ(screen->key("tab").status, 200);
    EXPECT_EQ(screen->type("qx-demo-password").status, 200);
    EXPECT_EQ(screen->key("return").status, 200);
    EXPECT_TRUE(program->waitForOutput("Portal heading: Demo Portal", startLimit))
        << program->output();
    stop(*program, "Application will terminate.");
    stop(*server);
}

// Access tokens that run out while the portal is open: the Customers list's request is refused
// with its token, the client renews the tokens with the refresh grant and sends the request again
// with the new token, and the list shows its rows; nobody is asked to sign in again.
TEST_F(ProgramBrowserTest, AnExpiredTokenIsRefreshedAndTheCustomersRequestSentAgain) {
    auto server = startServer();
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    const auto page = portalOnScreen(*program, *screen);
    ASSERT_TRUE(page);
    ASSERT_EQ(postToSwitch(*server, "/kxweb/oauth/scenario", "expire"), 200);
    ASSERT_EQ(screen->command(tapOnPageButton(*page, 88)).status, 200);
    ASSERT_EQ(screen->wait({{"text", "qx item 0"}}, 30).status, 200)
        << screen->command({{"action", "tree"}}).body;

    stop(*program, "Application will terminate.");
    stop(*server);
    const auto requests = readRecord(record());
    const std::string list = "/kxweb/KXRestService/mobile/v1/list/source/datapage/qxCustomers";
    std::vector<std::string> order;
    std::vector<std::string> listTokens;
    for (const auto& request : requests) {
        if (request.path == list) {
            order.push_back("list");
            listTokens.push_back(request.authorization);
        } else if (request.grant == "refresh_token") {
            order.push_back("refresh");
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"list", "refresh", "list"}));
    ASSERT_EQ(listTokens.size(), 2u);
    EXPECT_TRUE(listTokens[0].starts_with("Bearer ")) << listTokens[0];
    EXPECT_TRUE(listTokens[1].starts_with("Bearer ")) << listTokens[1];
    EXPECT_NE(listTokens[0], listTokens[1]) << "the request went again with the expired token";
    EXPECT_EQ(count(requests, "/kxweb/KXRestService/oauth2/v1/authorize"), 0);
}

}  // namespace
}  // namespace program_browser
