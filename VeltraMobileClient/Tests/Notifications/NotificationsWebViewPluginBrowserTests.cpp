/*
 * Drives the notifications page plug-in from JavaScript in a web view and checks what comes back
 * to the page and what reaches the notification centre. The fixture serves one page from memory
 * under the server's address; open() loads it in a new view, and settle() runs a promise-returning
 * call and turns its outcome into text. Two tests cover scheduling and its rejections. The third
 * launches the application plug-in as well, because responses to notifications travel from the
 * centre through its delegate to the pages.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "NotificationsTestSupport.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/URLLoading/URLResponse.h"
#include "TestSupport/WebViewDriver.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/JavaScriptHandler.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/NotificationsApplicationPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/NotificationsWebViewPlugin.h"
#include "VeltraMobileSDK/Sources/Core/ProcessStateForTesting.h"
#include "VeltraMobileSDK/Sources/Core/VKTApplicationPluginManager.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebResourceHandler.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebResourceTask.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewConfiguration.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"
#include "VeltraMobileSDK/Tests/Core/LaunchedPluginManager.h"
#include "VeltraMobileSDK/Tests/WebView/InMemoryPages.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* server = "https://server.example";
const std::string pageURL = std::string(server) + "/app/index.html";

// The application's plug-ins as the program loads them, from a bundle that lists the
// notifications plug-in: a shared manager made anew, whatever an earlier test of the process made.
std::shared_ptr<NotificationsApplicationPlugin> launchedPlugin() {
    // The reset must come before the launch, or the plug-in could come from a manager that an
    // earlier test left behind.
    resetSharedApplicationPluginManagerForTesting();
    auto plugin =
        launchedPluginManager("NotificationsBrowserTest", "NotificationsApplicationPlugin")
            ->plugin<NotificationsApplicationPlugin>();
    // The fixture has just reset the centre, so the delegate is set here, before a test answers a
    // notification.
    UNUserNotificationCenter::current()->setDelegate(plugin);
    return plugin;
}

class NotificationsWebViewPluginBrowserTest : public NotificationsTest {
  protected:
    NotificationsWebViewPluginBrowserTest() {
        // The page's address lies under this server URL, and both the URL and the resource handler
        // belong to shared objects, so the destructor takes them back.
        VKTVeltra::shared()->setServerURL(URL::make(server));
        VKTWebViewProxy::shared()->addResourceHandler(page);
    }
    ~NotificationsWebViewPluginBrowserTest() override {
        VKTWebViewProxy::shared()->removeResourceHandler(page);
        VKTVeltra::shared()->setServerURL(std::nullopt);
    }

    struct LoadedView {
        std::shared_ptr<VKTWebView> view;
        std::shared_ptr<NavigationLog> log = std::make_shared<NavigationLog>();
    };
    LoadedView& open() {
        // The returned reference lasts until the next open(), which may move the vector's
        // elements. Tests therefore bind the web view itself, which stays in place because the
        // shared pointer owns it.
        auto& loaded = views.emplace_back();
        loaded.view = VKTWebView::make(CGRectZero, VKTWebViewConfiguration::make(),
                                       {VKTWebViewPluginClass::of<NotificationsWebViewPlugin>()});
        // The log is attached before the load starts, since loadAndWait() follows the navigation
        // through it.
        loaded.view->setNavigationDelegate(loaded.log);
        EXPECT_TRUE(loadAndWait(*loaded.view, URLRequest(URL::make(pageURL)), *loaded.log));
        return loaded;
    }
    std::string text(VKTWebView& view, const std::string& script) {
        // String() turns numbers into text too, so a length of 2 is compared as "2". A script that
        // yields no value reads as "<error>".
        return evaluateText(view, "String(" + script + ")").value_or("<error>");
    }
    // Runs a promise-returning expression and answers "ok:<JSON>" or "error:<message>".
    std::string settle(VKTWebView& view, const std::string& call) {
        // The outcome is cleared first, so that the wait below cannot take the result of an
        // earlier call for this one. Since a value goes through JSON.stringify, the string qx-1
        // reads as ok:"qx-1" with its quotes, and null reads as ok:null.
        runInPage(view, "window.outcome = undefined; " + call +
                            ".then(v => window.outcome = 'ok:' + JSON.stringify(v),"
                            " e => window.outcome = 'error:' + e.message)");
        if (!waitForScript(view, "window.outcome !== undefined"))
            return "<unsettled>";
        return text(view, "window.outcome");
    }
    // Delivers a push and answers it as the user would, before or while pages listen.
    void respondToPush(const std::string& json, std::string action) {
        // Completion is counted from before the response is sent, so a response completed at once
        // is noticed as well as one completed later on the main queue.
        const auto before = center->completedResponseCount();
        center->respond(center->deliverPushPayload(payload(json)), std::move(action));
        ASSERT_TRUE(pumpMainQueueUntil([&] { return center->completedResponseCount() > before; }));
    }

    std::shared_ptr<InMemoryPages> page =
        std::make_shared<InMemoryPages>(pageURL, "<html><body>portal</body></html>");
    // Members are destroyed before the base class destructor runs, so the fixture lets go of its
    // views before NotificationsTest unregisters their page plug-in class.
    std::vector<LoadedView> views;
};

TEST_F(NotificationsWebViewPluginBrowserTest, ScheduleListAndUnscheduleFromThePage) {
    auto& view = *open().view;
    EXPECT_EQ(settle(view, "window.vkt.plugins.notifications.getScheduled()"), "ok:[]");
    EXPECT_EQ(settle(view,
                     "window.vkt.plugins.notifications.schedule({identifier: 'qx-1',"
                     " title: 'Due', body: 'Case Q-1 is due', badge: 2, category: 'qyReply',"
                     " userInfo: {qxCase: 'Q-1'},"
                     " trigger: {type: 'timeInterval', interval: 120, repeat: true}})"),
              "ok:\"qx-1\"");
    EXPECT_EQ(settle(view,
                     "window.vkt.plugins.notifications.schedule({identifier: 'qx-2',"
                     " trigger: {type: 'calendar', hour: 9, minute: 30}})"),
              "ok:\"qx-2\"");
    EXPECT_EQ(center->lastAuthorizationOptions()->rawValue(), 7u);
    // One request for authorization per schedule() call: two were made, and the getScheduled()
    // call before them added none.
    EXPECT_EQ(center->authorizationRequestCount(), 2u);

    const auto listed = settle(view, "window.vkt.plugins.notifications.getScheduled()");
    ASSERT_TRUE(listed.starts_with("ok:")) << listed;
    // Both sides are parsed, so spacing and the order of an object's members do not matter, while
    // the order of the two requests does. Fields that qx-2 left out come back as empty text, 0 or
    // an empty object, its missing date parts as null and its repeat as false.
    EXPECT_EQ(boost::json::parse(listed.substr(3)),
              boost::json::parse(
                  R"([{"identifier":"qx-1","title":"Due","subtitle":"","body":"Case Q-1 is due",)"
                  R"("badge":2,"category":"qyReply","userInfo":{"qxCase":"Q-1"},)"
                  R"("trigger":{"type":"timeInterval","interval":120,"repeat":true}},)"
                  R"({"identifier":"qx-2","title":"","subtitle":"","body":"","badge":0,)"
                  R"("category":"","userInfo":{},"trigger":{"type":"calendar","year":null,)"
                  R"("month":null,"day":null,"hour":9,"minute":30,"repeat":false}}])"));

    EXPECT_EQ(settle(view, "window.vkt.plugins.notifications.unschedule('qx-1')"), "ok:null");
    // Asserted rather than expected, because the next line indexes the first request.
    ASSERT_EQ(center->pendingRequests().size(), 1u);
    EXPECT_EQ(center->pendingRequests()[0].identifier, "qx-2");
    EXPECT_EQ(settle(view, "window.vkt.plugins.notifications.unscheduleAll()"), "ok:null");
    EXPECT_TRUE(center->pendingRequests().empty());
}

TEST_F(NotificationsWebViewPluginBrowserTest, RejectionsCarryTheDocumentedMessages) {
    auto& view = *open().view;
    const std::string schedule = "window.vkt.plugins.notifications.schedule";
    EXPECT_EQ(settle(view, schedule + "({})"), "error:Notification identifier not found.");
    // An argument that is not an object is rejected like an object without an identifier.
    EXPECT_EQ(settle(view, schedule + "('text')"), "error:Notification identifier not found.");
    EXPECT_EQ(settle(view, schedule + "({identifier: 'a', trigger: {type: 'geofence'}})"),
              "error:Invalid notification trigger type.");
    // An interval of 30 is greater than 0, so it is the repetition that makes it invalid here.
    EXPECT_EQ(settle(view, schedule + "({identifier: 'a', trigger: {type: 'timeInterval',"
                                      " interval: 30, repeat: true}})"),
              "error:Invalid notification trigger interval: it must be greater than 0, and at "
              "least 60 seconds when the notification repeats.");
    // From here the arguments are valid and the refusals come from the centre, first when the
    // request is added.
    center->setAddError(makeError(UNErrorDomain, 1401, "The platform refused the request."));
    EXPECT_EQ(settle(view, schedule + "({identifier: 'a'})"),
              "error:The platform refused the request.");
    center->setAuthorizationAnswer(false);
    const auto refused = settle(view, schedule + "({identifier: 'a'})");
    EXPECT_TRUE(refused.starts_with("error:")) << refused;
    // The domain's name does not occur in the message of the add error above, so finding it here
    // shows that the refused authorization caused a different rejection.
    EXPECT_NE(refused.find("UNErrorDomain"), std::string::npos) << refused;
    EXPECT_TRUE(center->pendingRequests().empty());
}

TEST_F(NotificationsWebViewPluginBrowserTest,
       ACachedResponseIsReplayedOncePerPageThenResponsesFollow) {
    // The plug-in is launched and the push answered before a page exists, so the first page can
    // learn of the response only by replay.
    auto plugin = launchedPlugin();
    ASSERT_TRUE(plugin);
    respondToPush(R"({"aps": {"alert": {"title": "Assigned"}}, "qxCase": "Q-7"})",
                  UNNotificationDefaultActionIdentifier);

    auto& first = *open().view;
    runInPage(
        first,
        "window.events = [];"
        "const n = window.vkt.plugins.notifications;"
        "n.addEventListener('push', e => window.events.push('push:' + JSON.stringify(e.detail)));"
        "n.addEventListener('local', e => window.events.push('local:' + e.detail.action.id));");
    ASSERT_TRUE(waitForScript(first, "window.events.length === 1"));
    // This is compared as text, so the order of the keys counts. The whole payload, aps included,
    // becomes userInfo, and the detail has no action member for the default action.
    EXPECT_EQ(text(first, "window.events[0]"),
              R"(push:{"notification":{"badge":0,"body":"","category":"","identifier":"push-1",)"
              R"("subtitle":"","title":"Assigned","trigger":{},)"
              R"("userInfo":{"aps":{"alert":{"title":"Assigned"}},"qxCase":"Q-7"}}})");

    // A second page replays the same response once as well.
    auto& second = *open().view;
    // Two listeners of one type, one replay: the first event for 1 and the second for 2 make two
    // entries. A replay for each registration would reach the first listener twice and make more.
    runInPage(
        second,
        "window.events = [];"
        "window.vkt.plugins.notifications.addEventListener('push', e => window.events.push(1));"
        "window.vkt.plugins.notifications.addEventListener('push', e => window.events.push(2));");
    ASSERT_TRUE(waitForScript(second, "window.events.length === 2"));

    // A local notification's response reaches both pages as "local".
    center->add({"qx-local", {}, nullptr});
    // The request was added without a trigger, unlike a push, and it has to be delivered before it
    // can be answered.
    const auto delivered = center->deliverPendingRequest("qx-local");
    ASSERT_TRUE(delivered);
    const auto before = center->completedResponseCount();
    center->respond(*delivered, "approve");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return center->completedResponseCount() > before; }));
    ASSERT_TRUE(waitForScript(first, "window.events.length === 2"));
    EXPECT_EQ(text(first, "window.events[1]"), "local:approve");
    // Whatever is still queued runs before the count is read again. The second page listens for
    // "push" alone, so its two entries must not have grown with the local response.
    EXPECT_TRUE(drainMainQueue());
    EXPECT_EQ(text(second, "window.events.length"), "2");
}

}  // namespace
