#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "ApplicationPluginTestSupport.h"
#include "Platform/Foundation/UserDefaults.h"
#include "TestSupport/TestSupport.h"
#include "VeltraMobileSDK/Sources/Core/VKTApplicationDelegateRouter.h"
#include "VeltraMobileSDK/Sources/Core/VKTApplicationPluginManager.h"

namespace {

using Method = UIApplicationDelegateMethod;
using Fetch = UIBackgroundFetchResult;

// A delegate class of its own per test: what a class receives is decided once per class.
template <int>
class DelegateOf : public RecordingDelegate {
  public:
    using RecordingDelegate::RecordingDelegate;
};

std::vector<std::string> pluginsThenDelegate(const std::string& callback) {
    return {"First:" + callback, "Second:" + callback, "Library:" + callback,
            "Delegate:" + callback};
}

// An application bundle that names three plug-ins and one class that does not exist.
class VKTApplicationDelegateRouterTest : public VeltraTest {
  protected:
    VKTApplicationDelegateRouterTest() {
        writeInfo(bundle_.path(),
                  {{"CFBundleName", "TestApp"},
                   {"UIBackgroundModes", PropertyList::Array{"remote-notification"}},
                   {"VKTApplicationPluginClasses",
                    PropertyList::Array{"First", "NoSuchPlugin", "Second"}}});
        writeInfo(bundle_.path() / "Frameworks" / "TestLib.framework",
                  {{"CFBundleName", "TestLib"},
                   {"VKTApplicationPluginClasses", PropertyList::Array{"Library"}}});
        ::setenv("VELTRA_BUNDLE", bundle_.path().c_str(), 1);
        UserDefaults::resetStandardUserDefaults();
        UIApplication::setShared(std::make_shared<UIApplication>());
        app = UIApplication::shared();
        CallbackLog::shared().take();
    }
    ~VKTApplicationDelegateRouterTest() override {
        for (const auto& plugin : VKTApplicationPluginManager::shared()->plugins()) {
            if (auto recording = std::dynamic_pointer_cast<Recording<VKTApplicationPlugin>>(plugin))
                recording->answers = {};
        }
        ::unsetenv("VELTRA_BUNDLE");
    }

    static void writeInfo(const std::filesystem::path& folder, PropertyList::Dictionary info) {
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(PropertyList(std::move(info))
                        .writeFile(folder / "Info.plist", PropertyList::Format::xml));
    }
    void grantPushEntitlement() {
        ASSERT_TRUE(PropertyList(PropertyList::Dictionary{{"aps-environment", "production"}})
                        .writeFile(bundle_.path() / UIApplicationEntitlementsFileName,
                                   PropertyList::Format::xml));
    }
    template <class Plugin>
    Plugin& plugin() {
        // The manager is made once per process, from the bundle of that moment.
        auto found = VKTApplicationPluginManager::shared()->plugin<Plugin>();
        if (!found)
            throw std::logic_error(
                "the plug-in manager was made without this test's bundle: run "
                "the test in a process of its own");
        return *found;
    }
    static std::vector<std::string> log() { return CallbackLog::shared().take(); }

