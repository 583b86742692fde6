// The program's native layout: the engine's tabs and their pages, a case opened from a URL, its
// assignments and forms.
// Each test starts the real `veltra` and demo server processes (ProgramBrowserFixture.h).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FENROCCaptureAppModule/Tests/ProgramBrowserFixture.h"
#include "Platform/UIKit/UIImage.h"
#include "TestSupport/ProgramProcess.h"
#include "TestSupport/ScreenDriver.h"
#include "TestSupport/TestPictures.h"

namespace program_browser {
namespace {

// The native layout: the UI engine builds from the configuration, shows the demo application's
// channel as tabs and loads its landing pages with the signed-in user's token.
TEST_F(ProgramBrowserTest, TheNativeLayoutShowsTheEnginesTabsAndLoadsTheirPages) {
    auto server = startServer();
    // The engine's models reach the terminal at the debug level.
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout, debugLog}));

    auto program = startProgram();
    ASSERT_TRUE(program->waitForOutput("Configuring main navigation configuration with 8 items.",
                                       startLimit))
        << program->output();
    for (const char* page : {"ComposedModel.Ready(Root(id=1,", "ComposedModel.Ready(Root(id=2,"})
        EXPECT_TRUE(program->waitForOutput(page, startLimit)) << page << "\n" << program->output();

    // On the screen: the second tab, then "More" for the pages that do not fit, one of which
    // takes the last tab; "Log off" asks first in an alert drawn over the window.
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->wait({{"text", "Work"}}).status, 200) << program->output();
    ASSERT_EQ(screen->tapText("Work").status, 200);
    // The engine selects the tab it was asked for on a later turn.
    EXPECT_EQ(screen->wait({{"text", "Work"}, {"selected", true}}).status, 200);
    EXPECT_EQ(selectedTab(*screen), 1);
    ASSERT_EQ(screen->tapText("More").status, 200);
    ASSERT_EQ(screen->wait({{"text", "Team"}}).status, 200) << program->output();
    ASSERT_EQ(screen->tapText("Team").status, 200);
    EXPECT_EQ(gone(*screen, {{"text", "Reports"}}), 200) << "the menu closes";
    EXPECT_EQ(screen->wait({{"text", "More"}, {"selected", true}}).status, 200);
    EXPECT_EQ(selectedTab(*screen), 4);
    ASSERT_EQ(screen->tapText("Log off").status, 200);
    const auto question = screen->wait({{"text", "Are you sure you want to log off?"}});
    ASSERT_EQ(question.status, 200) << program->output();
    const auto shot = screen->command({{"action", "shot"}});
    const auto picture =
        UIImage::imageWithData(std::vector<std::uint8_t>(shot.body.begin(), shot.body.end()));
    ASSERT_TRUE(picture);
    // The alert's box is light, the window around it dimmed.
    const CGPoint box = middleOf(question);
    const auto& bitmap = *picture->bitmap();
    EXPECT_GT(bitmap.at(std::size_t(box.x * 2), std::size_t(box.y * 2)).red, 0xf0);
    EXPECT_LT(bitmap.at(20, std::size_t(box.y * 2)).red, 0xe0);
    ASSERT_EQ(screen->tapText("Cancel").status, 200);
    EXPECT_EQ(gone(*screen, {{"text", "Are you sure you want to log off?"}}), 200);
    stop(*program, "Application will terminate.");
    const auto log = program->output();
    EXPECT_NE(log.find("Root state initial -> app"), std::string::npos) << log;
    EXPECT_EQ(log.find("Error during handling task"), std::string::npos) << log;

    stop(*server);
    const auto requests = readRecord(record());
    const std::string pages = "/kxweb/KXAuth/app/DemoApp/api/application/v2/pages/";
    for (const char* page : {"Home", "Worklist"}) {
        const auto found = std::find_if(requests.begin(), requests.end(),
                                        [&](const auto& r) { return r.path == pages + page; });
        ASSERT_NE(found, requests.end()) << page;
        EXPECT_TRUE(found->authorization.starts_with("Bearer ")) << page;
    }
}

