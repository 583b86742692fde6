// The portal's "Customers" button opens the native list of a data page, whose search narrows the
// rows and ends by Escape, the bar whole again; a tapped row reaches the page.

#include "Tour/Tour.h"

// Walks one list through steps that each start from the screen the step before left, so their
// order matters: the search has to be over before rows 3 and 2 are used. A fatal failure while the
// client starts ends the test before the walk.
TEST_F(Tour, TheCustomersList) {
    ASSERT_NO_FATAL_FAILURE(startClient());

    walk({
        {.name = "customers-list",
         .run =
             [&] {
                 // The button belongs to the portal's page, so the tap waits for the page to load.
                 waitForLog(portalLoaded);
                 tapPageButton(88);
             },
         .shows = {viewText("qx item 0"), viewText("qx item 2")}},
        {.name = "customers-searched",
         .run =
             [&] {
                 screen().tapText("Search Customers");
                 screen().type("item 1");
                 // This first Escape leaves the search open: "Cancel" stays and the rows stay
                 // narrowed, "item 1" matching "qx item 10" too.
                 screen().key("escape");
             },
         .shows = {viewText("qx item 10"), viewText("Cancel")}},
        {.name = "customers-search-ended",
         .run =
             [&] {
                 // The second Escape ends the search, which brings back rows such as "qx item 0"
                 // that "item 1" had filtered out.
                 screen().key("escape");
                 screen().waitForGone(viewText("Cancel"));
             },
         .shows = {viewText("Close"), viewText("qx item 0"), viewText("qx item 2")}},
        {.name = "customer-swiped",
         .run =
             [&] {
                 // A sideways drag to the left, with no vertical part that could scroll the list,
                 // uncovers the row's "Mail" action.
                 screen().command(
                     {{"action", "swipe"}, {"text", "qx item 3"}, {"dx", -150}, {"dy", 0}});
             },
         .shows = {viewText("qx item 3"), viewText("Mail")}},
        {.name = "customer-back-in-place",
         .run = [&] { screen().tapText("qx item 3"); },
         .shows = {viewText("qx item 3")}},
        {.name = "customer-chosen",
         .run =
             [&] {
                 screen().tapText("qx item 2");
                 waitForLog("Customer chosen: qx item 2");
             },
         .shows = {viewKind("WKWebView")}},
    });
    finish();
}
