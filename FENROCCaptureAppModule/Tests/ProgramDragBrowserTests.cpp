// The native layout's pages under a finger: a drag over a case's page or over the form in the
// bottom drawer scrolls it, quickly or slowly, also when it starts on a field or a label; the
// tab bar stays where the layout keeps it while a case scrolls.
// Each test starts the real `veltra` and demo server processes (ProgramBrowserFixture.h).

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <chrono>
#include <optional>
#include <string>

#include "FENROCCaptureAppModule/Tests/ProgramBrowserFixture.h"

namespace program_browser {
namespace {

// The frame of the first view of `kind` in the screen's tree; none when there is none.
std::optional<CGRect> firstOfKind(const ScreenDriver& screen, const std::string& kind) {
    const boost::json::value tree = screen.command({{"action", "tree"}}).json();
    if (!tree.is_object())
        return std::nullopt;
    for (const auto& view : tree.at("views").as_array()) {
        const auto& entry = view.as_object();
        if (entry.at("kind").as_string() != kind)
            continue;
        const auto& frame = entry.at("frame").as_array();
        return CGRect::make(frame[0].to_number<double>(), frame[1].to_number<double>(),
                            frame[2].to_number<double>(), frame[3].to_number<double>());
    }
    return std::nullopt;
}

// A finger dragged from `from` by `dy` over `seconds`, as the screen's page sends it.
int drag(const ScreenDriver& screen, CGPoint from, double dy, double seconds) {
    return screen
        .command(
            {{"action", "swipe"}, {"x", from.x}, {"y", from.y}, {"dy", dy}, {"seconds", seconds}})
        .status;
}

// Until the view showing `text` has its top above `above` (the page moved up under it).
bool movedAbove(const ScreenDriver& screen, const std::string& text, double above) {
    return waitUntil(
        [&] {
            const auto shown = screen.wait({{"text", text}}, 1);
            return shown.status == 200 && topOf(shown) < above;
        },
        std::chrono::seconds(20),
        [&] {
            return "\"" + text + "\" stays below " + std::to_string(above) + ": " +
                   screen.command({{"action", "tree"}}).body;
        });
}

// Home's claim opened from its row, once its Details tab shows the claim's parts.
void openTheClaim(const ScreenDriver& screen, ProgramProcess& program) {
    ASSERT_EQ(screen.wait({{"text", "Claim nine"}}).status, 200) << program.output();
    ASSERT_EQ(screen.tapText("Claim nine").status, 200);
    ASSERT_EQ(screen.wait({{"text", "Details"}}).status, 200) << program.output();
    ASSERT_EQ(screen.tapText("Details").status, 200);
    ASSERT_EQ(screen.wait({{"text", "4 result(s)"}}).status, 200)
        << screen.command({{"action", "tree"}}).body;
}

TEST_F(ProgramBrowserTest, AFingerScrollsTheCasesPageAndTheFormInTheDrawer) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);

    // The claim's Details: a quick drag up from its read-only values moves them.
    ASSERT_NO_FATAL_FAILURE(openTheClaim(*screen, *program));
    const auto parts = screen->wait({{"text", "4 result(s)"}});
    ASSERT_EQ(drag(*screen, middleOf(parts), -200, 0.2), 200);
    EXPECT_TRUE(movedAbove(*screen, "4 result(s)", topOf(parts) - 10));
    // And down again, slowly, to the page's top.
    const auto moved = screen->wait({{"text", "4 result(s)"}});
    ASSERT_EQ(moved.status, 200);
    ASSERT_EQ(drag(*screen, middleOf(moved), 300, 1.5), 200);
    EXPECT_TRUE(waitUntil(
        [&] {
            return topOf(screen->wait({{"text", "4 result(s)"}}, 1)) == topOf(parts);
        },
        20s, [] { return std::string("the page does not come back to its top"); }));

    // Its review's form in the drawer: a slow drag that starts on a field moves the fields and
    // leaves that field unedited; a quick one from a label moves them further.
    ASSERT_EQ(screen->tapText("Go").status, 200);
    const auto email = screen->wait({{"text", "Email"}});
    ASSERT_EQ(email.status, 200) << program->output();
    const auto field = firstOfKind(*screen, "FormTextField");
    ASSERT_TRUE(field) << screen->command({{"action", "tree"}}).body;
    const CGPoint onTheField{field->origin.x + field->size.width / 2,
                             field->origin.y + field->size.height / 2};
    ASSERT_EQ(drag(*screen, onTheField, -150, 1.5), 200);
    EXPECT_TRUE(movedAbove(*screen, "Email", topOf(email) - 100));
    const auto tree = screen->command({{"action", "tree"}}).body;
    EXPECT_EQ(tree.find(R"("focused":true)"), std::string::npos) << tree;
    EXPECT_EQ(tree.find(R"("text":"space")"), std::string::npos) << "the keyboard came up";
    const auto website = screen->wait({{"text", "Website"}});
    ASSERT_EQ(website.status, 200);
    ASSERT_EQ(drag(*screen, middleOf(website), -200, 0.2), 200);
    EXPECT_TRUE(movedAbove(*screen, "Website", topOf(website) - 150));

    stop(*program, "Application will terminate.");
    stop(*server);
}

// The demo's layout keeps its bars while content scrolls: a case dragged up far, and down to its
// top again, leaves the tab bar where it was, whole in the window, with the page reaching it.
TEST_F(ProgramBrowserTest, TheTabBarStaysInTheWindowWhileACaseScrollsUpAndBack) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_NO_FATAL_FAILURE(openTheClaim(*screen, *program));
    const auto assignments = screen->wait({{"text", "Assignments (2)"}});
    ASSERT_EQ(assignments.status, 200) << program->output();
    const auto bar = firstOfKind(*screen, "UITabBar");
    ASSERT_TRUE(bar) << screen->command({{"action", "tree"}}).body;
    ASSERT_EQ(bar->origin.y + bar->size.height, 844) << "the tab bar ends at the window's bottom";
    const auto tabBarNow = [&] { return firstOfKind(*screen, "UITabBar"); };

    ASSERT_EQ(drag(*screen, {195, 600}, -400, 1), 200);
    EXPECT_TRUE(movedAbove(*screen, "4 result(s)", 300));
    EXPECT_EQ(tabBarNow(), bar) << screen->command({{"action", "tree"}}).body;
    // The page goes on under the bar: no band between them.
    const auto page = firstOfKind(*screen, "UIScrollView");
    ASSERT_TRUE(page);
    EXPECT_GE(page->origin.y + page->size.height, bar->origin.y)
        << screen->command({{"action", "tree"}}).body;

    ASSERT_EQ(drag(*screen, {195, 300}, 500, 1), 200);
    EXPECT_TRUE(waitUntil(
        [&] {
            return topOf(screen->wait({{"text", "Assignments (2)"}}, 1)) == topOf(assignments);
        },
        20s,
        [&] {
            return "the case's top does not come back: " +
                   screen->command({{"action", "tree"}}).body;
        }));
    EXPECT_EQ(tabBarNow(), bar) << screen->command({{"action", "tree"}}).body;
    stop(*program, "Application will terminate.");
    stop(*server);
}

}  // namespace
}  // namespace program_browser