// The native layout opens a case from a URL the system hands the app: the case screen shows its
// sub-header, "Summary" and the tabs with the second selected; the unknown widget's tab is a web
// page; the picture shows the screen.
TEST_F(ProgramBrowserTest, AnOpenedCaseURLShowsTheCaseScreenWithItsTabs) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));
    const auto origin = originOf(*server);
    ASSERT_FALSE(origin.empty()) << server->output();

    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->wait({{"text", "Create"}}).status, 200) << program->output();
    const auto opened = screen->control(
        {{"name", "openURL"}, {"url", origin + "/kxweb/KXAuth/app/DemoApp/case/Q-9"}});
    ASSERT_EQ(opened.status, 200) << opened.body;
    ASSERT_EQ(screen->wait({{"text", "Summary"}}).status, 200) << program->output();
    // The sub-header, the tabs and the selected tab's field.
    for (const char* text : {"Claim nine", "Details", "History", "Notes", "Name"})
        EXPECT_EQ(screen->wait({{"text", text}}).status, 200) << text;

    const auto shot = screen->command({{"action", "shot"}});
    ASSERT_EQ(shot.status, 200);
    const auto image =
        UIImage::imageWithData(std::vector<std::uint8_t>(shot.body.begin(), shot.body.end()));
    ASSERT_TRUE(image);
    EXPECT_GT(image->size().width, 0);
    stop(*program, "Application will terminate.");
    stop(*server);
    const auto requests = readRecord(record());
    EXPECT_EQ(count(requests,
                    "/kxweb/KXAuth/app/DemoApp/api/application/v2/cases/"
                    "ORG-APP-WORK Q-9/views/qyDetails"),
              1);
}

// The opened case's assignments as a person uses them: the card collapses under its header, and
// a second run of the program shows it collapsed still; expanded again, "Go" opens the
// assignment's form in the drawer.
TEST_F(ProgramBrowserTest, ACasesAssignmentsStayCollapsedInTheNextRunAndGoOpensTheForm) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));
    const auto origin = originOf(*server);
    ASSERT_FALSE(origin.empty()) << server->output();
    const auto openCase = [&](const ScreenDriver& screen, ProgramProcess& program) {
        ASSERT_EQ(screen.wait({{"text", "Create"}}).status, 200) << program.output();
        const auto opened = screen.control(
            {{"name", "openURL"}, {"url", origin + "/kxweb/KXAuth/app/DemoApp/case/Q-9"}});
        ASSERT_EQ(opened.status, 200) << opened.body;
        ASSERT_EQ(screen.wait({{"text", "Assignments (2)"}}).status, 200) << program.output();
    };

    {
        auto program = startProgram();
        const auto screen = screenOf(*program);
        ASSERT_TRUE(screen);
        ASSERT_NO_FATAL_FAILURE(openCase(*screen, *program));
        EXPECT_EQ(screen->wait({{"text", "Go"}}).status, 200);
        EXPECT_EQ(screen->wait({{"text", "Review"}}).status, 200);
        const auto shot = screen->command({{"action", "shot"}});
        ASSERT_EQ(shot.status, 200);
        TestPictures::write("case-assignments.png",
                            std::vector<std::uint8_t>(shot.body.begin(), shot.body.end()));
        ASSERT_EQ(screen->tapText("Assignments (2)").status, 200);
        EXPECT_EQ(gone(*screen, {{"text", "Go"}}), 200) << program->output();
        stop(*program, "Application will terminate.");
    }

    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_NO_FATAL_FAILURE(openCase(*screen, *program));
    EXPECT_EQ(screen->wait({{"text", "Details"}}).status, 200);
    EXPECT_EQ(gone(*screen, {{"text", "Go"}}), 200) << "still collapsed";
    ASSERT_EQ(screen->tapText("Assignments (2)").status, 200);
    ASSERT_EQ(screen->wait({{"text", "Go"}}).status, 200) << program->output();
    ASSERT_EQ(screen->tapText("Go").status, 200);
    EXPECT_EQ(screen->wait({{"text", "Ada Lovelace"}}).status, 200) << program->output();
    stop(*program, "Application will terminate.");
    stop(*server);
    const auto requests = readRecord(record());
    EXPECT_GE(count(requests,
                    "/kxweb/KXAuth/app/DemoApp/api/application/v2/assignments/"
                    "ASSIGN-WORKLIST ORG-APP-WORK Q-9!REVIEW"),
              1);
}

// The claim Q-9 opened from its URL, its two assignments listed, and the review's form opened
// from its "Go".
void openTheClaimsReview(const ScreenDriver& screen, ProgramProcess& program,
                         const std::string& origin) {
    ASSERT_EQ(screen.wait({{"text", "Create"}}).status, 200) << program.output();
    ASSERT_EQ(
        screen
            .control({{"name", "openURL"}, {"url", origin + "/kxweb/KXAuth/app/DemoApp/case/Q-9"}})
            .status,
        200);
    ASSERT_EQ(screen.wait({{"text", "Assignments (2)"}}).status, 200) << program.output();
    ASSERT_EQ(screen.wait({{"text", "Go"}}).status, 200) << program.output();
    ASSERT_EQ(screen.tapText("Go").status, 200);
    ASSERT_EQ(screen.wait({{"text", "Email"}}).status, 200) << program.output();
}

