// The UI, browser, contacts and calendar page plug-ins, reached by real pages in web views that
// the launched application's plug-ins set up and a screen shows.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "LoopbackServer/LocalServer.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/SafariServices/SFSafariViewController.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIScrollView.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/NetworkStatusWebViewPlugin.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/UIWebViewPlugin.h"
#include "VeltraMobileSDK/Tests/DevicePlugins/DevicePluginsTestSupport.h"

namespace {

class UIPluginsBrowserTest : public ShownPagePluginBrowserTest {
  protected:
    static std::vector<std::string> titles(const UIAlertController& alert) {
        std::vector<std::string> result;
        for (const auto& action : alert.actions())
            result.push_back(action->title().value_or("<none>"));
        return result;
    }
};

TEST_F(UIPluginsBrowserTest, AlertsAndActionSheetsResolveWithTheChosenItem) {
    auto& view = shown();
    struct Case {
        std::string call;
        std::optional<std::string> title;
        std::optional<std::string> message;
        std::vector<std::string> buttons;
        std::string tap;
        std::string outcome;
    };
    const std::vector<Case> cases{
        {"window.vkt.ui.showAlert('Delete', 'Delete Q-1?', [{title: 'Yes', userInfo: {qxCase: 1}},"
         " {title: 'No'}])",
         "Delete",
         "Delete Q-1?",
         {"Yes", "No"},
         "Yes",
         R"(ok:{"qxCase":1})"},
        {"window.vkt.ui.showAlert('Delete', 'Delete Q-1?', [{title: 'Yes'}, {title: 'No'}])",
         "Delete",
         "Delete Q-1?",
         {"Yes", "No"},
         "No",
         "ok:null"},
        {"window.vkt.ui.showAlert(5, 'Saved', [])", std::nullopt, "Saved", {"OK"}, "OK", "ok:null"},
        {"window.vkt.ui.showAlert('Saved', undefined, [{title: 'A'}, 'B'])",
         "Saved",
         std::nullopt,
         {"OK"},
         "OK",
         "ok:null"},
        {"window.vkt.ui.showAlert('Saved', 'x', [{userInfo: 'qy'}])",
         "Saved",
         "x",
         {""},
         "",
         R"(ok:"qy")"},
        {"window.vkt.ui.showActionSheet([])",
         std::nullopt,
         std::nullopt,
         {"Cancel"},
         "Cancel",
         "CancelledError:The operation was cancelled."},
        {"window.vkt.ui.showActionSheet([{title: 'Open', userInfo: [1, 'qz']}])",
         std::nullopt,
         std::nullopt,
         {"Open", "Cancel"},
         "Open",
         R"(ok:[1,"qz"])"},
        {"window.vkt.ui.showActionSheet(7)",
         std::nullopt,
         std::nullopt,
         {"Cancel"},
         "Cancel",
         "CancelledError:The operation was cancelled."},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.call);
        start(view, entry.call);
        auto alert = presented<UIAlertController>();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), entry.title);
        EXPECT_EQ(alert->message(), entry.message);
        EXPECT_EQ(titles(*alert), entry.buttons);
        EXPECT_EQ(text(view, "window.__outcome"), "undefined");
        ASSERT_TRUE(alert->tapAction(entry.tap));
        EXPECT_EQ(outcome(view), entry.outcome);
        ASSERT_TRUE(pumpMainQueueUntil([&] { return !screen->presentedViewController(); }));
    }
}

TEST_F(UIPluginsBrowserTest, AnActionSheetPointsFromTheMiddleOfTheScreen) {
    auto& view = shown();
    start(view, "window.vkt.ui.showActionSheet([{title: 'Open'}])");
    auto sheet = presented<UIAlertController>();
    ASSERT_TRUE(sheet && sheet->popoverPresentationController());
    EXPECT_EQ(sheet->popoverPresentationController()->sourceView(), screen->view());
    const CGRect anchor = sheet->popoverPresentationController()->sourceRect();
    EXPECT_EQ(anchor.origin.x, 512);
    EXPECT_EQ(anchor.origin.y, 384);
    EXPECT_EQ(anchor.size.width, 0);
    ASSERT_TRUE(sheet->tapAction("Cancel"));
    EXPECT_EQ(outcome(view), "CancelledError:The operation was cancelled.");
}