    TemporaryDirectory bundle_{"app"};
    std::shared_ptr<UIApplication> app;
};

TEST_F(VKTApplicationDelegateRouterTest,
       LaunchMakesThePluginsInOrderAndEveryCallbackReachesThemBeforeTheDelegate) {
    auto delegate = std::make_shared<DelegateOf<1>>(allUIApplicationDelegateMethods());
    app->setDelegate(delegate);
    EXPECT_EQ(app->delegate(), delegate);

    const auto& plugins = VKTApplicationPluginManager::shared()->plugins();
    ASSERT_EQ(plugins.size(), 3u) << "the class that does not exist is skipped";
    EXPECT_EQ(VKTApplicationPluginManager::shared()->classes(),
              (std::vector<std::string>{"First", "Second", "TestLib.Library"}));
    EXPECT_EQ(delegate->nextResponder(), VKTApplicationPluginManager::shared());
    EXPECT_EQ(delegate->lastResponderInChain(), plugins.back());

    EXPECT_TRUE(app->launch());
    auto expected = pluginsThenDelegate("willFinishLaunching");
    for (const char* callback : {"didFinishLaunching", "didBecomeActive"}) {
        auto more = pluginsThenDelegate(callback);
        expected.insert(expected.end(), more.begin(), more.end());
    }
    EXPECT_EQ(log(), expected);

    auto& receiver = *app->callbackReceiver();
    using Call = std::function<void(UIApplicationDelegate&)>;
    const std::vector<std::pair<std::string, Call>> notifications{
        {"willResignActive", [&](auto& d) { d.applicationWillResignActive(*app); }},
        {"didEnterBackground", [&](auto& d) { d.applicationDidEnterBackground(*app); }},
        {"willEnterForeground", [&](auto& d) { d.applicationWillEnterForeground(*app); }},
        {"willTerminate", [&](auto& d) { d.applicationWillTerminate(*app); }},
        {"protectedDataWillBecomeUnavailable",
         [&](auto& d) { d.applicationProtectedDataWillBecomeUnavailable(*app); }},
        {"protectedDataDidBecomeAvailable",
         [&](auto& d) { d.applicationProtectedDataDidBecomeAvailable(*app); }},
        {"didReceiveMemoryWarning", [&](auto& d) { d.applicationDidReceiveMemoryWarning(*app); }},
        {"significantTimeChange", [&](auto& d) { d.applicationSignificantTimeChange(*app); }},
        {"didFailToContinueUserActivity",
         [&](auto& d) {
             d.applicationDidFailToContinueUserActivity(*app, "type", makeError("Test", 1, "x"));
         }},
        {"didUpdateUserActivity",
         [&](auto& d) { d.applicationDidUpdateUserActivity(*app, NSUserActivity{"type"}); }},
        {"handleWatchKitExtensionRequest",
         [&](auto& d) {
             d.applicationHandleWatchKitExtensionRequest(*app, std::nullopt, nullptr);
         }},
        {"shouldRequestHealthAuthorization",
         [&](auto& d) { d.applicationShouldRequestHealthAuthorization(*app); }},
        {"willContinueUserActivity",
         [&](auto& d) { d.applicationWillContinueUserActivity(*app, "type"); }},
        {"openURL", [&](auto& d) { d.applicationOpenURL(*app, *URL::make("veltra://x"), {}); }},
        {"shouldAllowExtensionPointIdentifier",
         [&](auto& d) { d.applicationShouldAllowExtensionPointIdentifier(*app, "x"); }},
    };
    for (const auto& [name, call] : notifications) {
        call(receiver);
        EXPECT_EQ(log(), pluginsThenDelegate(name));
    }
}

TEST_F(VKTApplicationDelegateRouterTest, TheDelegateLaunchesOnlyWhenThePluginsAgree) {
    auto delegate = std::make_shared<DelegateOf<2>>(allUIApplicationDelegateMethods());
    app->setDelegate(delegate);
    plugin<SecondPlugin>().answers.launch = false;
    auto& receiver = *app->callbackReceiver();
    EXPECT_FALSE(receiver.applicationDidFinishLaunching(*app, std::nullopt));
    EXPECT_EQ(log(),
              (std::vector<std::string>{"First:didFinishLaunching", "Second:didFinishLaunching",
                                        "Library:didFinishLaunching"}));
    plugin<SecondPlugin>().answers.launch = true;
    delegate->answers.launch = false;
    EXPECT_FALSE(receiver.applicationWillFinishLaunching(*app, std::nullopt));
}

TEST_F(VKTApplicationDelegateRouterTest, QuestionsMergeThePluginsAnswerWithTheDelegatesOwn) {
    auto withOwn = std::make_shared<DelegateOf<3>>(allUIApplicationDelegateMethods());
    app->setDelegate(withOwn);
    auto& receiver = *app->callbackReceiver();
    const auto url = *URL::make("veltra://open");

    EXPECT_FALSE(receiver.applicationOpenURL(*app, url, {}));
    withOwn->answers.question = true;
    EXPECT_TRUE(receiver.applicationOpenURL(*app, url, {}));
    withOwn->answers.allowExtension = false;
    EXPECT_FALSE(receiver.applicationShouldAllowExtensionPointIdentifier(*app, "keyboard"));
    log();

    // Without its own implementations the plug-ins' answer stands alone.
    auto without = std::make_shared<DelegateOf<4>>(UIApplicationDelegateMethods{});
    app->setDelegate(without);
    plugin<LibraryPlugin>().answers.question = true;
    EXPECT_TRUE(app->openURLFromSystem(url));
    EXPECT_TRUE(app->launch());
    for (const auto& entry : log())
        EXPECT_FALSE(entry.starts_with("Delegate:")) << entry;
}

TEST_F(VKTApplicationDelegateRouterTest, ABackgroundFetchCompletesOnceWithTheMergedResult) {
    ASSERT_TRUE(
        PropertyList(PropertyList::Dictionary{
                         {"UIBackgroundModes", PropertyList::Array{"fetch"}},
                         {"VKTApplicationPluginClasses", PropertyList::Array{"First", "Second"}}})
            .writeFile(bundle_.path() / "Info.plist", PropertyList::Format::xml));
    auto delegate = std::make_shared<DelegateOf<5>>(allUIApplicationDelegateMethods());
    app->setDelegate(delegate);
    ASSERT_TRUE(app->callbackReceiver()->implements(Method::performFetch))
        << "fetch needs no entitlement";

    // The delegate answers at once and the plug-ins later: the stronger, later answer must
    // still decide.
    plugin<FirstPlugin>().answers.fetch = Fetch::newData;
    delegate->answers.fetch = Fetch::failed;
    std::vector<Fetch> results;
    app->callbackReceiver()->applicationPerformFetch(
        *app, [&](Fetch result) { results.push_back(result); });
    EXPECT_TRUE(results.empty());
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !results.empty(); }));
    drainMainQueue();
    EXPECT_EQ(results, std::vector<Fetch>{Fetch::newData});
    EXPECT_EQ(log(), pluginsThenDelegate("performFetch"));
}

