// The native layout's case search in the program.
// Each test starts the real `veltra` and demo server processes (ProgramBrowserFixture.h).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "FENROCCaptureAppModule/Tests/ProgramBrowserFixture.h"
#include "Platform/UIKit/UIImage.h"
#include "TestSupport/ProgramProcess.h"
#include "TestSupport/ScreenDriver.h"

namespace program_browser {
namespace {

// Opens the native layout's case search under "More" and types `phrase` into its field.
void searchForCases(const ScreenDriver& screen, ProgramProcess& program, const char* phrase) {
    ASSERT_EQ(screen.wait({{"text", "More"}}).status, 200) << program.output();
    ASSERT_EQ(screen.tapText("More").status, 200);
    ASSERT_EQ(screen.wait({{"text", "Search"}}).status, 200) << program.output();
    ASSERT_EQ(screen.tapText("Search").status, 200);
    ASSERT_EQ(screen.wait({{"id", "vka_case_search_field"}}).status, 200) << program.output();
    ASSERT_EQ(screen.tap({{"id", "vka_case_search_field"}}).status, 200);
    ASSERT_EQ(screen.type(phrase).status, 200);
}

// The native layout's case search as a person uses it: "Search" under "More", a phrase typed
// into its bar lists the server's cases that hold it, the picture shows them, and a tapped row
// opens that case's screen.
TEST_F(ProgramBrowserTest, TheCaseSearchListsTheServersCasesAndOpensATappedOne) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));

    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_NO_FATAL_FAILURE(searchForCases(*screen, *program, "qxorder"));
    for (const char* text : {"3 result(s)", "qxorder of chairs", "Claim for the qxorder window"})
        EXPECT_EQ(screen->wait({{"text", text}}).status, 200) << text << "\n" << program->output();
    // The picture holds the first row's dark title on the light screen.
    const auto row = screen->wait({{"text", "Claim for the qxorder window"}});
    ASSERT_EQ(row.status, 200);
    const auto picture = screen->command({{"action", "shot"}});
    ASSERT_EQ(picture.status, 200);
    const auto decoded =
        UIImage::imageWithData(std::vector<std::uint8_t>(picture.body.begin(), picture.body.end()));
    ASSERT_TRUE(decoded);
    const CGPoint title = middleOf(row);
    std::size_t darkInRow = 0;
    for (std::size_t x = 0; x < decoded->bitmap()->width; ++x) {
        const auto& pixel = decoded->bitmap()->at(x, std::size_t(title.y * 2));
        darkInRow += pixel.red + pixel.green + pixel.blue < 300;
    }
    EXPECT_GT(darkInRow, 10u) << "no row title in the picture";

    ASSERT_EQ(screen->tapText("Claim for the qxorder window").status, 200);
    for (const char* text : {"Summary", "Claim nine"})
        EXPECT_EQ(screen->wait({{"text", text}}).status, 200) << text << "\n" << program->output();
    stop(*program, "Application will terminate.");
    stop(*server);
    const auto requests = readRecord(record());
    const std::string api = "/kxweb/KXAuth/app/DemoApp/api/application/v2/";
    // One search for the phrase typed in one go.
    EXPECT_EQ(count(requests, api + "data_views/D_qySearch"), 1);
}

