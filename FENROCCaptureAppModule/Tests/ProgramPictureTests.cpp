// The real `veltra` against the demo server: the screen's pictures follow the window at once
// after a web sheet closed, however long a page may take to give its own picture.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "FENROCCaptureAppModule/Tests/DemoRun.h"

namespace {

using namespace std::chrono_literals;

class ProgramPictureTest : public ::testing::Test, protected DemoRun {};

// The in-app browser over the device page, closed by its "Done": the next pictures show the
// device page at once. A picture waiting for the closed browser's page would wait for as long as
// a page may take (two minutes here, past this test's wait).
TEST_F(ProgramPictureTest, ThePictureAfterTheBrowserClosedShowsThePageUnderIt) {
    auto server = startServer();
    auto run = programOnThePortal({{"VELTRA_PAGE_PICTURE_LIMIT", "120"}});
    ASSERT_TRUE(run.page);
    auto& program = run.program;
    const auto& screen = run.screen;
    const auto& page = run.page;
    ASSERT_EQ(screen->command(tapOnPageButton(*page, 16)).status, 200);
    ASSERT_TRUE(program->waitForOutput("/kxweb/KXAuth/device", 30s)) << program->output();
    constexpr std::uint32_t helpButton = 0xc2185b, helpHeader = 0x00695c;

    // Twice: the browser's first and a later page.
    for (int round = 0; round < 2; ++round) {
        const auto help = waitForPatch(*screen, helpButton);
        ASSERT_TRUE(help) << "no help button on the device page";
        ASSERT_EQ(screen->tap({{"x", help->x}, {"y", help->y}}).status, 200);
        ASSERT_EQ(screen->wait({{"text", "Done"}}).status, 200) << program->output();
        ASSERT_TRUE(waitForPatch(*screen, helpHeader)) << "no help page in the browser";
        const auto closed = std::chrono::steady_clock::now();
        ASSERT_EQ(screen->tapText("Done").status, 200);
        bool left = false;
        while (!left && std::chrono::steady_clock::now() < closed + 30s) {
            const auto frame = screen->get("/frame.png", screen->token());
            ASSERT_EQ(frame.status, 200);
            left = !patchOf(frame.body, helpHeader) && patchOf(frame.body, helpButton);
            if (!left)
                std::this_thread::sleep_for(50ms);
        }
        ASSERT_TRUE(left) << "the help page stays in the picture";
    }
    EXPECT_EQ(program->occurrences("A page gave no picture in time"), 0u) << program->output();
    stop(*program, "Application will terminate.");
    stop(*server);
}

}  // namespace
