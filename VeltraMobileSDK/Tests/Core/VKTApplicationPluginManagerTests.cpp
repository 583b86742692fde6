#include <gtest/gtest.h>

#include "ApplicationPluginTestSupport.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/OSLog/CapturingOSLogSink.h"
#include "TestSupport/ParamName.h"
#include "TestSupport/TestSupport.h"
#include "VeltraMobileSDK/Sources/Core/VKTApplicationPluginManager.h"

VKT_REGISTER_APPLICATION_PLUGIN(FirstPlugin, "First");
VKT_REGISTER_APPLICATION_PLUGIN(SecondPlugin, "Second");
VKT_REGISTER_APPLICATION_PLUGIN(LibraryPlugin, "TestLib.Library");

namespace {

using Fetch = UIBackgroundFetchResult;

class VKTApplicationPluginManagerTest : public VeltraTest {
  protected:
    VKTApplicationPluginManagerTest() {
        UserDefaults::resetStandardUserDefaults();
        CallbackLog::shared().take();
    }
    ~VKTApplicationPluginManagerTest() override { UserDefaults::resetStandardUserDefaults(); }

    std::shared_ptr<VKTApplicationPluginManager> manager =
        std::make_shared<VKTApplicationPluginManager>(std::vector<std::string>{"First", "Second"});
    std::shared_ptr<VKTApplicationPluginManager> empty =
        std::make_shared<VKTApplicationPluginManager>(std::vector<std::string>{});
    UIApplication& app = *UIApplication::shared();

