// The application, device and network-status page plug-ins, reached by real pages in web views
// that the launched application's plug-ins set up.

#include <gtest/gtest.h>

#include "VeltraMobileSDK/Sources/DevicePlugins/BatteryMonitringTracker.h"
#include "VeltraMobileSDK/Tests/DevicePlugins/DevicePluginsTestSupport.h"

namespace {

using DevicePluginsBrowserTest = PagePluginBrowserTest;

TEST_F(DevicePluginsBrowserTest, PagesReadTheApplicationAndTheDeviceUnderBothNames) {
    // The alias is in force only while the page is opened and is cleared before anything is read.
    // That the page still reports it shows that it was fixed when the web view was set up, not
    // looked up at each read.
    VKTVeltra::shared()->setApplicationAlias("qxCaseWorker");
    auto& view = open();
    VKTVeltra::shared()->setApplicationAlias(std::nullopt);
    // Version and build number are those in the Info.plist that the fixture writes. The lines with
    // === check that both names lead to the same object, not to two equal ones.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"window.vkt.application.version", "3.2.0"},
        {"window.vkt.application.buildVersion", "417"},
        {"window.vkt.application.logLevel", "3"},
        {"window.vkt.application.appAlias", "qxCaseWorker"},
        {"window.vkt.application === window.vkt.plugins.__application", "true"},
        {"window.vkt.device.systemName", "iOS"},
        {"window.vkt.device.systemVersion", "17.0"},
        {"window.vkt.device.model", "iPhone"},
        {"window.vkt.device.batteryMonitoringEnabled", "false"},
        {"window.vkt.device === window.vkt.plugins.__device", "true"},
        {"window.vkt.networkStatus.onLine", "true"},
        {"window.vkt.networkStatus.offlineGracePeriod", "2000"},
        {"window.vkt.networkStatus === window.vkt.plugins.__networkStatus", "true"},
    };
    for (const auto& [script, expected] : cases)
        EXPECT_EQ(text(view, script), expected) << script;
    // The identifier is no fixed text, so it is compared with what the device gives now.
    EXPECT_EQ(text(view, "window.vkt.device.identifier"),
              *UIDevice::current().identifierForVendor());
}

TEST_F(DevicePluginsBrowserTest, OpenUrlOpensWithoutActionItemsAndRejectsWhatCannotOpen) {
    auto& view = open();
    std::vector<URL> offered;
    // Records every URL that gets as far as the system, including the refused one, which is what
    // the count at the end relies on.
    application.setURLOpener([&](const URL& url) {
        offered.push_back(url);
        return url.scheme() != "qxrefused";
    });
    // The empty argument makes a call with no argument at all. It is rejected like malformed text,
    // and so is a relative path, which has no scheme to open.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"'https://example.org/case?__vlxa-action__open=1'", "ok:null"},
        {"'tel:+15550100'", "ok:null"},
        {"'qxrefused://case'", "Error:Cannot open resource."},
        {"'not a URL'", "Error:Cannot parse URL."},
        {"", "Error:Cannot parse URL."},
        {"'case/Q-1'", "Error:Cannot parse URL."},
    };
    for (const auto& [argument, expected] : cases) {
        EXPECT_EQ(settle(view, "window.vkt.application.openUrl(" + argument + ")"), expected)
            << argument;
    }
    // Three of the six calls arrive here: https, tel and the refused scheme. The other three fail
    // in parsing and must not reach the opener.
    ASSERT_EQ(offered.size(), 3u);
    // The action item was the only query item, so the question mark goes with it.
    EXPECT_EQ(offered[0].absoluteString(), "https://example.org/case");
    EXPECT_EQ(offered[1].absoluteString(), "tel:+15550100");
}