// Back from a case the search opened, by the bar's back button, shows the search as it was: the
// bar with the search field in front, drawn in the bar's colours under the status bar's, where a
// finger reaches the field; its result, which opens the case again; and the More menu opened over
// it draws the bars as before.
TEST_F(ProgramBrowserTest, BackFromACaseTheSearchOpenedShowsTheSearchAsItWas) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_NO_FATAL_FAILURE(searchForCases(*screen, *program, "Claim"));
    const char* result = "Claim for the qxorder window";
    ASSERT_EQ(screen->wait({{"text", result}}).status, 200) << program->output();
    const auto searching = screen->wait({{"id", "vka_case_search_field"}});
    // The status bar's band and the bar's own colour beside the field, in the window's points.
    const std::vector<CGPoint> bars{{195, 20}, {195, topOf(searching) - 4}};
    const auto coloursAt = [&](const std::string& png) {
        std::vector<std::uint32_t> colours;
        const auto picture =
            UIImage::imageWithData(std::vector<std::uint8_t>(png.begin(), png.end()));
        if (!picture)
            return colours;
        for (const auto& point : bars) {
            const auto& pixel =
                picture->bitmap()->at(std::size_t(point.x * 2), std::size_t(point.y * 2));
            colours.push_back(std::uint32_t(pixel.red) << 16 | std::uint32_t(pixel.green) << 8 |
                              pixel.blue);
        }
        return colours;
    };
    const auto before = coloursAt(screen->command({{"action", "shot"}}).body);
    ASSERT_EQ(before.size(), bars.size());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(screen->tapText(result).status, 200);
        ASSERT_EQ(screen->wait({{"text", "Summary"}}).status, 200) << program->output();
        const auto back = backButtonInTree(screen->command({{"action", "tree"}}).body);
        ASSERT_TRUE(back) << screen->command({{"action", "tree"}}).body;
        ASSERT_EQ(screen
                      ->tap({{"x", back->origin.x + back->size.width / 2},
                             {"y", back->origin.y + back->size.height / 2}})
                      .status,
                  200);
        ASSERT_EQ(screen->wait({{"text", "Summary"}, {"gone", true}}).status, 200);
        ASSERT_EQ(screen->wait({{"text", result}}).status, 200)
            << screen->command({{"action", "tree"}}).body;
        const auto field = screen->wait({{"id", "vka_case_search_field"}});
        ASSERT_EQ(field.status, 200) << screen->command({{"action", "tree"}}).body;
        EXPECT_EQ(topOf(field), topOf(searching));
        EXPECT_EQ(coloursAt(screen->command({{"action", "shot"}}).body), before);
        // Not covered by the screen under it.
        const auto tapped = screen->tap({{"id", "vka_case_search_field"}});
        EXPECT_EQ(tapped.status, 200) << tapped.body;
    }
    ASSERT_EQ(screen->tapText("More").status, 200);
    ASSERT_EQ(screen->wait({{"text", "Team"}}).status, 200);
    EXPECT_EQ(coloursAt(screen->command({{"action", "shot"}}).body).front(), before.front());
    stop(*program, "Application will terminate.");
    stop(*server);
}

// A search result opens its case, as a finger on the screen's page taps it: the search field's
// editing ends with its screen and the keyboard goes; a key typed on the case reaches no hidden
// field, and back on the search the field still reads what was typed into it.
TEST_F(ProgramBrowserTest, ACaseOpenedFromTheSearchEndsTheSearchFieldsEditing) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ScreenPage browser(screenURL());
    ASSERT_TRUE(browser.loaded());
    ASSERT_NO_FATAL_FAILURE(searchForCases(*screen, *program, "Claim"));
    const char* result = "Claim for the qxorder window";
    const auto row = screen->wait({{"text", result}});
    ASSERT_EQ(row.status, 200) << program->output();
    // The keyboard's keys are views of the system's window, which the tree lists too.
    const auto keyboardUp = [](const std::string& tree) {
        return tree.find(R"("text":"space")") != std::string::npos;
    };
    ASSERT_TRUE(waitForTree(*screen, keyboardUp, 5s)) << "no keyboard while searching";

    browser.clickWindow(middleOf(row));
    ASSERT_EQ(screen->wait({{"text", "Summary"}}).status, 200) << program->output();
    const auto onTheCase = waitForTree(
        *screen, [&](const std::string& tree) { return !keyboardUp(tree); }, 10s);
    EXPECT_TRUE(onTheCase) << "the keyboard stays over the case";
    if (onTheCase) {
        EXPECT_EQ(onTheCase->find(R"("focused":true)"), std::string::npos) << *onTheCase;
    }
    browser.press("z");
    ASSERT_TRUE(browser.answered());

    ASSERT_EQ(screen->command({{"action", "back"}}).status, 200);
    ASSERT_EQ(screen->wait({{"text", result}}).status, 200)
        << screen->command({{"action", "tree"}}).body;
    EXPECT_EQ(screen->wait({{"id", "vka_case_search_field"}, {"text", "Claim"}}, 5).status, 200)
        << screen->command({{"action", "tree"}}).body;
    stop(*program, "Application will terminate.");
    stop(*server);
}

}  // namespace
}  // namespace program_browser
