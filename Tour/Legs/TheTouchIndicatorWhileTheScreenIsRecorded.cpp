// A screen recording under way: the client draws a circle under the finger on the screen, in a
// window above everything, so that viewers of the recording can follow the touches; the lifted
// finger's circle fades, and with the recording stopped a touch draws none.

#include "Tour/Tour.h"

TEST_F(Tour, TheTouchIndicatorWhileTheScreenIsRecorded) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    const auto touch = [&](const char* phase) {
        screen().command({{"action", "touch"}, {"phase", phase}, {"x", 195}, {"y", 600}});
    };
    const auto circle = [&] { return screen().views().first("kind", "FingerTipView"); };

    walk({
        {.name = "recording-portal",
         .run =
             [&] {
                 waitForLog(portalLoaded);
                 screen().control({{"name", "captured"}, {"on", true}});
             },
         .shows = {viewKind("WKWebView")},
         .colours = {portalHeader}},
        {.name = "finger-circle",
         .run =
             [&] {
                 touch("began");
                 const auto shown = circle();
                 require(shown.has_value(), "no circle under the finger");
                 // 50 points round the finger.
                 EXPECT_EQ(*shown, CGRect::make(170, 575, 50, 50));
             },
         .shows = {viewKind("FingerTipView")}},
        {.name = "finger-lifted",
         .run =
             [&] {
                 touch("ended");
                 // The circle fades on the device's clock.
                 waitUntil(
                     "the lifted finger's circle gone", [&] { return !circle(); },
                     std::chrono::seconds(30), [&] { screen().sleep(1); });
             },
         .shows = {viewKind("WKWebView")}},
        {.name = "recording-stopped",
         .run =
             [&] {
                 screen().control({{"name", "captured"}, {"on", false}});
                 touch("began");
                 EXPECT_FALSE(circle()) << "a circle without a recording";
                 touch("ended");
             },
         .shows = {viewKind("WKWebView")},
         .colours = {portalHeader}},
    });
    finish();
}
