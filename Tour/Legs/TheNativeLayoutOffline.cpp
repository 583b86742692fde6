// The native layout in offline mode: the engine answers the channel and its pages from the client
// store that the first synchronisation filled (Home's list among them, whose rows come from the
// server); with the network switched off, its tabs and the Create sheet still answer. A case the
// engine must create on the server is refused offline and the screen says so; nothing waits to go
// later. The Work tab lists the orders of a data view the store holds, and a row opens its case
// from the store. With the network back a case is created.

#include "Tour/Tour.h"

TEST_F(Tour, TheNativeLayoutOffline) {
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout, offlineMode}));
    ASSERT_NO_FATAL_FAILURE(startClient());

    walk({
        {.name = "offline-native-home",
         .run = [] {},
         .shows = {{{"text", "Home"}, {"selected", true}}, viewText("Claim nine")}},
        {.name = "offline-create-sheet",
         .run =
             [&] {
                 screen().network(false);
                 screen().tapText("Create");
             },
         .shows = {viewText("Order")}},
        {.name = "offline-create-refused",
         .run =
             [&] {
                 screen().tapText("Order");
                 screen().waitFor(viewText(noConnectionText()));
                 // The device's clock moves on past the toast's slide.
                 screen().sleep(1);
             },
         .shows = {viewText(noConnectionText())},
         .aboutAnError = true},
        // The Work tab lists the orders of a data view the store keeps.
        {.name = "offline-stored-orders",
         .run =
             [&] {
                 // The refusal's toast goes on the device's clock.
                 waitUntil(
                     "the refusal's toast gone",
                     [&] { return !screen().views().shows(viewText(noConnectionText())); },
                     std::chrono::seconds(30), [&] { screen().sleep(1); });
                 screen().tapText("Work");
             },
         .shows = {{{"text", "Work"}, {"selected", true}}, viewText("Order O-1")}},
        {.name = "offline-stored-case",
         .run = [&] { screen().tapText("Order O-1"); },
         .shows = {viewText("Enter details"), viewText("Ada")}},
        // The assignment's form from the store's screen flow.
        {.name = "offline-stored-assignment",
         .run = [&] { screen().tapText("Go"); },
         .shows = {{{"id", "vka_drawer_title_label"}, {"text", "Enter details"}},
                   viewText("Next")}},
        {.name = "online-case-created",
         .run =
             [&] {
                 screen().tap(viewId("vka_drawer_close_button"));
                 screen().waitFor(viewText("Unsaved changes"));
                 screen().tapText("Discard");
                 screen().waitForGone(viewId("vka_drawer_title_label"));
                 screen().network(true);
                 screen().sleep(6);
                 screen().tapText("Create");
                 screen().waitFor(viewText("Order"));
                 screen().tapText("Order");
             },
         .shows = {viewId("vka_form_scrollview"), viewId("vka_drawer_title_label")}},
    });
    finish();
}
