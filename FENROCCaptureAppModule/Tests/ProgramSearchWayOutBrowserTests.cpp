// A search is never a dead end in the program: the portal's Customers list and the native
// layout's case search, searched in, end their search by Escape, by the screen's back and by the
// bar's Cancel, with the bar's title and buttons back and the rows below the bar.
// Each test starts the real `veltra` and demo server processes (ProgramBrowserFixture.h).

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "FENROCCaptureAppModule/Tests/ProgramBrowserFixture.h"

namespace program_browser {
namespace {

// The frame of the first view of the tree whose `key` is `value`.
std::optional<CGRect> frameInTree(const std::string& tree, const char* key, const char* value) {
    const auto json = boost::json::parse(tree);
    for (const auto& view : json.at("views").as_array()) {
        const auto& object = view.as_object();
        const auto* found = object.if_contains(key);
        if (!found || !found->is_string() || found->as_string() != value)
            continue;
        const auto& frame = object.at("frame").as_array();
        return CGRect::make(frame[0].to_number<double>(), frame[1].to_number<double>(),
                            frame[2].to_number<double>(), frame[3].to_number<double>());
    }
    return std::nullopt;
}

// How a person leaves the search: the key, the screen's back, or a tap on the bar's button.
enum class WayOut { escape, back, cancel };

const char* nameOf(WayOut way) {
    switch (way) {
        case WayOut::escape:
            return "Escape";
        case WayOut::back:
            return "back";
        case WayOut::cancel:
            return "Cancel";
    }
    return "";
}

// A screen with a search: its field (by id or text), a phrase to type, a button of the bar that
// the search hides (none when the bar has only the search), a row the phrase finds and a row the
// screen shows once the search is over (none when it shows none).
struct Searching {
    boost::json::object field;
    const char* phrase;
    const char* barItem;
    const char* found;
    const char* rowAfter;
};

// Whether the tree's row `row` lies below the navigation bar, whose height is `barHeight`.
void rowBelowTheBar(const ScreenDriver& screen, const char* row, double barHeight) {
    ASSERT_EQ(screen.wait({{"text", row}}).status, 200)
        << screen.command({{"action", "tree"}}).body;
    const auto tree = screen.command({{"action", "tree"}}).body;
    const auto bar = frameInTree(tree, "kind", "UINavigationBar");
    const auto shown = frameInTree(tree, "text", row);
    ASSERT_TRUE(bar && shown) << tree;
    EXPECT_EQ(bar->size.height, barHeight) << tree;
    EXPECT_GE(shown->origin.y, bar->origin.y + bar->size.height) << row << " under the bar:\n"
                                                                 << tree;
}

// Types the phrase, sees the bar keep only the search with its Cancel, leaves the search the
// `way` given, and sees the bar whole again: Cancel gone, the hidden button back, the typed text
// gone and the rows below the bar.
void searchAndLeave(const ScreenDriver& screen, ProgramProcess& program, const Searching& road,
                    WayOut way) {
    SCOPED_TRACE(nameOf(way));
    // A bar of only the search while it is on; the title's row above it again once it ends.
    constexpr double searchOnly = 52, whole = 44 + 52;
    ASSERT_EQ(screen.tap(road.field).status, 200) << program.output();
    ASSERT_EQ(screen.type(road.phrase).status, 200);
    ASSERT_EQ(screen.wait({{"text", "Cancel"}}).status, 200)
        << screen.command({{"action", "tree"}}).body;
    if (road.barItem) {
        ASSERT_EQ(gone(screen, {{"text", road.barItem}}), 200) << "the search takes the bar";
    }
    ASSERT_NO_FATAL_FAILURE(rowBelowTheBar(screen, road.found, searchOnly));
    switch (way) {
        case WayOut::escape: {
            // The first Escape ends the typing, the second the search.
            ASSERT_EQ(screen.key("escape").status, 200);
            ASSERT_TRUE(waitForTree(screen, [](const std::string& tree) {
                return tree.find("\"focused\":true") == std::string::npos;
            }));
            const auto left = screen.key("escape");
            ASSERT_EQ(left.status, 200) << left.body;
            EXPECT_EQ(left.json().as_object().at("back"), "Cancel") << left.body;
            break;
        }
        case WayOut::back: {
            // A look at the way back takes it not.
            const auto look = screen.command({{"action", "back"}, {"look", true}});
            ASSERT_EQ(look.status, 200) << look.body;
            EXPECT_EQ(look.json().as_object().at("back"), "Cancel") << look.body;
            EXPECT_EQ(screen.wait({{"text", "Cancel"}}, 0).status, 200);
            const auto left = screen.command({{"action", "back"}});
            ASSERT_EQ(left.status, 200) << left.body;
            EXPECT_EQ(left.json().as_object().at("back"), "Cancel") << left.body;
            break;
        }
        case WayOut::cancel:
            ASSERT_EQ(screen.tapText("Cancel").status, 200);
            break;
    }
    ASSERT_EQ(gone(screen, {{"text", "Cancel"}}), 200) << screen.command({{"action", "tree"}}).body;
    if (road.barItem) {
        ASSERT_EQ(screen.wait({{"text", road.barItem}}).status, 200)
            << screen.command({{"action", "tree"}}).body;
    }
    ASSERT_EQ(gone(screen, {{"text", road.phrase}}), 200) << "the typed text goes with the search";
    if (road.rowAfter) {
        ASSERT_NO_FATAL_FAILURE(rowBelowTheBar(screen, road.rowAfter, whole));
    }
    const auto tree = screen.command({{"action", "tree"}}).body;
    const auto bar = frameInTree(tree, "kind", "UINavigationBar");
    ASSERT_TRUE(bar) << tree;
    EXPECT_EQ(bar->size.height, whole) << tree;
}

TEST_F(ProgramBrowserTest, TheCustomersListsSearchEndsByEscapeBackAndCancelWithTheBarWhole) {
    auto server = startServer();
    auto onThePortal = programOnThePortal();
    ASSERT_TRUE(onThePortal.page);
    auto& program = *onThePortal.program;
    const auto& screen = *onThePortal.screen;
    ASSERT_EQ(screen.command(tapOnPageButton(*onThePortal.page, 88)).status, 200);
    ASSERT_EQ(screen.wait({{"text", "qx item 0"}}).status, 200) << program.output();
    for (const auto way : {WayOut::escape, WayOut::back, WayOut::cancel})
        ASSERT_NO_FATAL_FAILURE(searchAndLeave(
            screen, program,
            {{{"text", "Search Customers"}}, "item 1", "Close", "qx item 10", "qx item 0"}, way));
    // The list itself is no dead end either: Escape closes it.
    const auto closed = screen.key("escape");
    ASSERT_EQ(closed.status, 200) << closed.body;
    EXPECT_EQ(closed.json().as_object().at("back"), "Close");
    EXPECT_EQ(gone(screen, {{"text", "qx item 0"}}), 200);
    stop(program, "Application will terminate.");
    stop(*server);
}

TEST_F(ProgramBrowserTest, TheNativeCaseSearchEndsByEscapeBackAndCancelWithTheBarWhole) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->wait({{"text", "More"}}).status, 200) << program->output();
    ASSERT_EQ(screen->tapText("More").status, 200);
    ASSERT_EQ(screen->wait({{"text", "Search"}}).status, 200) << program->output();
    ASSERT_EQ(screen->tapText("Search").status, 200);
    ASSERT_EQ(screen->wait({{"id", "vka_case_search_field"}}).status, 200) << program->output();
    // The screen shows no rows until something is typed.
    for (const auto way : {WayOut::escape, WayOut::back, WayOut::cancel})
        ASSERT_NO_FATAL_FAILURE(searchAndLeave(*screen, *program,
                                               {{{"id", "vka_case_search_field"}},
                                                "Claim",
                                                nullptr,
                                                "Claim for the qxorder window",
                                                nullptr},
                                               way));
    stop(*program, "Application will terminate.");
    stop(*server);
}

}  // namespace
}  // namespace program_browser
