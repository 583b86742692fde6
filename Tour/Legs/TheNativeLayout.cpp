// The UI engine's native layout of the demo application: Home's list of cases, its tabs, the More
// menu, the log-off question, and a case created from the Create tab whose form opens in the
// drawer.

#include "Tour/Tour.h"

TEST_F(Tour, TheNativeLayout) {
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));
    ASSERT_NO_FATAL_FAILURE(startClient());

    walk({
        // Home is the engine's list of cases.
        {.name = "native-home",
         .run = [] {},
         .shows = {{{"text", "Home"}, {"selected", true}},
                   viewText("Claim nine"),
                   viewText("Roof repair")}},
        // A row opens its case over the list.
        {.name = "native-case",
         .run = [&] { screen().tapText("Claim nine"); },
         .shows = {viewText("Claim nine"), viewText("Summary")}},
        {.name = "native-work-tab",
         .run = [&] { screen().tapText("Work"); },
         .shows = {{{"text", "Work"}, {"selected", true}}}},
        {.name = "native-more-menu",
         .run = [&] { screen().tapText("More"); },
         .shows = {viewText("Reports"), viewText("Team"), viewText("Settings"),
                   viewText("Search")}},
        {.name = "native-team-tab",
         .run =
             [&] {
                 screen().tapText("Team");
                 screen().waitForGone(viewText("Reports"));
             },
         // The demo's team, a native list.
         .shows = {{{"text", "More"}, {"selected", true}},
                   viewText("Grace Hopper"),
                   viewText("Alan Turing")}},
        {.name = "log-off-question",
         .run = [&] { screen().tapText("Log off"); },
         .shows = {viewText("Are you sure you want to log off?"), viewText("Cancel")}},
        {.name = "create-sheet",
         .run =
             [&] {
                 screen().tapText("Cancel");
                 screen().waitForGone(viewText("Are you sure you want to log off?"));
                 screen().tapText("Create");
             },
         .shows = {viewText("Order")}},
        {.name = "form-in-drawer",
         .run = [&] { screen().tapText("Order"); },
         .shows = {viewText("New Order (O-1001) - Review"), viewText("Ada Lovelace")}},
        {.name = "form-typed",
         .run =
             [&] {
                 screen().tapText("Ada Lovelace");
                 screen().type(" King");
                 screen().key("return");
             },
         .shows = {viewText("Ada Lovelace King")}},
    });
    finish();
}
