// Every control a screen shows stands out from what lies under it, as a person must see it to
// tap it: the login screens of the native layout, the first one and the one after a log-off.
// Each test starts the real `veltra` and demo server processes (ProgramBrowserFixture.h).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FENROCCaptureAppModule/Tests/ProgramBrowserFixture.h"
#include "TestSupport/ScreenContrast.h"

namespace program_browser {
namespace {

// The controls that do not stand out once the screen shows `text`, in a picture and a tree
// taken together; a screen still settling (an alert going) has a few moments to.
std::vector<std::string> faintOnceShown(const ScreenDriver& screen, const std::string& text) {
    EXPECT_EQ(screen.wait({{"text", text}}, 30).status, 200) << text;
    std::vector<std::string> faint;
    (void)waitUntil(
        [&] {
            const auto picture = screen.command({{"action", "shot"}}).body;
            faint = faintControls(screen.command({{"action", "tree"}}).body, picture);
            return faint.empty();
        },
        std::chrono::seconds(5), [&] { return "the controls stand out on \"" + text + "\""; });
    return faint;
}

TEST_F(ProgramBrowserTest, TheNativeLayoutsLoginButtonStandsOutFromItsScreen) {
    struct Case {
        const char* name;
        bool oauth;
        // What the login screen's button says.
        const char* button;
    };
    for (const auto& [name, oauth, button] :
         {Case{"the first start, with OAuth", true, "Get started"},
          Case{"after a log-off", false, "Log in again"}}) {
        SCOPED_TRACE(name);
        auto server = startServer();
        ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));
        if (oauth)
            useOAuth();
        auto program = startProgram({"--clear-app-data"});
        const auto screen = screenOf(*program);
        ASSERT_TRUE(screen);
        if (!oauth) {
            ASSERT_EQ(screen->wait({{"text", "Claim nine"}}, 30).status, 200) << program->output();
            ASSERT_EQ(screen->tapText("Log off").status, 200);
            ASSERT_EQ(screen->wait({{"text", "Are you sure you want to log off?"}}).status, 200);
            ASSERT_EQ(screen->tapText("Log off").status, 200);
        }
        EXPECT_EQ(faintOnceShown(*screen, button), std::vector<std::string>{})
            << screen->command({{"action", "tree"}}).body;
        stop(*program, "Application will terminate.");
        stop(*server);
    }
}

}  // namespace
}  // namespace program_browser