    FirstPlugin& first() { return *manager->plugin<FirstPlugin>(); }
    SecondPlugin& second() { return *manager->plugin<SecondPlugin>(); }
    static std::vector<std::string> log() { return CallbackLog::shared().take(); }
};

void writeInfo(const std::filesystem::path& folder, PropertyList::Dictionary info) {
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(
        PropertyList(std::move(info)).writeFile(folder / "Info.plist", PropertyList::Format::xml));
}

TEST_F(VKTApplicationPluginManagerTest, BundlesNamePluginsByNameOrAsModuleQualifiedNames) {
    TemporaryDirectory folder("bundle");
    writeInfo(folder.path(),
              {{"CFBundleName", "App"},
               {"VKTApplicationPluginClasses", PropertyList::Array{"Second", "Bogus", "First"}}});
    writeInfo(folder.path() / "Frameworks" / "TestLib.framework",
              {{"CFBundleName", "TestLib"},
               {"VKTApplicationPluginClasses", PropertyList::Array{"Library", "First"}}});
    writeInfo(folder.path() / "Frameworks" / "Broken.framework",
              {{"CFBundleName", "Broken"},
               {"VKTApplicationPluginClasses", PropertyList::Array{"First", 5}}});
    writeInfo(folder.path() / "Frameworks" / "NotAList.framework",
              {{"VKTApplicationPluginClasses", "First"}});
    std::filesystem::create_directories(folder.path() / "Frameworks" / "Stray.txt");

    auto bundle = Bundle::make(folder.path());
    ASSERT_TRUE(bundle);
    EXPECT_EQ(applicationPluginClasses(*bundle), (std::vector<std::string>{"Second", "First"}));
    EXPECT_EQ(applicationPluginClassesWithFrameworks(*bundle),
              (std::vector<std::string>{"Second", "First", "TestLib.Library", "First"}));
}

TEST_F(VKTApplicationPluginManagerTest, PluginsAreMadeInOrderAndChainedAsResponders) {
    auto sink = CapturingOSLogSink::install();
    auto twice = std::make_shared<VKTApplicationPluginManager>(
        std::vector<std::string>{"First", "Second", "First"});
    ASSERT_EQ(twice->plugins().size(), 3u);
    EXPECT_EQ(twice->nextResponder(), twice->plugins()[0]);
    EXPECT_EQ(twice->plugins()[0]->nextResponder(), twice->plugins()[1]);
    EXPECT_EQ(twice->plugins()[1]->nextResponder(), twice->plugins()[2]);
    EXPECT_EQ(twice->plugins()[2]->nextResponder(), nullptr);
    EXPECT_EQ(twice->plugin<FirstPlugin>(), twice->plugins()[0]);
    EXPECT_EQ(twice->plugin<VKTApplicationPlugin>(), nullptr) << "a subclass does not match";
    EXPECT_EQ(twice->plugins()[1]->description(), "RecordingPlugin<secondPluginName>");
    EXPECT_TRUE(sink->waitForEntry([](const OSLogEntry& entry) {
        return entry.message ==
               "I:(VKTApplicationPluginManager) Loaded 3 application plugins: First, Second, "
               "First.";
    }));
    sink->uninstall();
}

TEST_F(VKTApplicationPluginManagerTest, NotificationsReachEveryPluginInOrder) {
    using Call = std::function<void(UIApplicationDelegate&)>;
    const std::vector<std::pair<std::string, Call>> calls{
        {"didBecomeActive", [&](auto& d) { d.applicationDidBecomeActive(app); }},
        {"willResignActive", [&](auto& d) { d.applicationWillResignActive(app); }},
        {"didEnterBackground", [&](auto& d) { d.applicationDidEnterBackground(app); }},
        {"willEnterForeground", [&](auto& d) { d.applicationWillEnterForeground(app); }},
        {"willTerminate", [&](auto& d) { d.applicationWillTerminate(app); }},
        {"protectedDataWillBecomeUnavailable",
         [&](auto& d) { d.applicationProtectedDataWillBecomeUnavailable(app); }},
        {"protectedDataDidBecomeAvailable",
         [&](auto& d) { d.applicationProtectedDataDidBecomeAvailable(app); }},
        {"didReceiveMemoryWarning", [&](auto& d) { d.applicationDidReceiveMemoryWarning(app); }},
        {"significantTimeChange", [&](auto& d) { d.applicationSignificantTimeChange(app); }},
        {"didRegisterForRemoteNotifications",
         [&](auto& d) {
             d.applicationDidRegisterForRemoteNotifications(app, {1, 2});
         }},
        {"didFailToRegisterForRemoteNotifications",
         [&](auto& d) {
             d.applicationDidFailToRegisterForRemoteNotifications(app, makeError("Test", 1, "x"));
         }},
        {"didFailToContinueUserActivity",
         [&](auto& d) {
             d.applicationDidFailToContinueUserActivity(app, "type", makeError("Test", 1, "x"));
         }},
        {"didUpdateUserActivity",
         [&](auto& d) { d.applicationDidUpdateUserActivity(app, NSUserActivity{"type"}); }},
        {"handleWatchKitExtensionRequest",
         [&](auto& d) { d.applicationHandleWatchKitExtensionRequest(app, std::nullopt, nullptr); }},
        {"shouldRequestHealthAuthorization",
         [&](auto& d) { d.applicationShouldRequestHealthAuthorization(app); }},
    };
    for (const auto& [name, call] : calls) {
        call(*manager);
        EXPECT_EQ(log(), (std::vector<std::string>{"First:" + name, "Second:" + name}));
    }
}

TEST_F(VKTApplicationPluginManagerTest, BooleanAnswersAreMergedAfterAskingEveryPlugin) {
    first().answers.launch = false;
    EXPECT_FALSE(manager->applicationDidFinishLaunching(app, std::nullopt));
    EXPECT_EQ(log(),
              (std::vector<std::string>{"First:didFinishLaunching", "Second:didFinishLaunching"}));
    EXPECT_FALSE(manager->applicationWillFinishLaunching(app, std::nullopt));
    log();

    second().answers.question = true;
    EXPECT_TRUE(manager->applicationOpenURL(app, *URL::make("veltra://a"), {}));
    EXPECT_TRUE(manager->applicationWillContinueUserActivity(app, "type"));
    EXPECT_EQ(log(), (std::vector<std::string>{"First:openURL", "Second:openURL",
                                               "First:willContinueUserActivity",
                                               "Second:willContinueUserActivity"}));
    second().answers.allowExtension = false;
    EXPECT_FALSE(manager->applicationShouldAllowExtensionPointIdentifier(app, "keyboard"));

    EXPECT_TRUE(empty->applicationWillFinishLaunching(app, std::nullopt));
    EXPECT_TRUE(empty->applicationDidFinishLaunching(app, std::nullopt));
    EXPECT_FALSE(empty->applicationOpenURL(app, *URL::make("veltra://a"), {}));
    EXPECT_FALSE(empty->applicationWillContinueUserActivity(app, "type"));
    EXPECT_TRUE(empty->applicationShouldAllowExtensionPointIdentifier(app, "keyboard"));
}

struct FetchCase {
    Fetch first;
    Fetch second;
    Fetch merged;
};

const char* fetchWord(Fetch fetch) {
    return fetch == Fetch::newData ? "NewData" : fetch == Fetch::noData ? "NoData" : "Failed";
}

void PrintTo(const FetchCase& example, std::ostream* out) {
    *out << fetchWord(example.first) << " and " << fetchWord(example.second) << " give "
         << fetchWord(example.merged);
}

class FetchMerge : public VKTApplicationPluginManagerTest,
                   public ::testing::WithParamInterface<FetchCase> {};

TEST_P(FetchMerge, NewDataWinsThenFailedThenNoData) {
    first().answers.fetch = GetParam().first;
    second().answers.fetch = GetParam().second;
    std::optional<Fetch> merged;
    bool onMain = false;
    manager->applicationPerformFetch(app, [&](Fetch result) {
        onMain = Thread::isMainThread();
        merged = result;
    });
    EXPECT_FALSE(merged) << "answers arrive on a later turn of the main queue";
    ASSERT_TRUE(pumpMainQueueUntil([&] { return merged.has_value(); }));
    EXPECT_EQ(*merged, GetParam().merged);
    EXPECT_TRUE(onMain);
}

INSTANTIATE_TEST_SUITE_P(Cases, FetchMerge,
                         ::testing::Values(FetchCase{Fetch::noData, Fetch::noData, Fetch::noData},
                                           FetchCase{Fetch::noData, Fetch::failed, Fetch::failed},
                                           FetchCase{Fetch::failed, Fetch::newData, Fetch::newData},
                                           FetchCase{Fetch::newData, Fetch::noData,
                                                     Fetch::newData}),
                         [](const ::testing::TestParamInfo<FetchCase>& info) {
                             return std::string(fetchWord(info.param.first)) + "Then" +
                                    fetchWord(info.param.second);
                         });

TEST_F(VKTApplicationPluginManagerTest, BarriersWaitForEveryPluginAndAnswerAtOnceWithoutPlugins) {
    bool sessionDone = false;
    manager->applicationHandleEventsForBackgroundURLSession(app, "uploads",
                                                            [&] { sessionDone = true; });
    ASSERT_TRUE(pumpMainQueueUntil([&] { return sessionDone; }));

    std::optional<bool> shortcut;
    second().answers.shortcut = true;
    manager->applicationPerformActionForShortcutItem(app, {"compose", "Compose"},
                                                     [&](bool handled) { shortcut = handled; });
    ASSERT_TRUE(pumpMainQueueUntil([&] { return shortcut.has_value(); }));
    EXPECT_TRUE(*shortcut);

    std::optional<std::size_t> restored;
    first().answers.restorable = 1;
    second().answers.restorable = 2;
    second().answers.question = true;
    EXPECT_TRUE(manager->applicationContinueUserActivity(
        app, NSUserActivity{"type"},
        [&](auto objects) { restored = objects ? objects->size() : 0; }));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return restored.has_value(); }));
    EXPECT_EQ(*restored, 3u);

    std::optional<Fetch> fetch;
    empty->applicationPerformFetch(app, [&](Fetch result) { fetch = result; });
    EXPECT_EQ(fetch, Fetch::noData);
    std::optional<bool> emptyShortcut;
    empty->applicationPerformActionForShortcutItem(app, {"compose", "Compose"},
                                                   [&](bool handled) { emptyShortcut = handled; });
    EXPECT_EQ(emptyShortcut, false);
    bool called = false;
    EXPECT_FALSE(empty->applicationContinueUserActivity(app, NSUserActivity{"type"},
                                                        [&](auto) { called = true; }));
    bool replied = false;
    empty->applicationHandleWatchKitExtensionRequest(app, std::nullopt,
                                                     [&](auto) { replied = true; });
    drainMainQueue();
    EXPECT_FALSE(called);
    EXPECT_FALSE(replied);
}