// A submit that ends the review's flow takes the review off its case: the case page, shown again
// under the note, lists the other assignment only, and no "Go" leads to the finished form.
TEST_F(ProgramBrowserTest, AFinishedReviewIsNoLongerListedOnItsCase) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));
    const auto origin = originOf(*server);
    ASSERT_FALSE(origin.empty()) << server->output();
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_NO_FATAL_FAILURE(openTheClaimsReview(*screen, *program, origin));
    const auto email = screen->wait({{"text", "Email"}});
    ASSERT_EQ(email.status, 200) << program->output();
    // The text field beside or below the Email label takes an address the server accepts.
    const double labelTop = topOf(email);
    const auto tree = screen->command({{"action", "tree"}}).json();
    std::optional<CGPoint> field;
    for (const auto& view : tree.at("views").as_array()) {
        const auto& entry = view.as_object();
        const auto& frame = entry.at("frame").as_array();
        if (entry.at("kind").as_string() == "FormTextField" &&
            frame[1].to_number<double>() + frame[3].to_number<double>() > labelTop + 1) {
            field = CGPoint{frame[0].to_number<double>() + frame[2].to_number<double>() / 2,
                            frame[1].to_number<double>() + frame[3].to_number<double>() / 2};
            break;
        }
    }
    ASSERT_TRUE(field) << tree;
    ASSERT_EQ(screen->tap({{"x", field->x}, {"y", field->y}}).status, 200);
    ASSERT_EQ(screen->type("ada@qx.example.org").status, 200);
    ASSERT_EQ(screen->key("return").status, 200);
    ASSERT_EQ(screen->tapText("Submit").status, 200);
    ASSERT_EQ(screen->wait({{"text", "Thank you! Claim Q-9 is on its way."}}).status, 200)
        << program->output();
    EXPECT_EQ(screen->wait({{"text", "Assignments (1)"}}).status, 200)
        << screen->command({{"action", "tree"}}).body;
    EXPECT_EQ(gone(*screen, {{"text", "Review"}}), 200) << "the review is still listed";
    stop(*program, "Application will terminate.");
    stop(*server);
}

// A form's scroll view named by its identifier scrolls the form, also where a field that scrolls
// itself (a text area, a rich text's page) lies over its middle and would take a scroll there.
TEST_F(ProgramBrowserTest, AScrollOfTheNamedFormMovesTheFormOverAFieldThatScrolls) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));
    const auto origin = originOf(*server);
    ASSERT_FALSE(origin.empty()) << server->output();
    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_NO_FATAL_FAILURE(openTheClaimsReview(*screen, *program, origin));
    // The frame ({x, y, width, height}) of the first view whose `key` is `value`.
    const auto frame = [&](const char* key, const std::string& value) {
        const auto tree = screen->command({{"action", "tree"}}).json();
        for (const auto& view : tree.at("views").as_array()) {
            const auto* found = view.as_object().if_contains(key);
            if (found && found->is_string() && found->as_string() == value) {
                const auto& numbers = view.at("frame").as_array();
                return std::array<double, 4>{
                    numbers[0].to_number<double>(), numbers[1].to_number<double>(),
                    numbers[2].to_number<double>(), numbers[3].to_number<double>()};
            }
        }
        ADD_FAILURE() << "no view with " << key << " " << value;
        return std::array<double, 4>{};
    };
    const auto form = frame("id", "vka_form_scrollview");
    const double middle = form[1] + form[3] / 2;
    // The form moved, by a point beside its fields, until the notes' text area lies over its
    // middle.
    const auto notes = frame("kind", "FormTextArea");
    ASSERT_EQ(screen
                  ->command({{"action", "scroll"},
                             {"x", 8},
                             {"y", middle},
                             {"dx", 0},
                             {"dy", notes[1] + notes[3] / 2 - middle}})
                  .status,
              200);
    const auto over = frame("kind", "FormTextArea");
    ASSERT_LT(over[1], middle);
    ASSERT_GT(over[1] + over[3], middle);

    ASSERT_EQ(
        screen
            ->command({{"action", "scroll"}, {"id", "vka_form_scrollview"}, {"dx", 0}, {"dy", 100}})
            .status,
        200);
    EXPECT_EQ(frame("kind", "FormTextArea")[1], over[1] - 100);
    stop(*program, "Application will terminate.");
    stop(*server);
}

