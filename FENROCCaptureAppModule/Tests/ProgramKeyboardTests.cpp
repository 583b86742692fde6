// The real `veltra` against the demo server: the phone's status bar over the window, and the
// software keyboard that comes up with a native field and types what its keys are pressed for.

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "FENROCCaptureAppModule/Tests/ProgramBrowserFixture.h"
#include "Platform/UIKit/UIImage.h"
#include "TestSupport/TestPictures.h"

namespace {

using namespace std::chrono_literals;

struct ShownView {
    std::string kind;
    std::string text;
    CGRect frame;
};

// The views of a "tree" answer's body.
std::vector<ShownView> shownViews(const std::string& body) {
    std::vector<ShownView> views;
    boost::system::error_code error;
    const boost::json::value tree = boost::json::parse(body, error);
    if (error || !tree.is_object())
        return views;
    for (const auto& entry : tree.at("views").as_array()) {
        const auto& object = entry.as_object();
        const auto* text = object.if_contains("text");
        const auto& frame = object.at("frame").as_array();
        views.push_back({std::string(object.at("kind").as_string()),
                         text && text->is_string() ? std::string(text->as_string()) : "",
                         CGRect::make(frame[0].to_number<double>(), frame[1].to_number<double>(),
                                      frame[2].to_number<double>(), frame[3].to_number<double>())});
    }
    return views;
}

std::vector<ShownView> shownViews(const ScreenDriver& screen) {
    return shownViews(screen.command({{"action", "tree"}}).body);
}

// The keyboard's key that shows `title`, from the tree.
std::optional<CGRect> keyIn(const std::string& tree, const std::string& title) {
    for (const auto& view : shownViews(tree)) {
        // The keys lie in the window's lower half.
        if (view.kind == "UIButton" && view.text == title && view.frame.origin.y > 400)
            return view.frame;
    }
    return std::nullopt;
}

std::optional<CGRect> keyOnScreen(const ScreenDriver& screen, const std::string& title) {
    return keyIn(screen.command({{"action", "tree"}}).body, title);
}

// A click on the key as the screen's page sends it: the finger down and up in its middle.
void press(const ScreenDriver& screen, const std::string& title) {
    const auto key = keyOnScreen(screen, title);
    ASSERT_TRUE(key) << "no key \"" << title << "\"";
    const double x = key->origin.x + key->size.width / 2, y = key->origin.y + key->size.height / 2;
    ASSERT_EQ(screen.command({{"action", "touch"}, {"phase", "began"}, {"x", x}, {"y", y}}).status,
              200);
    ASSERT_EQ(screen.command({{"action", "touch"}, {"phase", "ended"}, {"x", x}, {"y", y}}).status,
              200);
}

// The screen's picture, kept as `name` among the tests' pictures.
std::shared_ptr<UIImage> picture(const ScreenDriver& screen, const char* name) {
    const auto png = screen.command({{"action", "shot"}}).body;
    TestPictures::write(name, std::vector<std::uint8_t>(png.begin(), png.end()));
    return UIImage::imageWithData(std::vector<std::uint8_t>(png.begin(), png.end()));
}

// Whether the picture shows the keyboard's grey tray at the window point.
bool trayAt(const UIImage& shot, CGPoint point) {
    const auto& pixel = shot.bitmap()->at(std::size_t(point.x * 2), std::size_t(point.y * 2));
    return pixel.red == 0xd1 && pixel.green == 0xd4 && pixel.blue == 0xd9;
}

class ProgramKeyboardBrowserTest : public ::testing::Test, protected DemoRun {};

// The status bar shows the time in the safe area's top; the device page's search field, tapped,
// brings the keyboard up along the bottom, above which the field stays; its keys type letters,
// digits and a space, delete, and its return ends editing and takes the keyboard down.
TEST_F(ProgramKeyboardBrowserTest, TheStatusBarShowsAndTheKeyboardsKeysTypeIntoTheFocusedField) {
    auto server = startServer();
    auto run = programOnThePortal();
    ASSERT_TRUE(run.page);
    auto& program = run.program;
    const auto& screen = run.screen;
    const auto& page = run.page;

    const std::regex time("[0-9]{1,2}:[0-9]{2}");
    bool timeShown = false;
    for (const auto& view : shownViews(*screen))
        timeShown |= view.kind == "UILabel" && std::regex_match(view.text, time) &&
                     view.frame.origin.y + view.frame.size.height <= 47;
    EXPECT_TRUE(timeShown) << screen->command({{"action", "tree"}}).body;
    // The time is drawn: the status bar's band is not one colour.
    const auto portal = picture(*screen, "status-bar.png");
    ASSERT_TRUE(portal);
    std::set<std::uint32_t> colours;
    for (std::size_t x = 40; x < 200; ++x) {
        const auto& p = portal->bitmap()->at(x, 47);
        colours.insert(std::uint32_t(p.red) << 16 | std::uint32_t(p.green) << 8 | p.blue);
    }
    EXPECT_GT(colours.size(), 2u) << "no time drawn in the status bar";
    EXPECT_FALSE(keyOnScreen(*screen, "q")) << "the keyboard is up with nothing edited";

    // The device page's search, and its field tapped.
    ASSERT_EQ(screen->command(tapOnPageButton(*page, 16)).status, 200);
    ASSERT_TRUE(program->waitForOutput("/kxweb/KXAuth/device", 30s));
    ASSERT_EQ(screen->command(tapOnPageButton(*page, 232)).status, 200);
    const auto field = screen->wait({{"text", "Search..."}}, 30);
    ASSERT_EQ(field.status, 200) << screen->command({{"action", "tree"}}).body;
    ASSERT_EQ(screen->tapText("Search...").status, 200);
    ASSERT_TRUE(keyOnScreen(*screen, "q")) << screen->command({{"action", "tree"}}).body;
    const auto keyboardTop = keyOnScreen(*screen, "q")->origin.y;
    const auto up = picture(*screen, "keyboard-up.png");
    ASSERT_TRUE(up);
    EXPECT_TRUE(trayAt(*up, {195, 800})) << "no keyboard drawn along the bottom";
    const auto search = screen->wait({{"text", "Search..."}}, 5);
    ASSERT_EQ(search.status, 200);
    const boost::json::value frame = search.json().at("frame");
    EXPECT_LE(frame.at(1).to_number<double>() + frame.at(3).to_number<double>(), keyboardTop)
        << "the keyboard covers the field";

    // Letters, a space, digits from the second layout, a deletion.
    for (const char* key : {"q", "x", "space"})
        ASSERT_NO_FATAL_FAILURE(press(*screen, key));
    ASSERT_NO_FATAL_FAILURE(press(*screen, "123"));
    for (const char* key : {"1", "0", "0", "7", "\u232b"})
        ASSERT_NO_FATAL_FAILURE(press(*screen, key));
    ASSERT_EQ(screen->wait({{"text", "qx 100"}}, 30).status, 200)
        << screen->command({{"action", "tree"}}).body;
    picture(*screen, "keyboard-digits.png");
    ASSERT_NO_FATAL_FAILURE(press(*screen, "ABC"));
    ASSERT_TRUE(keyOnScreen(*screen, "q"));

    // Return ends editing: the keyboard goes.
    ASSERT_NO_FATAL_FAILURE(press(*screen, "return"));
    EXPECT_TRUE(program_browser::waitForTree(
        *screen, [](const std::string& tree) { return !keyIn(tree, "q"); }, 30s));
    const auto gone = picture(*screen, "keyboard-down.png");
    ASSERT_TRUE(gone);
    EXPECT_FALSE(trayAt(*gone, {195, 800})) << "the keyboard stays drawn";

    stop(*program, "Application will terminate.");
    stop(*server);
}

// The status bar's signal follows the device's network: with it off, the bars say there is no
// service; on again, full bars.
TEST_F(ProgramKeyboardBrowserTest, TheStatusBarSaysNoServiceWhileTheNetworkIsOff) {
    auto server = startServer();
    auto run = programOnThePortal();
    ASSERT_TRUE(run.page);
    const auto& screen = run.screen;
    const auto shows = [](const char* text) {
        return [text](const std::string& tree) {
            return tree.find(R"("id":"veltra_status_bar_signal","text":")" + std::string(text) +
                             "\"") != std::string::npos;
        };
    };
    EXPECT_TRUE(program_browser::waitForTree(*screen, shows("4 of 4 bars"), 30s));
    ASSERT_EQ(screen->control({{"name", "network"}, {"on", false}}).status, 200);
    EXPECT_TRUE(program_browser::waitForTree(*screen, shows("No service"), 30s));
    picture(*screen, "status-bar-offline.png");
    ASSERT_EQ(screen->control({{"name", "network"}, {"on", true}}).status, 200);
    EXPECT_TRUE(program_browser::waitForTree(*screen, shows("4 of 4 bars"), 30s));
    stop(*run.program, "Application will terminate.");
    stop(*server);
}

}  // namespace