TEST_F(VKTApplicationPluginManagerTest, ClearingDataWaitsForEveryPluginThenMarksTheRun) {
    first().answers.clearsData = false;
    bool cleared = false;
    manager->clearData([&] { cleared = true; });
    EXPECT_EQ(log(), (std::vector<std::string>{"First:clearData", "Second:clearData"}));
    drainMainQueue();
    EXPECT_FALSE(cleared) << "the first plug-in has not answered";
    EXPECT_FALSE(UserDefaults::standard()->boolForKey("VKTRunToken"));

    (*first().heldCompletion)();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return cleared; }));
    EXPECT_TRUE(UserDefaults::standard()->boolForKey("VKTRunToken"));

    // Marked: a later launch clears nothing.
    bool completed = false;
    manager->clearDataIfNeeded([&] { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_TRUE(log().empty());
}

TEST_F(VKTApplicationPluginManagerTest, WithoutPluginsClearingMarksTheRunAtOnce) {
    bool cleared = false;
    empty->clearDataIfNeeded([&] { cleared = true; });
    EXPECT_TRUE(cleared);
    EXPECT_TRUE(UserDefaults::standard()->boolForKey("VKTRunToken"));
}

TEST_F(VKTApplicationPluginManagerTest, DeclaredFeaturesAreTheUnionOfWhatEachDeclarationSaysNow) {
    auto& plugin = first();
    std::optional<std::string> sometimes;
    plugin.declareFeature([&] { return sometimes; });
    plugin.declareFeatures([] { return std::set<std::string>{"qxMotion", "qxBrowser"}; });
    plugin.declareFeature([] { return std::optional<std::string>("qxBrowser"); });
    EXPECT_EQ(plugin.declaredFeatures(), (std::set<std::string>{"qxBrowser", "qxMotion"}));
    sometimes = "qxLater";
    EXPECT_EQ(plugin.declaredFeatures().size(), 3u);
    plugin.clearDeclaredFeatures();
    EXPECT_TRUE(plugin.declaredFeatures().empty());
}

class VKTApplicationPluginManagerDeathTest : public VKTApplicationPluginManagerTest {
  protected:
    VKTApplicationPluginManagerDeathTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(VKTApplicationPluginManagerDeathTest, MainThreadOnlyEntryPointsStopElsewhere) {
    auto offMain = [](std::function<void()> call) {
        std::thread background(std::move(call));
        background.join();
    };
    const char* message = "Precondition failed: API called from a background thread";
    EXPECT_DEATH(offMain([this] { manager->clearData(); }), message);
    EXPECT_DEATH(offMain([this] { manager->clearDataIfNeeded(); }), message);
    EXPECT_DEATH(offMain([this] { first().declaredFeatures(); }), message);
    EXPECT_DEATH(
        offMain([this] { first().declareFeatures([] { return std::set<std::string>{}; }); }),
        message);
}

}  // namespace