TEST_F(DevicePluginsBrowserTest, AnOpenURLRequestIsReplayedToEachListenerAndSentLive) {
    auto plugin = manager->plugin<VeltraMobileSDK::ApplicationPlugin>();
    ASSERT_TRUE(plugin);
    // Sent before any web view exists, so the page can learn of it only by a replay.
    plugin->applicationOpenURL(
        application, *URL::make("qxcase://open?case=Q-7"),
        {{UIApplicationOpenURLOptionsSourceApplicationKey, std::string("com.example.mail")},
         {UIApplicationOpenURLOptionsAnnotationKey, std::string("qyNote")}});

    auto& view = open();
    runInPage(view,
              "window.heard = [];"
              "window.vkt.application.addEventListener('openurl',"
              " e => window.heard.push(JSON.stringify(e.detail)));");
    ASSERT_TRUE(waitForScript(view, "window.heard.length === 1"));
    EXPECT_EQ(
        text(view, "window.heard[0]"),
        R"({"source":"com.example.mail","url":"qxcase://open?case=Q-7","userInfo":"qyNote"})");
    // Any listener added later hears it again.
    runInPage(view, "window.vkt.application.addEventListener('other', () => {});");
    ASSERT_TRUE(waitForScript(view, "window.heard.length === 2"));

    // A live request is sent once however many listeners there are, so the count goes from 2 to 3.
    // With no options given, source and userInfo arrive as null instead of being left out.
    plugin->applicationOpenURL(application, *URL::make("qxcase://open?case=Q-8"), {});
    ASSERT_TRUE(waitForScript(view, "window.heard.length === 3"));
    EXPECT_EQ(text(view, "window.heard[2]"),
              R"({"source":null,"url":"qxcase://open?case=Q-8","userInfo":null})");
}

TEST_F(DevicePluginsBrowserTest, WebViewsShareBatteryMonitoringAndANavigationGivesUpTheShare) {
    auto& first = open();
    auto& second = open();
    auto& device = UIDevice::current();
    // With monitoring off the device answers -1 for the level and 0, unknown, for the state.
    EXPECT_EQ(settle(first, "window.vkt.device.getBatteryLevel()"), "ok:-1");
    EXPECT_EQ(settle(first, "window.vkt.device.getBatteryState()"), "ok:0");

    // Three assignments make two shares. A web view holds one at most, so setting the property
    // again on the first page, here with a value that is not a boolean, must not raise the counter
    // to 3.
    runInPage(first, "window.vkt.device.batteryMonitoringEnabled = true;");
    runInPage(first, "window.vkt.device.batteryMonitoringEnabled = 'yes';");
    runInPage(second, "window.vkt.device.batteryMonitoringEnabled = true;");
    // Assignments in a page reach the native side later, so the counter is waited for.
    ASSERT_TRUE(
        pumpMainQueueUntil([] { return BatteryMonitringTracker::shared().counter() == 2; }));
    EXPECT_TRUE(device.isBatteryMonitoringEnabled());
    // A half is exact as a float, so the page prints it as plain 0.5.
    device.setSimulatedBattery(0.5f, UIDevice::BatteryState::charging);
    EXPECT_EQ(settle(second, "window.vkt.device.getBatteryLevel()"), "ok:0.5");
    EXPECT_EQ(settle(second, "window.vkt.device.getBatteryState()"), "ok:2");

    runInPage(first, "window.vkt.device.batteryMonitoringEnabled = false;");
    ASSERT_TRUE(
        pumpMainQueueUntil([] { return BatteryMonitringTracker::shared().counter() == 1; }));
    // The second web view still holds its share, and the device stops monitoring only when the
    // last one is given up.
    EXPECT_TRUE(device.isBatteryMonitoringEnabled());

    // The page never sets the property to false; leaving it is enough. The counter is read without
    // another wait, so the share must be gone by the time the new page has loaded, and that page
    // starts with false.
    ASSERT_TRUE(navigate(second, otherPageURL));
    EXPECT_EQ(BatteryMonitringTracker::shared().counter(), 0);
    EXPECT_FALSE(device.isBatteryMonitoringEnabled());
    EXPECT_EQ(text(second, "window.vkt.device.batteryMonitoringEnabled"), "false");

    // A web view that goes away gives up its share too.
    runInPage(second, "window.vkt.device.batteryMonitoringEnabled = true;");
    ASSERT_TRUE(
        pumpMainQueueUntil([] { return BatteryMonitringTracker::shared().counter() == 1; }));
    // Destroys both web views, so `first` and `second` must not be used after this.
    views.clear();
    EXPECT_EQ(BatteryMonitringTracker::shared().counter(), 0);
    EXPECT_FALSE(device.isBatteryMonitoringEnabled());
}

TEST_F(DevicePluginsBrowserTest, BatteryAndPowerChangesOnADeviceThreadReachThePage) {
    auto& view = open();
    // The listeners are added before monitoring is turned on, so no early change can slip past
    // them.
    runInPage(view,
              "window.heard = []; const d = window.vkt.device;"
              "for (const type of ['batterylevelchange', 'batterystatechange', 'lowpower'])"
              "  d.addEventListener(type, e => window.heard.push(type + ':' + e.detail));"
              "d.batteryMonitoringEnabled = true;");
    ASSERT_TRUE(
        pumpMainQueueUntil([] { return UIDevice::current().isBatteryMonitoringEnabled(); }));
    // One call changes the level and the state together, hence two events.
    UIDevice::current().setSimulatedBattery(0.25f, UIDevice::BatteryState::unplugged);
    ASSERT_TRUE(waitForScript(view, "window.heard.length === 2"));
    ProcessInfo::setLowPowerModeEnabled(true);
    ASSERT_TRUE(waitForScript(view, "window.heard.length === 3"));
    // The events may come in either order; sorting makes the joined text the same each time.
    EXPECT_EQ(text(view, "window.heard.sort().join()"),
              "batterylevelchange:0.25,batterystatechange:1,lowpower:true");
    EXPECT_EQ(settle(view, "window.vkt.device.isLowPowerModeEnabled()"), "ok:true");
}

TEST_F(DevicePluginsBrowserTest, TheNetworkMonitorsReportsReachThePage) {
    auto& view = open();
    // Waits for the first online report before listening, so that it is not counted as a change.
    ASSERT_TRUE(waitForScript(view, "window.vkt.networkStatus.onLine === true"));
    runInPage(
        view,
        "window.heard = [];"
        "window.vkt.networkStatus.addEventListener('online', () => window.heard.push('on'));"
        "window.vkt.networkStatus.addEventListener('offline', () => window.heard.push('off'));");
    networkPath->setPath(ScriptedNetworkPathSource::offline());
    // The whole list is compared, so a repeated offline event would keep this from coming true.
    ASSERT_TRUE(waitForScript(view, "window.heard.join() === 'off'"));
    EXPECT_EQ(text(view, "window.vkt.networkStatus.onLine"), "false");
    networkPath->setPath(ScriptedNetworkPathSource::online());
    ASSERT_TRUE(waitForScript(view, "window.heard.join() === 'off,on'"));
    EXPECT_EQ(text(view, "window.vkt.networkStatus.onLine"), "true");
}

}  // namespace
