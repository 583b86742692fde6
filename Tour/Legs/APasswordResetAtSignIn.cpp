// A sign-in that the server ends by asking for a new password first: the client opens the
// server's change-password page in a sheet of its own; once the new password is set, the login
// screen says so, and the next sign-in, which asks for the password again (the sign-in that
// ended without a session left nothing of the provider's behind), reaches the portal.

#include "Tour/Tour.h"

TEST_F(Tour, APasswordResetAtSignIn) {
    useOAuth();
    ASSERT_EQ(postToSwitch(server(), "/kxweb/oauth/scenario", "reset-password"), 200);
    ASSERT_NO_FATAL_FAILURE(startClient());

    walk({
        {.name = "reset-sign-in-typed",
         .run =
             [&] {
                 screen().waitFor(viewText("Get started"));
                 screen().tapText("Get started");
                 screen().waitFor(viewText("Sign in"));
                 typeTheSignIn();
             },
         .shows = {viewText("Sign in"), viewId("veltra_web_authentication_page")}},
        // The sign-in's sheet goes; the change-password page comes in one of its own.
        {.name = "change-password-page",
         .run = [&] { screen().key("return"); },
         .shows = {viewText("Change password"), viewId("veltra_web_authentication_page")}},
        {.name = "password-changed",
         .run =
             [&] {
                 screen().tap(viewId("veltra_web_authentication_page"));
                 screen().key("tab");
                 screen().type("qx-new-password");
                 screen().key("return");
                 waitForServer("Demo OAuth: password-change");
                 screen().waitForGone(viewId("veltra_web_authentication_sheet"));
             },
         .shows = {viewText("Your password has been changed successfully"),
                   viewText("Log in again")}},
        {.name = "password-asked-again",
         .run =
             [&] {
                 screen().tapText("Log in again");
                 screen().waitFor(viewText("Sign in"));
                 typeTheSignIn();
             },
         .shows = {viewText("Sign in"), viewId("veltra_web_authentication_page")}},
        {.name = "signed-in-after-the-reset",
         .run =
             [&] {
                 screen().key("return");
                 waitForLog(portalLoaded);
             },
         .shows = {viewKind("WKWebView")},
         .colours = {portalHeader}},
    });
    finish();
}