// The native layout as a person uses it through the screen's commands: the Create tab's sheet
// creates a case, whose form of every field kind opens in the drawer; the picture shows it; the
// drawer drags closed and open again.
TEST_F(ProgramBrowserTest, ATappedCreateActionOpensTheCasesFormInTheDrawer) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));

    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->wait({{"text", "Create"}}).status, 200) << program->output();
    ASSERT_EQ(screen->tapText("Create").status, 200) << program->output();
    ASSERT_EQ(screen->wait({{"text", "Order"}}).status, 200) << program->output();
    ASSERT_EQ(screen->tapText("Order").status, 200) << program->output();
    ASSERT_EQ(screen->wait({{"text", "New Order (O-1001) - Review"}}).status, 200)
        << program->output();
    ASSERT_EQ(screen->wait({{"text", "Ada Lovelace"}}).status, 200) << program->output();

    // Typed into the form's first field, and the keyboard put away with its return key.
    ASSERT_EQ(screen->tapText("Ada Lovelace").status, 200);
    ASSERT_EQ(screen->type(" King").status, 200);
    ASSERT_EQ(screen->key("return").status, 200);
    EXPECT_EQ(screen->wait({{"text", "Ada Lovelace King"}}).status, 200);

    // The depot's location row: its address over a map preview marking it.
    const auto tree = screen->command({{"action", "tree"}});
    ASSERT_EQ(tree.status, 200);
    EXPECT_NE(tree.body.find("FormLocationCell"), std::string::npos) << tree.body;
    EXPECT_NE(tree.body.find("MKMapView"), std::string::npos) << tree.body;
    EXPECT_NE(tree.body.find("Damrak 1, Amsterdam"), std::string::npos) << tree.body;

    // The picture is no blank page: the drawer's white sheet holds the form's dark texts.
    const auto shot = screen->command({{"action", "shot"}});
    ASSERT_EQ(shot.status, 200);
    const auto image =
        UIImage::imageWithData(std::vector<std::uint8_t>(shot.body.begin(), shot.body.end()));
    ASSERT_TRUE(image);
    const auto& bitmap = *image->bitmap();
    std::size_t dark = 0, light = 0;
    for (std::size_t y = 0; y < bitmap.height; ++y)
        for (std::size_t x = 0; x < bitmap.width; ++x) {
            const auto& pixel = bitmap.at(x, y);
            const int sum = pixel.red + pixel.green + pixel.blue;
            dark += sum < 200;
            light += sum > 700;
        }
    EXPECT_GT(dark, bitmap.width * bitmap.height / 200) << "no text in the picture";
    EXPECT_GT(light, bitmap.width * bitmap.height / 4) << "no drawer in the picture";
    // The drawer's header is white between its buttons and its title: the dimmed case under
    // the sheet does not show through.
    const auto titleLabel = screen->wait({{"id", "vka_drawer_title_label"}});
    ASSERT_EQ(titleLabel.status, 200);
    const auto gapRow = std::size_t((topOf(titleLabel) - 4) * 2);
    std::size_t dimmed = 0;
    for (std::size_t x = 120; x < 460; ++x) {
        const auto& pixel = bitmap.at(x, gapRow);
        dimmed += pixel.red + pixel.green + pixel.blue < 700;
    }
    EXPECT_EQ(dimmed, 0u) << "the case shows through the drawer's header";

    // Dragged down by its title, the drawer collapses to its top and the form's fields leave the
    // screen; dragged up again, it opens where it was, the fields as they were typed.
    const std::string title = "New Order (O-1001) - Review";
    const auto open = screen->wait({{"text", title}});
    ASSERT_EQ(open.status, 200);
    const auto drag = [&](double dy) {
        return screen->command({{"action", "swipe"}, {"text", title}, {"dy", dy}}).status;
    };
    ASSERT_EQ(drag(600), 200) << program->output();
    EXPECT_EQ(gone(*screen, {{"text", "Ada Lovelace King"}}), 200) << program->output();
    const auto collapsed = screen->wait({{"text", title}});
    ASSERT_EQ(collapsed.status, 200) << "the collapsed drawer keeps its title on the screen";
    // The demo device's window is 844 points high; a collapsed drawer shows its top 81.
    EXPECT_GT(topOf(collapsed), 844 - 81 - 1);
    EXPECT_LT(topOf(collapsed), 844);
    ASSERT_EQ(drag(-600), 200) << program->output();
    EXPECT_EQ(screen->wait({{"text", "Ada Lovelace King"}}).status, 200) << program->output();
    const auto reopened = screen->wait({{"text", title}});
    ASSERT_EQ(reopened.status, 200);
    EXPECT_DOUBLE_EQ(topOf(reopened), topOf(open));

    stop(*program, "Application will terminate.");
    stop(*server);
}

}  // namespace
}  // namespace program_browser