TEST_F(VKTApplicationDelegateRouterTest,
       PushCallbacksNeedTheEntitlementAndRemoteNotificationsTheBackgroundMode) {
    auto withoutEntitlement = std::make_shared<DelegateOf<6>>(allUIApplicationDelegateMethods());
    app->setDelegate(withoutEntitlement);
    // Not routed: the delegate's own methods stay callable and reach the delegate alone.
    auto& unrouted = *app->callbackReceiver();
    for (Method gated : {Method::didRegisterForRemoteNotifications,
                         Method::didFailToRegisterForRemoteNotifications,
                         Method::didReceiveRemoteNotification, Method::performFetch}) {
        EXPECT_TRUE(unrouted.implements(gated)) << static_cast<int>(gated);
    }
    unrouted.applicationDidRegisterForRemoteNotifications(*app, {0xAB});
    unrouted.applicationDidFailToRegisterForRemoteNotifications(*app, nullptr);
    withoutEntitlement->answers.fetch = Fetch::newData;
    std::vector<Fetch> results;
    unrouted.applicationDidReceiveRemoteNotification(
        *app, {}, [&](Fetch result) { results.push_back(result); });
    unrouted.applicationPerformFetch(*app, [&](Fetch result) { results.push_back(result); });
    drainMainQueue();
    EXPECT_EQ(log(), (std::vector<std::string>{"Delegate:didRegisterForRemoteNotifications",
                                               "Delegate:didFailToRegisterForRemoteNotifications",
                                               "Delegate:didReceiveRemoteNotification",
                                               "Delegate:performFetch"}));
    EXPECT_EQ(results, (std::vector<Fetch>{Fetch::newData, Fetch::newData}));
    // A delegate without them gets none.
    app->setDelegate(std::make_shared<DelegateOf<10>>(UIApplicationDelegateMethods{}));
    auto methods = app->callbackReceiver()->implementedMethods();
    EXPECT_FALSE(methods.contains(Method::didRegisterForRemoteNotifications));
    EXPECT_FALSE(methods.contains(Method::didReceiveRemoteNotification));
    EXPECT_FALSE(methods.contains(Method::performFetch));

    grantPushEntitlement();
    auto entitled = std::make_shared<DelegateOf<7>>(allUIApplicationDelegateMethods());
    app->setDelegate(entitled);
    methods = app->callbackReceiver()->implementedMethods();
    EXPECT_TRUE(methods.contains(Method::didRegisterForRemoteNotifications));
    EXPECT_TRUE(methods.contains(Method::didFailToRegisterForRemoteNotifications));
    EXPECT_TRUE(methods.contains(Method::didReceiveRemoteNotification));

    app->callbackReceiver()->applicationDidRegisterForRemoteNotifications(*app, {0xAB});
    EXPECT_EQ(log(), pluginsThenDelegate("didRegisterForRemoteNotifications"));

    // Decided once per class: a second delegate of the first class is still not routed.
    auto again = std::make_shared<DelegateOf<6>>(allUIApplicationDelegateMethods());
    app->setDelegate(again);
    app->callbackReceiver()->applicationDidRegisterForRemoteNotifications(*app, {0xAB});
    EXPECT_EQ(log(), std::vector<std::string>{"Delegate:didRegisterForRemoteNotifications"});
}