TEST_F(UIPluginsBrowserTest, AnAlertWithoutAScreenIsRejected) {
    auto& view = open();
    EXPECT_EQ(settle(view, "window.vkt.ui.showAlert('T', 'M', [{title: 'Yes'}])"),
              "Error:Parent view controller is nil.");
    EXPECT_EQ(settle(view, "window.vkt.ui.showActionSheet([])"),
              "Error:Parent view controller is nil.");

    // The page reads the rejection in the user's language.
    const auto folder = home().root() / "Texts.bundle";
    std::filesystem::create_directories(folder / "en.lproj");
    std::ofstream(folder / "en.lproj" / "Localizable.strings")
        << "\"Parent view controller is nil.\" = \"Qx: no screen.\";\n";
    VKTSetLocalizationBundle(Bundle::make(folder));
    const auto translated = settle(view, "window.vkt.ui.showActionSheet([])");
    VKTSetLocalizationBundle(nullptr);
    EXPECT_EQ(translated, "Error:Qx: no screen.");
}

TEST_F(UIPluginsBrowserTest, RefreshReloadsAPageThatDoesNotListenAndTellsOneThatDoes) {
    auto& view = shown();
    auto control = std::make_shared<UIRefreshControl>();
    view.scrollView()->setRefreshControl(control);
    auto plugin = view.plugin<UIWebViewPlugin>();
    ASSERT_TRUE(plugin);

    runInPage(view, "window.vkt.ui.beginRefreshing()");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return control->isRefreshing(); }));
    const int served = pages->served;
    plugin->dispatchRefreshEvent(*control);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return pages->served > served; }));
    ASSERT_TRUE(waitForScript(view, "document.readyState === 'complete'"));

    runInPage(view,
              "window.refreshes = 0; window.vkt.ui.addEventListener('refresh', () => {"
              " ++window.refreshes; window.vkt.ui.endRefreshing(); });");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return plugin->eventListenerCount("refresh") == 1; }));
    control->beginRefreshing();
    plugin->dispatchRefreshEvent(*control);
    ASSERT_TRUE(waitForScript(view, "window.refreshes === 1"));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !control->isRefreshing(); }));
    EXPECT_EQ(pages->served, served + 1);
}

TEST_F(UIPluginsBrowserTest, AnUndefinedNetworkStatusReachesThePageAsOffline) {
    auto& view = open();
    runInPage(view,
              "window.heard = [];"
              "window.vkt.networkStatus.addEventListener('offline', () => window.heard.push(1));");
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        return view.plugin<NetworkStatusWebViewPlugin>()->eventListenerCount("offline") == 1;
    }));
    view.plugin<NetworkStatusWebViewPlugin>()->networkStatusChanged(
        VKTNetworkStatusChangeEvent::undefined);
    ASSERT_TRUE(waitForScript(view, "window.heard.length === 1"));
    EXPECT_EQ(text(view, "window.vkt.networkStatus.onLine"), "false");
}

TEST_F(UIPluginsBrowserTest, TheBrowserShowsOnePageAtATimeAndResolvesWhenClosed) {
    LocalServer server;
    server.on("GET", "/qx/first.html", LocalServer::reply(200, "<p>first</p>", "text/html"));
    server.on("GET", "/qx/second.html", LocalServer::reply(200, "<p>second</p>", "text/html"));
    auto& view = shown();

    runInPage(view, "window.firstDone = false; window.vkt.plugins.browser.load('" +
                        server.url("/qx/first.html") + "').then(() => window.firstDone = true);");
    auto first = presented<SFSafariViewController>();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->url().absoluteString(), server.url("/qx/first.html"));
    ASSERT_TRUE(waitForScript(*first->webView(), "document.body.innerText === 'first'"));

    // Not a web address: the browser already shown stays.
    EXPECT_EQ(settle(view, "window.vkt.plugins.browser.load('javascript:alert(1)')"),
              "Error:The URL is invalid");
    EXPECT_EQ(settle(view, "window.vkt.plugins.browser.load('no address')"),
              "Error:The URL is invalid");
    EXPECT_EQ(screen->presentedViewController(), first);

    start(view, "window.vkt.plugins.browser.load('" + server.url("/qx/second.html") + "')");
    ASSERT_TRUE(waitForScript(view, "window.firstDone === true"));
    auto second = presented<SFSafariViewController>();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(text(view, "window.__outcome"), "undefined");
    ASSERT_TRUE(second->tapDone());
    EXPECT_EQ(outcome(view), "ok:null");
    EXPECT_FALSE(screen->presentedViewController());
}

TEST_F(UIPluginsBrowserTest, ContactsAndCalendarRejectEveryCall) {
    auto& view = open();
    for (const std::string call :
         {"contacts.fetch({}, 1)", "contacts.add()", "contacts.update(null)", "contacts.delete(1)",
          "calendar.fetchCalendars()", "calendar.addCalendar({})", "calendar.updateCalendar(1)",
          "calendar.deleteCalendar()", "calendar.fetchEvents(1, 2, 3)", "calendar.addEvents([])",
          "calendar.updateEvents(1, 2)", "calendar.deleteEvents()"}) {
        EXPECT_EQ(settle(view, "window.vkt.plugins." + call), "Error:Not implemented!") << call;
    }
}

}  // namespace
