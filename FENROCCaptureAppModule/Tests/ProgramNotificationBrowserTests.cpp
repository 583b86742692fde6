// Pushes that reach the program while it is in the background.
// Each test starts the real `veltra` and demo server processes (ProgramBrowserFixture.h).

#include <gtest/gtest.h>
#include <boost/json.hpp>

#include <cstdint>
#include <vector>

#include "FENROCCaptureAppModule/Tests/ProgramBrowserFixture.h"
#include "TestSupport/TestPictures.h"

namespace program_browser {
namespace {

// A push whose category offers actions, arriving while the program is in the background: its
// banner shows a button for each action that needs no typing, and the tapped one sends the
// request the push carries for it to the server.
TEST_F(ProgramBrowserTest, ATappedActionOfAPushsBannerSendsItsRequestToTheServer) {
    auto server = startServer();
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));
    const auto origin = originOf(*server);
    ASSERT_FALSE(origin.empty()) << server->output();

    auto program = startProgram();
    const auto screen = screenOf(*program);
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->wait({{"text", "Create"}}).status, 200) << program->output();
    ASSERT_EQ(screen->control({{"name", "background"}}).status, 200);
    const auto decision = [&](const char* value) {
        return boost::json::object{{"url", origin + "/kxweb/KXAuth/decisions"},
                                   {"method", "post"},
                                   {"params", {{"qxDecision", value}}}};
    };
    const boost::json::object payload{
        {"aps",
         {{"alert", {{"title", "Order QX-1001"}, {"body", "Approve the order?"}}},
          {"category", "qyApproval"},
          {"actions", {{"approve", decision("approve")}, {"reject", decision("reject")}}}}}};
    const auto pushed = screen->control({{"name", "push"}, {"payload", payload}});
    ASSERT_EQ(pushed.status, 200) << pushed.body;
    ASSERT_EQ(screen->wait({{"id", "veltra_notification_banner"}}).status, 200)
        << program->output();
    for (const char* title : {"Approve", "Reject"})
        EXPECT_EQ(screen->wait({{"text", title}}).status, 200) << title;
    const auto shot = screen->command({{"action", "shot"}});
    ASSERT_EQ(shot.status, 200);
    TestPictures::write("notification-actions.png",
                        std::vector<std::uint8_t>(shot.body.begin(), shot.body.end()));

    ASSERT_EQ(screen->tap({{"id", "veltra_notification_action_reject"}}).status, 200);
    ASSERT_TRUE(server->waitForOutput("Demo portal: A notification's action sent qxDecision=reject",
                                      startLimit))
        << program->output();
    EXPECT_TRUE(program->waitForOutput(" with reject", startLimit));
    EXPECT_EQ(gone(*screen, {{"id", "veltra_notification_banner"}}), 200);
    // Back in the foreground, as the tap brought it.
    EXPECT_EQ(screen->wait({{"text", "Create"}}).status, 200);
    stop(*program, "Application will terminate.");
    stop(*server);
    EXPECT_EQ(server->occurrences("Demo portal: A notification's action sent "), 1u);
}

}  // namespace
}  // namespace program_browser