TEST_F(VKTApplicationDelegateRouterTest, SettingTheSameDelegateAgainChangesNothing) {
    auto delegate = std::make_shared<DelegateOf<8>>(allUIApplicationDelegateMethods());
    app->setDelegate(delegate);
    app->setDelegate(delegate);
    EXPECT_EQ(delegate->nextResponder(), VKTApplicationPluginManager::shared());
    ASSERT_FALSE(VKTApplicationPluginManager::shared()->plugins().empty());
    EXPECT_EQ(delegate->lastResponderInChain(),
              VKTApplicationPluginManager::shared()->plugins().back());
    app->callbackReceiver()->applicationDidBecomeActive(*app);
    EXPECT_EQ(log(), pluginsThenDelegate("didBecomeActive"));

    app->setDelegate(nullptr);
    EXPECT_EQ(app->callbackReceiver(), nullptr);
}

TEST_F(VKTApplicationDelegateRouterTest, CompletionsOfBothSidesAreJoined) {
    auto delegate = std::make_shared<DelegateOf<9>>(allUIApplicationDelegateMethods());
    app->setDelegate(delegate);
    auto& receiver = *app->callbackReceiver();

    std::optional<bool> shortcut;
    delegate->answers.shortcut = true;
    receiver.applicationPerformActionForShortcutItem(*app, {"compose", "Compose"},
                                                     [&](bool handled) { shortcut = handled; });
    bool sessionDone = false;
    receiver.applicationHandleEventsForBackgroundURLSession(*app, "uploads",
                                                            [&] { sessionDone = true; });
    std::optional<std::size_t> restored;
    plugin<FirstPlugin>().answers.restorable = 1;
    plugin<SecondPlugin>().answers.restorable = 0;
    plugin<LibraryPlugin>().answers.restorable = 0;
    delegate->answers.restorable = 2;
    EXPECT_FALSE(receiver.applicationContinueUserActivity(
        *app, NSUserActivity{"type"},
        [&](auto objects) { restored = objects ? objects->size() : 0; }));

    ASSERT_TRUE(pumpMainQueueUntil([&] { return shortcut && sessionDone && restored; }));
    EXPECT_TRUE(*shortcut);
    EXPECT_EQ(*restored, 3u);
}

}  // namespace
