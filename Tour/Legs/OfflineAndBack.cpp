// The portal under a native tab bar with the client store: its Home tab shows the page the
// hidden portal opens there; the network switched off shows the offline indicator and the page's
// device line says so; switched on again, the indicator goes. The Cases tab's page offers a
// floating button, whose tap the page hears.

#include "Tour/Tour.h"

TEST_F(Tour, OfflineAndBack) {
    ASSERT_NO_FATAL_FAILURE(useTheTabBar());
    ASSERT_NO_FATAL_FAILURE(startClient());

    walk({
        {.name = "tab-bar-portal",
         .run =
             [&] {
                 waitForLog(portalLoaded);
                 // The hidden portal opened the Home tab's page, which the client store keeps.
                 waitForLog("Home tab: Signed in.");
                 waitForLog("Home tab: iPhone");
                 pageBelowTheStatusBar();
             },
         .shows = {{{"text", "Home"}, {"selected", true}}, viewKind("WKWebView")}},
        {.name = "offline",
         .run =
             [&] {
                 screen().network(false);
                 screen().waitFor(viewId("vka_offline_indicator"));
                 waitForLog("), offline.");
                 pageBelowTheStatusBar();
             },
         .shows = {viewId("vka_offline_indicator"), viewText("Offline"), viewKind("WKWebView")}},
        {.name = "online-again",
         .run =
             [&] {
                 screen().network(true);
                 screen().waitForGone(viewId("vka_offline_indicator"));
                 // The indicator gone, the page keeps its top.
                 pageBelowTheStatusBar();
             },
         .shows = {{{"text", "Home"}, {"selected", true}}, viewKind("WKWebView")}},
        {.name = "cases-tab-with-its-button",
         .run =
             [&] {
                 screen().tapText("Cases");
                 screen().waitFor(viewId("vka_fab_view"));
                 // The device's clock moves on past the button's appearance.
                 screen().sleep(1);
             },
         .shows = {{{"text", "Cases"}, {"selected", true}}, viewId("vka_fab_view")}},
        {.name = "button-tapped",
         .run =
             [&] {
                 screen().tap(viewId("vka_fab_view"));
                 waitForLog(R"(Cases tab: the button asks for {"qxCreate":"QX-Order"})");
             },
         .shows = {{{"text", "Cases"}, {"selected", true}}, viewId("vka_fab_view")}},
    });
    finish();
}
