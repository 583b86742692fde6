// The portal under a native tab bar with the client store: its Home tab shows the page the
// hidden portal opens there; the network switched off shows the offline indicator and the page's
// device line says so; switched on again, the indicator goes. The Cases tab's page offers a
// floating button, whose tap the page hears, and an export that the screen says arrived and
// that opens from there.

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
        // The page's export arrives in the downloads, which the screen says, and opens there.
        {.name = "cases-exported",
         .run =
             [&] {
                 screen().tapPatch(exportButton);
                 waitForLog("Downloaded ");
                 screen().waitFor(viewText("Downloaded qx-open-cases.csv"));
                 // The toast slides in on the device's clock.
                 screen().sleep(1);
             },
         .shows = {viewText("Downloaded qx-open-cases.csv"), viewText("Open"), viewText("Share")}},
        {.name = "export-opened",
         .run =
             [&] {
                 screen().tapText("Open");
                 screen().waitFor(viewText("Done"));
                 // The file's text, once its page has drawn.
                 const auto page = screen().views().last("kind", "WKWebView");
                 require(page && waitForPicture(screen().driver(),
                                                [&](const std::string& png) {
                                                    return showsTextBelow(png, page->origin.y);
                                                }),
                         "the preview shows no text");
             },
         .shows = {viewText("Done"), viewKind("WKWebView")}},
        {.name = "export-closed",
         .run =
             [&] {
                 screen().key("escape");
                 screen().waitForGone(viewText("Done"));
             },
         .shows = {{{"text", "Cases"}, {"selected", true}}, viewId("vka_fab_view")}},
    });
    finish();
}
