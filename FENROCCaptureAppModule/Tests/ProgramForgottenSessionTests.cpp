// The real `veltra` against a demo server that stops and starts again on its port without what
// it knew (no state file): the person's next try leads to a sign-in, never to a refusal that
// every further try meets again.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "FENROCCaptureAppModule/Tests/ProgramBrowserFixture.h"

namespace {

using namespace std::chrono_literals;

class ProgramForgottenSessionBrowserTest : public ::testing::Test, protected DemoRun {
  protected:
    // Until the program's log holds `line` `times` times, tapping the restart screen's button
    // on the way; fails on the refusal's error view.
    void expectAfterTheRestart(const ScreenDriver& screen, ProgramProcess& program,
                               const std::string& line, std::size_t times) {
        const auto tree = program_browser::waitForTree(screen, [&](const std::string& tree) {
            if (tree.find("Unexpected server response") != std::string::npos ||
                program.occurrences(line) >= times)
                return true;
            if (tree.find("Restart application") != std::string::npos)
                screen.tapText("Restart application");
            return false;
        });
        ASSERT_TRUE(tree) << "no " << line << " in " << program.output();
        EXPECT_EQ(tree->find("Unexpected server response"), std::string::npos)
            << *tree << program.output();
    }
};

// Anonymously, as `scripts/run` signs in: the portal's next page, with the server gone, shows
// "Try again"; the server comes back without its sign-ins, and "Try again" signs in anonymously
// anew and shows the portal, whose pages then load.
TEST_F(ProgramForgottenSessionBrowserTest, TheAnonymousPortalSignsInAnewAfterTheServerForgotIt) {
    auto server = startServer();
    auto run = programOnThePortal();
    ASSERT_TRUE(run.page);
    auto& program = run.program;
    const auto& screen = run.screen;
    const auto& page = run.page;
    // The server goes: the device page cannot be reached; it comes back without what it knew.
    const auto origin = originOf(*server);
    stop(*server);
    ASSERT_EQ(screen->command(tapOnPageButton(*page, 16)).status, 200);
    ASSERT_EQ(screen->wait({{"text", "Try again"}}, 30).status, 200)
        << screen->command({{"action", "tree"}}).body << program->output();
    server = startServer({"--port", origin.substr(origin.rfind(':') + 1)});
    ASSERT_EQ(originOf(*server), origin);
    ASSERT_EQ(screen->tapText("Try again").status, 200);
    // The portal again, and its device page behind the same button.
    ASSERT_NO_FATAL_FAILURE(
        expectAfterTheRestart(*screen, *program, "Portal heading: Demo Portal", 2));
    ASSERT_TRUE(server->waitForOutput("Demo OAuth: token:client_credentials", 30s))
        << server->output();
    ASSERT_EQ(screen->command(tapOnPageButton(*page, 16)).status, 200);
    EXPECT_TRUE(program->waitForOutput("/kxweb/KXAuth/device", 30s)) << program->output();
    stop(*program, "Application will terminate.");
    stop(*server);
}

}  // namespace
