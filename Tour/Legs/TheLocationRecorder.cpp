// The device page's location recorder: started, it records where the device stands; stopped,
// it leaves its positions in the client store's queue, which the page shows.

#include "Tour/Tour.h"

TEST_F(Tour, TheLocationRecorder) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    const std::string recorded = "Demo portal: The device page reports recorded: ";

    walk({
        {.name = "device-page",
         .run =
             [&] {
                 waitForLog(portalLoaded);
                 // The device link is the bottom button.
                 tapPageButton(16);
             },
         .shows = {viewKind("WKWebView")},
         .colours = {recordButton}},
        {.name = "recording",
         .run =
             [&] {
                 screen().tapPatch(recordButton);
                 waitForServer("Demo portal: The device page reports recorder: RECORDING");
                 // The device's clock moves on past a few of the recorder's time filters.
                 screen().sleep(3);
             },
         .shows = {viewKind("WKWebView")},
         .colours = {recordButton}},
        {.name = "recorded",
         .run =
             [&] {
                 screen().tapPatch(recordButton);
                 waitForServer("Demo portal: The device page reports recorder: STOPPED");
                 waitForServer(recorded);
                 const auto said = lineStarting(server().output(), recorded);
                 // Where the device scenario has the device stand.
                 EXPECT_NE(said.find("the last 52.3676, 4.9041"), std::string::npos) << said;
             },
         .shows = {viewKind("WKWebView")},
         .colours = {recordButton}},
    });
    finish();
}
