// After an action the program refuses (a case the engine must create while the network is off),
// every row still opens, also after a way back by Escape, and the refusal is answered on the
// screen, not by error lines.
// Each test starts the real `veltra` and demo server processes (ProgramBrowserFixture.h).

#include <gtest/gtest.h>

#include <string>

#include "FENROCCaptureAppModule/Tests/ProgramBrowserFixture.h"

namespace program_browser {
namespace {

// The terminal's lines at the error level ("12:00:00.000 E:(Tag) ...").
std::vector<std::string> errorLines(const std::string& log) {
    std::vector<std::string> found;
    std::size_t start = 0;
    while (start < log.size()) {
        const auto end = std::min(log.find('\n', start), log.size());
        const auto line = log.substr(start, end - start);
        if (line.size() > 13 && line.compare(13, 2, "E:") == 0)
            found.push_back(line);
        start = end + 1;
    }
    return found;
}

TEST_F(ProgramBrowserTest, OfflineEveryRowStillOpensAfterARefusedCreate) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(editConfiguration(
        {nativeLayout,
         {R"("offline": { "clientStore")", R"("offline": { "enabled": true, "clientStore")"}}));
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->wait({{"text", "Claim nine"}}, 30).status, 200) << program->output();
    // The Work tab's stored order opens, and Escape, as the screen's back, leads to the list.
    const auto openTheOrder = [&] {
        ASSERT_EQ(screen->tapText("Work").status, 200);
        ASSERT_EQ(screen->wait({{"text", "Order O-1"}}).status, 200) << program->output();
        ASSERT_EQ(screen->tapText("Order O-1").status, 200);
        ASSERT_EQ(screen->wait({{"text", "Enter details"}}).status, 200)
            << program->output() << screen->command({{"action", "tree"}}).body;
        ASSERT_EQ(screen->key("escape").status, 200);
        EXPECT_EQ(gone(*screen, {{"text", "Enter details"}}), 200);
    };
    ASSERT_NO_FATAL_FAILURE(openTheOrder());
    const auto before = program->output().size();

    ASSERT_EQ(screen->control({{"name", "network"}, {"on", false}}).status, 200);
    ASSERT_EQ(screen->tapText("Create").status, 200);
    ASSERT_EQ(screen->wait({{"text", "Order"}}).status, 200);
    ASSERT_EQ(screen->tapText("Order").status, 200);
    const auto origin = originOf(*server);
    const auto refusal =
        "No available connection to " + origin.substr(origin.find("://") + 3) + ".";
    ASSERT_EQ(screen->wait({{"text", refusal}}).status, 200) << program->output();
    EXPECT_EQ(errorLines(program->output().substr(before)), std::vector<std::string>{});

    // Every row opens still: the Work tab's order from the store, and, the network back, Home's
    // case from the server.
    ASSERT_NO_FATAL_FAILURE(openTheOrder());
    ASSERT_EQ(screen->control({{"name", "network"}, {"on", true}}).status, 200);
    ASSERT_EQ(screen->tapText("Home").status, 200);
    ASSERT_EQ(screen->wait({{"text", "Claim nine"}}).status, 200) << program->output();
    ASSERT_EQ(screen->tapText("Claim nine").status, 200);
    EXPECT_EQ(screen->wait({{"text", "Summary"}}).status, 200) << program->output();
    stop(*program, "Application will terminate.");
    stop(*server);
}

}  // namespace
}  // namespace program_browser
