// The portal's device page: what the device plug-ins tell the page, a photo taken with the
// camera from its documents menu, which reaches the server, a reminder the page schedules as a
// local notification, whose banner a tap answers and whose answer the page hears, the help page
// in the in-app browser, and the device's activities of the day.

#include "Tour/Tour.h"

TEST_F(Tour, TheDevicePage) {
    ASSERT_NO_FATAL_FAILURE(startClient());

    walk({
        {.name = "portal-signed-in-anonymously",
         .run = [&] { waitForLog(portalLoaded); },
         .shows = {viewKind("WKWebView")},
         .colours = {portalHeader}},
        {.name = "documents-menu",
         .run = [&] { pressTheDocumentButton(screen().driver(), client()); },
         .shows = {viewText("Take Photo or Video")}},
        {.name = "camera",
         .run = [&] { screen().tapText("Take Photo or Video"); },
         .shows = {viewText("Camera"), viewId("Take Photo")}},
        {.name = "photo-sent",
         .run =
             [&] {
                 screen().tap(viewId("Take Photo"));
                 waitForServer("Demo portal: Received IMG_");
                 screen().waitForGone(viewId("Take Photo"));
             },
         .shows = {viewKind("WKWebView")},
         .colours = {reminderButton}},
        {.name = "reminder-set",
         .run =
             [&] {
                 screen().tapPatch(reminderButton);
                 // Not before its time.
                 screen().waitForGone(viewId("veltra_notification_banner"));
             },
         .shows = {viewKind("WKWebView")},
         .colours = {reminderButton}},
        {.name = "notification-banner",
         .run = [&] { screen().sleep(6); },
         .shows = {viewId("veltra_notification_banner"), viewText("Order QX-1001"),
                   viewText("Time to look at the order again.")}},
        {.name = "reminder-answered",
         .run =
             [&] {
                 screen().tap(viewId("veltra_notification_banner"));
                 waitForServer(
                     "Demo portal: The device page reports reminder: qx-reminder-QX-1001");
             },
         .shows = {viewKind("WKWebView")},
         .colours = {reminderButton}},
        {.name = "global-search",
         .run =
             [&] {
                 // The search button sits above the page's three bottom buttons.
                 tapPageButton(232);
                 screen().waitFor(viewText("Search..."));
                 screen().tapText("Search...");
                 screen().type("QX-100");
             },
         .shows = {viewText("Order QX-1001"), viewText("Order QX-1002")}},
        {.name = "search-choice-heard",
         .run =
             [&] {
                 screen().tapText("Order QX-1002");
                 waitForServer("Demo portal: The device page reports chosen: QX-1002");
                 screen().waitForGone(viewText("Order QX-1002"));
             },
         .shows = {viewKind("WKWebView")},
         .colours = {helpButton}},
        {.name = "help-in-the-browser",
         .run = [&] { screen().tapPatch(helpButton); },
         .shows = {viewId("veltra_browser_done")},
         .colours = {helpHeader}},
        {.name = "browser-closed",
         .run =
             [&] {
                 screen().tapText("Done");
                 waitForServer("Demo portal: The device page reports browser: closed");
                 screen().waitForGone(viewText("Done"));
             },
         .shows = {viewKind("WKWebView")},
         .colours = {activityButton}},
        {.name = "activities",
         .run =
             [&] {
                 screen().tapPatch(activityButton);
                 // The day's history, oldest first, from the device's scenario.
                 waitForServer("Demo portal: The device page reports activity: automotive-50");
                 waitForServer("Demo portal: The device page reports activity: walking-75");
             },
         .shows = {viewKind("WKWebView")},
         .colours = {activityButton}},
    });
    finish();
}
