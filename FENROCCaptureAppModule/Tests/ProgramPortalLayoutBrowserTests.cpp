// The portal's page as a person meets it on the screen: a line that grows pushes the page's own
// controls down, never under its bottom buttons, and the page then scrolls to them.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "FENROCCaptureAppModule/Tests/DemoRun.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t openCasesLink = 0xe07b00, invoiceSent = 0x1565c0, exportButton = 0x6d4c41;
// The bottom buttons stack up from the page's bottom: five of 56 points, 16 apart.
constexpr CGFloat bottomButtons = 5 * 56 + 5 * 16;

class ProgramPortalLayoutBrowserTest : public ::testing::Test, protected DemoRun {};

// After "Send the invoice of O-1" (its line says that it went), "Open cases" is still clear of
// the bottom buttons: in sight, or a drag away; and a tap on it opens the cases.
TEST_F(ProgramPortalLayoutBrowserTest, OpenCasesStaysClearOfTheBottomButtonsAsTheInvoiceLineGrows) {
    auto server = startServer();
    auto run = programOnThePortal();
    ASSERT_TRUE(run.page);
    auto& program = *run.program;
    const auto& screen = *run.screen;
    const CGRect page = *run.page;
    ASSERT_TRUE(
        program.waitForOutput("Portal status: Signed in. The client store holds", demoStartLimit));
    ASSERT_EQ(screen.command(tapOnPageButton(page, 232)).status, 200);
    ASSERT_TRUE(program.waitForOutput("Portal invoice: invoice.txt was sent.", 60s));
    ASSERT_TRUE(waitForPatch(screen, invoiceSent, 30s)) << "no sent invoice in the picture";

    const CGFloat stackTop = page.origin.y + page.size.height - bottomButtons;
    const auto clearOfTheButtons = [&](const std::string& png) {
        const auto link = patchOf(png, openCasesLink, true);
        return link && link->y + 28 <= stackTop;
    };
    const auto shot = screen.command({{"action", "shot"}});
    ASSERT_EQ(shot.status, 200);
    if (!clearOfTheButtons(shot.body)) {
        // Below the page's fold: a drag up over the lines brings it.
        ASSERT_EQ(screen
                      .command({{"action", "swipe"},
                                {"x", page.origin.x + page.size.width / 2},
                                {"y", stackTop - 24},
                                {"dy", -(stackTop - 24 - page.origin.y - 120)},
                                {"seconds", 0.6}})
                      .status,
                  200);
        ASSERT_TRUE(waitForPicture(screen, clearOfTheButtons))
            << "\"Open cases\" lies under the bottom buttons, and a drag does not bring it";
    }
    std::optional<CGPoint> link;
    ASSERT_TRUE(waitForPicture(screen, [&](const std::string& png) {
        link = patchOf(png, openCasesLink, true);
        return link && link->y + 28 <= stackTop;
    }));
    ASSERT_EQ(screen.tap({{"x", link->x}, {"y", link->y}}).status, 200);
    EXPECT_TRUE(waitForPatch(screen, exportButton, 30s)) << "no cases page:\n" << program.output();
    stop(program);
    stop(*server);
}

}  // namespace
