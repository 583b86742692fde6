// Escape acts on the screen in front: a form in the bottom drawer is left by its own close
// control (asking first when the form says so), and the screen under the drawer stays as it was.
// Each test starts the real `veltra` and demo server processes (ProgramBrowserFixture.h).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "FENROCCaptureAppModule/Tests/PersonsPace.h"
#include "FENROCCaptureAppModule/Tests/ProgramBrowserFixture.h"

namespace program_browser {
namespace {

bool holds(const std::string& tree, const std::string& text) {
    return tree.find(text) != std::string::npos;
}

TEST_F(ProgramBrowserTest, EscapeOnAFormInTheDrawerIsTheDrawersClose) {
    // A form the person opens in the drawer, and what the screen under it shows.
    struct Case {
        const char* name;
        std::function<void(const ScreenDriver&)> open;
        const char* under;
    };
    const Case cases[] = {
        {"the claim's review, from its Go",
         [](const ScreenDriver& screen) {
             ASSERT_EQ(screen.tapText("Claim nine").status, 200);
             ASSERT_EQ(screen.wait({{"text", "Go"}}).status, 200);
             ASSERT_EQ(screen.tapText("Go").status, 200);
         },
         "Summary"},
        {"an order, from the Create sheet",
         [](const ScreenDriver& screen) {
             ASSERT_EQ(screen.tapText("Create").status, 200);
             ASSERT_EQ(screen.wait({{"text", "Order"}}).status, 200);
             ASSERT_EQ(screen.tapText("Order").status, 200);
         },
         "Claim nine"},
    };
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    // Escape as a person presses it: the third Escape on the form repeats the first, and one
    // that came within the engine's window would be dropped as a double tap.
    const auto escape = [&] {
        std::this_thread::sleep_for(personsPause);
        return screen->key("escape");
    };
    for (const auto& [name, open, under] : cases) {
        SCOPED_TRACE(name);
        ASSERT_EQ(screen->wait({{"text", "Claim nine"}}).status, 200) << program->output();
        ASSERT_NO_FATAL_FAILURE(open(*screen));
        ASSERT_EQ(screen->wait({{"id", "vka_drawer_close_button"}}).status, 200)
            << program->output();
        // The way back a person finds is the drawer's own.
        const auto look = screen->command({{"action", "back"}, {"look", true}});
        EXPECT_EQ(look.status, 200);
        EXPECT_TRUE(holds(look.body, R"("back":"Close")")) << look.body;

        ASSERT_EQ(escape().status, 200);
        const auto left = waitForTree(*screen, [](const std::string& tree) {
            return holds(tree, "Unsaved changes") || !holds(tree, "vka_drawer_close_button");
        });
        ASSERT_TRUE(left);
        if (holds(*left, "Unsaved changes")) {
            // The alert's own cancel keeps the form; its Discard lets the drawer go.
            ASSERT_EQ(escape().status, 200);
            EXPECT_EQ(gone(*screen, {{"text", "Unsaved changes"}}), 200);
            EXPECT_EQ(screen->wait({{"id", "vka_drawer_close_button"}}).status, 200);
            ASSERT_EQ(escape().status, 200);
            ASSERT_EQ(screen->wait({{"text", "Discard"}}).status, 200) << program->output();
            ASSERT_EQ(screen->tapText("Discard").status, 200);
        }
        EXPECT_EQ(gone(*screen, {{"id", "vka_drawer_close_button"}}), 200) << program->output();
        // The screen under the drawer is still there.
        const auto after = screen->command({{"action", "tree"}}).body;
        EXPECT_TRUE(holds(after, std::string("\"") + under + "\"")) << after;
        // Back to Home for the next case.
        if (holds(after, "\"Summary\"")) {
            ASSERT_EQ(escape().status, 200);
            EXPECT_EQ(gone(*screen, {{"text", "Summary"}}), 200);
        }
    }
    stop(*program, "Application will terminate.");
    stop(*server);
}

}  // namespace
}  // namespace program_browser
