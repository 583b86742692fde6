// The web application down for maintenance: the portal's page answers 503, and the client covers
// it with its error view; once the server is back, its "Try again" brings the portal.

#include "Tour/Tour.h"

TEST_F(Tour, ThePortalFailsToLoad) {
    ASSERT_EQ(postToSwitch(server(), "/kxweb/portal/scenario", "fail"), 200);
    ASSERT_NO_FATAL_FAILURE(startClient());
    // The road is about the failure: the portal's server answers 503.
    expectOnTheTerminal("service unavailable");

    walk({
        {.name = "portal-unavailable",
         .run =
             [&] {
                 screen().waitFor(viewText("Try again"));
                 // One error view, not one over the other.
                 EXPECT_EQ(screen().views().count("kind", "VKTErrorView"), 1u);
             },
         .shows = {viewKind("VKTErrorView"), viewText(noConnectionText()), viewText("Try again")},
         .aboutAnError = true},
        {.name = "portal-after-try-again",
         .run =
             [&] {
                 setScenario("/kxweb/portal/scenario", "plain");
                 screen().tapText("Try again");
                 waitForLog(portalLoaded);
                 // The error view goes with its button (an error view on the screen fails the
                 // step).
                 screen().waitForGone(viewText("Try again"));
             },
         .shows = {viewKind("WKWebView")},
         .colours = {portalHeader}},
    });
    finish();
}
