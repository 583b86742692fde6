/*
 * Checks how the shell's plugins answer web pages, set up the client at launch and erase its data,
 * and whether the sample bundle loads the expected ones. Page requests go to the plugin with a
 * promise, which is resolved when an action is posted to the default notification centre and
 * rejected otherwise. Much of the state is shared by the whole process, such as the OrvaneUI mode
 * and the launch registrations, so the fixtures put it back when they are destroyed. Layouts, page
 * plugins and components are looked up only after the launch call has registered them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIDocumentPickerViewController.h"
#include "Platform/UIKit/UIImagePickerController.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Shell/ClientPluginLaunchReset.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/DatapageStore.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/RecorderWebViewPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/LastKnownUser.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/PINStore.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ApplicationLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PortalLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PortalLayoutWebViewPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarOrvaneLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarPortalLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/OrvaneNotificationHandling.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/LocalSearchIndex.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchScreens.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchWebViewPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Plugins/ApplicationPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Plugins/OrvaneUIWebViewPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/WebScreen/HomeDownloads.h"
#include "VeltraMobileSDK/Sources/Core/VKTApplicationPluginManager.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSPromise.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"

namespace {

// Takes the outcome of the promises in place of a web page. Rejections are kept as "name:
// message", so a test can compare the complete text a page would see.
class RecordingPromises : public VKTJSPromiseHandling {
  public:
    void resolve(const VKTJSPromise&, const std::optional<VKTJSValue>&) override { ++resolved; }
    void reject(const VKTJSPromise&, const VKTJSError& error) override {
        rejections.push_back(error.name() + ": " + error.message());
    }
    int resolved = 0;
    std::vector<std::string> rejections;
};

// Gives the plugin no web view, so the requests tested here must get by without one.
class NoWebView final : public VKTWebViewPluginContext {
  public:
    std::shared_ptr<VKTWebView> webView() const override { return nullptr; }
};

class OrvaneUIWebViewPluginTest : public VeltraTest {
  protected:
    OrvaneUIWebViewPluginTest() {
        // Needed before any request, since outside this mode each one is refused. The setting
        // belongs to a shared object, so the destructor switches it off for the tests that follow.
        VKTVeltra::shared()->setOrvaneUIMode(true);
        observer = NotificationCenter::defaultCenter()->addObserver(
            std::string(OrvaneNotification::didReceiveActionNotification), nullptr,
            [this](const Notification& notification) { posted.push_back(notification.userInfo); });
    }
    ~OrvaneUIWebViewPluginTest() override { VKTVeltra::shared()->setOrvaneUIMode(false); }

    // The promises share the id 1 and one recorder, so tests tell them apart by count and order,
    // not by id.
    std::shared_ptr<VKTJSPromise> promise() { return std::make_shared<VKTJSPromise>(1, promises); }
    // A missing key reads as "<absent>" and fails the comparison with a clear text. A value that
    // is not a std::string makes any_cast throw.
    static std::string text(const UserInfo& info, const char* key) {
        auto found = info.find(key);
        return found == info.end() ? "<absent>" : std::any_cast<std::string>(found->second);
    }

    std::shared_ptr<OrvaneUIWebViewPlugin> plugin =
        std::make_shared<OrvaneUIWebViewPlugin>(std::make_shared<NoWebView>());
    std::shared_ptr<RecordingPromises> promises = std::make_shared<RecordingPromises>();
    std::vector<UserInfo> posted;
    // Declared after posted and therefore destroyed before it, so the observer does not outlast
    // the list its handler writes to.
    ObservationToken observer;
};

TEST_F(OrvaneUIWebViewPluginTest, AcceptedRequestsPostTheNativeShellsAction) {
    plugin->createWork(VKTJSValue(std::string("qxClaim")), VKTJSValue(std::string("qxFlow")),
                       promise());
    plugin->openAssignment(VKTJSValue(std::string("ASSIGN-1")), VKTJSValue(std::string("x")),
                           promise());
    plugin->openWorkByHandle(VKTJSValue(std::string("CASE-7")), VKTJSValue(std::string("y")),
                             promise());
    // Checked without waiting: the requests resolve and post before they return.
    EXPECT_EQ(promises->resolved, 3);
    // Stops here if a post is missing, since the lines below index three entries.
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(text(posted[0], OrvaneNotification::classNameKey), "qxClaim");
    EXPECT_EQ(text(posted[0], OrvaneNotification::flowTypeKey), "qxFlow");
    EXPECT_EQ(text(posted[0], OrvaneNotification::actionNameKey), "CREATE WORK");
    EXPECT_EQ(text(posted[1], OrvaneNotification::insHandleKey), "ASSIGN-1");
    EXPECT_EQ(text(posted[1], OrvaneNotification::actionNameKey), "OPEN ASSIGNMENT");
    EXPECT_EQ(text(posted[2], OrvaneNotification::insHandleKey), "CASE-7");
    EXPECT_EQ(text(posted[2], OrvaneNotification::actionNameKey), "OPEN CASE");
    // The second argument of the open requests goes nowhere.
    EXPECT_EQ(posted[2].size(), 2u);
}

TEST_F(OrvaneUIWebViewPluginTest, MissingArgumentsRejectNamingTheRequest) {
    struct Case {
        // A pointer to the method lets one loop put the three requests through the same checks.
        void (OrvaneUIWebViewPlugin::*call)(const VKTJSValue&, const VKTJSValue&,
                                            std::shared_ptr<VKTJSPromise>);
        VKTJSValue first, second;
        const char* pageName;
    };
    // Each row spoils one argument in a different way: an empty text, an undefined value and the
    // number 42 where a text is expected. They all count as not provided, whether in first or
    // second place.
    const Case cases[] = {
        {&OrvaneUIWebViewPlugin::createWork, VKTJSValue(std::string()),
         VKTJSValue(std::string("qxFlow")), "createWork"},
        {&OrvaneUIWebViewPlugin::openAssignment, VKTJSValue(std::string("A-1")),
         VKTJSValue::undefined(), "openAssignment"},
        {&OrvaneUIWebViewPlugin::openWorkByHandle, VKTJSValue(42.0), VKTJSValue(std::string("y")),
         "openWorkByHandle"},
    };
    for (const auto& c : cases) {
        // Cleared for each row, so the size of 1 below belongs to this request alone.
        promises->rejections.clear();
        ((*plugin).*c.call)(c.first, c.second, promise());
        ASSERT_EQ(promises->rejections.size(), 1u) << c.pageName;
        EXPECT_EQ(promises->rejections[0],
                  std::string("Error: Required parameters not provided - cannot handle `") +
                      c.pageName + "` request.");
    }
    // Checked after the loop, so it covers all the rows: a rejected request neither posts an
    // action nor resolves its promise.
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(promises->resolved, 0);
}

TEST_F(OrvaneUIWebViewPluginTest, OutsideTheNativeModeEveryRequestIsRefusedFirst) {
    // The mode is tested before the arguments. createWork gets unusable ones here and would
    // otherwise be rejected for them, yet it reports the mode, just as the valid openWorkByHandle
    // does.
    VKTVeltra::shared()->setOrvaneUIMode(false);
    plugin->createWork(VKTJSValue(std::string()), VKTJSValue::undefined(), promise());
    plugin->openWorkByHandle(VKTJSValue(std::string("CASE-7")), VKTJSValue(std::string("y")),
                             promise());
    EXPECT_EQ(promises->rejections,
              (std::vector<std::string>{"Error: Operation supported only in OrvaneUI mode.",
                                        "Error: Operation supported only in OrvaneUI mode."}));
    EXPECT_TRUE(posted.empty());
}

class ClientApplicationPluginTest : public VeltraTest {
  protected:
    // Launching registers layouts and plugins for the whole process, so they are reset before the
    // next test.
    ~ClientApplicationPluginTest() override { resetClientPluginLaunch(); }
    // The source reads the member each time it is asked. Calling this again is therefore enough to
    // change what the plugin sees, and nullopt stands for having no configuration.
    void configure(std::optional<VeltraMobileClient::ConfiguredFeatureSwitches> switches) {
        configuration = switches;
        VeltraMobileClient::ApplicationPlugin::setConfigurationSource(
            [this] { return configuration; });
    }

    std::optional<VeltraMobileClient::ConfiguredFeatureSwitches> configuration;
    std::shared_ptr<VeltraMobileClient::ApplicationPlugin> plugin =
        std::make_shared<VeltraMobileClient::ApplicationPlugin>();
};

TEST_F(ClientApplicationPluginTest, EveryLayoutTypeHasItsLayoutOnceLaunched) {
    // The layouts are looked up in a registry that this call fills, so it has to come first.
    ASSERT_TRUE(plugin->applicationWillFinishLaunching(*UIApplication::shared(), {}));
    const auto legacy =
        std::dynamic_pointer_cast<PortalLayout>(ApplicationLayout::layout(VKALayoutType::legacy));
    // Ends the test if the lookup or the cast failed, since the pointer is used on the next line.
    ASSERT_TRUE(legacy);
    EXPECT_EQ(legacy->description(), "LegacyLayout");
    EXPECT_TRUE(std::dynamic_pointer_cast<TabBarPortalLayout>(
        ApplicationLayout::layout(VKALayoutType::tabBar)));
    EXPECT_TRUE(std::dynamic_pointer_cast<TabBarOrvaneLayout>(
        ApplicationLayout::layout(VKALayoutType::orvane)));
}

TEST_F(ClientApplicationPluginTest, DeclaredFeaturesFollowTheCurrentConfiguration) {
    using Features = std::set<std::string>;
    ASSERT_TRUE(plugin->applicationWillFinishLaunching(*UIApplication::shared(), {}));
    // No configuration source has been given yet, and the multi-web-view feature is declared even
    // so.
    EXPECT_EQ(plugin->declaredFeatures(), Features{"qxUsesMultiWebView"});

    struct Case {
        VeltraMobileClient::ConfiguredFeatureSwitches switches;
        Features features;
    };
    // The outer two switches add features and the inner two take them away. All off leaves the
    // native header and multi web view, all on leaves action sheets and offline, and {true, false,
    // false, true} gives all four. The rows do not show which inner switch removes which feature.
    const Case cases[] = {
        {{false, false, false, false}, {"qxUsesNativeHeader", "qxUsesMultiWebView"}},
        {{true, true, true, true}, {"qxUsesActionSheets", "qxUsesOffline"}},
        {{true, false, false, true},
         {"qxUsesActionSheets", "qxUsesNativeHeader", "qxUsesMultiWebView", "qxUsesOffline"}},
    };
    for (const auto& c : cases) {
        configure(c.switches);
        // Read when collected, without a new declaration.
        EXPECT_EQ(plugin->declaredFeatures(), c.features);
    }
    // A configuration change renews the declarations instead of adding to them.
    NotificationCenter::defaultCenter()->post(
        VeltraMobileClient::ApplicationPlugin::configurationDidChangeNotification);
    NotificationCenter::defaultCenter()->post(
        VeltraMobileClient::ApplicationPlugin::configurationDidChangeNotification);
    // Without a configuration the set returns to what it was right after launch, so nothing from
    // the earlier rows lingers.
    configure(std::nullopt);
    EXPECT_EQ(plugin->declaredFeatures(), Features{"qxUsesMultiWebView"});
}

TEST_F(ClientApplicationPluginTest, LaunchRegistersLayoutsAndPagePlugins) {
    ASSERT_TRUE(plugin->applicationWillFinishLaunching(*UIApplication::shared(), {}));
    auto portal =
        std::dynamic_pointer_cast<PortalLayout>(ApplicationLayout::layout(VKALayoutType::tabBar));
    // Guards the uses below: a layout of another type would make the cast give null.
    ASSERT_NE(portal, nullptr);
    // Wired to its page before anything loads: the page's reports reach it.
    EXPECT_EQ(portal->layoutPlugin()->delegate(), portal);
    EXPECT_EQ(portal->portalComponent()->portalDelegate(), portal);
    EXPECT_NE(ApplicationLayout::layout(VKALayoutType::orvane), nullptr);
    // The registered classes are compared by identity and may include others. Only these four must
    // be among them, in any order.
    const auto classes = VKTWebView::pluginClasses();
    for (const auto& expected :
         {VKTWebViewPluginClass::of<OrvaneUIWebViewPlugin>(),
          VKTWebViewPluginClass::of<PortalLayoutWebViewPlugin>(),
          VKTWebViewPluginClass::of<VeltraMobileClient::RecorderWebViewPlugin>(),
          VKTWebViewPluginClass::of<SearchWebViewPlugin>()})
        EXPECT_NE(std::find(classes.begin(), classes.end(), expected), classes.end());
    // The component is made from its type name "search", so this passes only if launch registered
    // that name with the search component.
    EXPECT_TRUE(std::dynamic_pointer_cast<SearchViewComponent>(
        VKTViewComponent::makeComponent("search", "qxSearch", {})));
}

TEST_F(ClientApplicationPluginTest, ClearingDataErasesTheClientsOwnData) {
    ASSERT_TRUE(PINStore::setPIN("1357"));
    setLastKnownUserToken(std::string("qx-user-sub"));
    int listCacheClears = 0;
    // Puts a counter in place of the real list cache, so the test sees the clearing being
    // requested without opening a database.
    VeltraMobileClient::ApplicationPlugin::setListCacheClearer([&] { ++listCacheClears; });
    // The whole folder around the index is to go, not just one file, so another file is placed in
    // it to be erased.
    const auto searchFolder = LocalSearchIndex::databaseURL().parent_path();
    std::filesystem::create_directories(searchFolder);
    std::ofstream(searchFolder / "LocalCache.db") << "qx";
    // A download, a photo and a file picked: the user's too.
    const std::filesystem::path kept[] = {
        HomeDownloads::folder() / "qx-open-cases.csv",
        UIImagePickerController::copiesFolder() / "A1" / "IMG_0002.JPG",
        UIDocumentPickerViewController::copiesFolder() / "B2" / "qx-notes.pdf"};
    for (const auto& file : kept) {
        // The folders may not exist yet, and an ofstream does not create them.
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "qx";
    }

    bool completed = false;
    // The flag is read straight after the call, so the completion has to run before clearData
    // returns.
    plugin->clearData([&] { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_FALSE(PINStore::isPINSet());
    EXPECT_EQ(lastKnownUserToken(), std::nullopt);
    EXPECT_EQ(listCacheClears, 1);
    EXPECT_FALSE(std::filesystem::exists(searchFolder));
    // Checks the folder that held each file. For the photo that is "A1", its own copy folder, so
    // an emptied folder left behind would fail as well.
    for (const auto& file : kept)
        EXPECT_FALSE(std::filesystem::exists(file.parent_path())) << file;
}

TEST_F(ClientApplicationPluginTest, ClearingDataAfterLaunchRemovesTheListCache) {
    // This time the test sets no clearer of its own, so clearing has to reach the real list
    // database through what launch set up.
    ASSERT_TRUE(plugin->applicationWillFinishLaunching(*UIApplication::shared(), {}));
    auto& coordinator = ListsDatabaseCoordinator::shared();
    // The connection is opened on the coordinator's own queue. The synchronous call returns only
    // when that is done, so the file can be checked on the next line.
    coordinator.queue()->sync([&] { coordinator.initializeConnection(); });
    ASSERT_TRUE(std::filesystem::exists(coordinator.databasePath()));

    bool completed = false;
    plugin->clearData([&] { completed = true; });
    EXPECT_TRUE(completed);
    // Both are needed: the connection has to be closed as well as the file removed, since an open
    // database can keep using a file that has been deleted.
    EXPECT_FALSE(coordinator.isOpen());
    EXPECT_FALSE(std::filesystem::exists(coordinator.databasePath()));
}

}  // namespace

namespace {

// The program's sample bundle, found from the test's folder upwards (the build lies in the tree).
std::shared_ptr<Bundle> sampleBundle() {
    // Starts from the running program's folder, so the result does not depend on the working
    // directory. The loop has no condition of its own: it ends at the first folder that holds the
    // bundle, or at the root.
    for (auto dir = std::filesystem::read_symlink("/proc/self/exe").parent_path();;
         dir = dir.parent_path()) {
        const auto candidate = dir / "DemoServer" / "DemoBundle";
        if (std::filesystem::exists(candidate / "Info.plist"))
            return Bundle::make(candidate);
        // The parent of the root is the root itself, so without this check the search would never
        // end.
        if (dir == dir.root_path())
            return nullptr;
    }
}

}  // namespace

TEST(ShellPlugins, TheSampleBundleLoadsEveryPluginTheClientShips) {
    const auto bundle = sampleBundle();
    // A null bundle means the search reached the root, and the next line would dereference it.
    ASSERT_NE(bundle, nullptr);
    const auto loaded = applicationPluginClasses(*bundle);
    // The bundle may load more plugins than these five. A missing one is reported by name, and the
    // loop goes on to the others.
    for (const char* name :
         {"VeltraMobileClient.ApplicationPlugin", "DiagnosticsTransferAppPlugin",
          "PINTimeoutsApplicationPlugin", "NotificationsApplicationPlugin", "BackgroundTimePlugin"})
        EXPECT_NE(std::find(loaded.begin(), loaded.end(), name), loaded.end()) << name;
}
