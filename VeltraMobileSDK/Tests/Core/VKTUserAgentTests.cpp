/*
 * Tests the user agent text in two layers: composing it from given parts, and the current text
 * built from the device, the SDK's version and the features that plug-ins declare. The fixture
 * writes an application bundle to disk and points the process at it through an environment
 * variable. The current text is cached and refreshed through the main queue, so several tests read
 * or clear it from another thread while the main thread either runs that queue or deliberately
 * does not.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIDevice.h"
#include "TestSupport/ParamName.h"
#include "TestSupport/TestSupport.h"
#include "VeltraMobileSDK/Sources/Core/ApplicationPlugin.h"
#include "VeltraMobileSDK/Sources/Core/VKTApplicationPlugin.h"
#include "VeltraMobileSDK/Sources/Core/VKTApplicationPluginManager.h"
#include "VeltraMobileSDK/Sources/Core/VKTUserAgent.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"

namespace {

struct ComposeCase {
    const char* model;
    const char* systemVersion;
    const char* sdkVersion;
    std::set<std::string> features;
    const char* expected;
};

void PrintTo(const ComposeCase& example, std::ostream* out) {
    *out << example.expected;
}

class UserAgentComposition : public ::testing::TestWithParam<ComposeCase> {};

TEST_P(UserAgentComposition, IsTheExactText) {
    const auto& c = GetParam();
    EXPECT_EQ(VKTUserAgent::compose(c.model, c.systemVersion, c.sdkVersion, c.features),
              c.expected);
}

// The dots of the system version become underscores, so 17.2.1 gives 17_2_1, while the SDK version
// keeps its dots. An iPad still reads "iPhone OS". Features follow the order of std::set, which
// compares bytes and so puts "B" before "a", and an empty set leaves "()".
INSTANTIATE_TEST_SUITE_P(
    Cases, UserAgentComposition,
    ::testing::Values(
        ComposeCase{"iPhone",
                    "17.2.1",
                    "1.2",
                    {"qxMotion", "qxBrowser", "qxDocuments", "qxBarcodeScanner"},
                    "Mozilla/5.0 (iPhone; iPhone OS 17_2_1) AppleWebKit/604.4.7 VeltraMobile/1.2 "
                    "(qxBarcodeScanner, qxBrowser, qxDocuments, qxMotion)"},
        ComposeCase{"iPad",
                    "16.0",
                    "1.0.5",
                    {},
                    "Mozilla/5.0 (iPad; iPhone OS 16_0) AppleWebKit/604.4.7 VeltraMobile/1.0.5 ()"},
        ComposeCase{
            "iPhone",
            "17",
            "2",
            {"b", "B", "a"},
            "Mozilla/5.0 (iPhone; iPhone OS 17) AppleWebKit/604.4.7 VeltraMobile/2 (B, a, b)"}),
    veltra::testing::paramNameBy(&ComposeCase::expected));

// An application whose bundle carries the SDK framework (version 1.2.0, listing the SDK's plug-in).
class VKTUserAgentTest : public VeltraTest {
  protected:
    // The device's own values are already held in the members below, which are initialised before
    // this body changes them. The plists are written before the variable names the bundle, so
    // nothing can read a half-made one.
    VKTUserAgentTest() {
        writeInfo(bundle_.path(), {{"CFBundleName", "TestApp"}});
        writeInfo(bundle_.path() / "Frameworks" / "VeltraMobileSDK.framework",
                  {{"CFBundleName", "VeltraMobileSDK"},
                   {"CFBundleShortVersionString", "1.2.0"},
                   {"VKTApplicationPluginClasses", PropertyList::Array{"ApplicationPlugin"}}});
        ::setenv("VELTRA_BUNDLE", bundle_.path().c_str(), 1);
        UserDefaults::resetStandardUserDefaults();
        UIDevice::current().setModel("iPhone");
        UIDevice::current().setSystemVersion("17.2.1");
    }
    // The device's settings are the process's: a later test reads the ones it found.
    ~VKTUserAgentTest() override {
        ::unsetenv("VELTRA_BUNDLE");
        UIDevice::current().setModel(model_);
        UIDevice::current().setSystemVersion(systemVersion_);
    }

    // ASSERT_TRUE returns from the function it stands in, which must therefore return void. A
    // failed write is reported but does not stop the constructor that called this.
    static void writeInfo(const std::filesystem::path& folder, PropertyList::Dictionary info) {
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(PropertyList(std::move(info))
                        .writeFile(folder / "Info.plist", PropertyList::Format::xml));
    }

    TemporaryDirectory bundle_{"app"};
    const std::string model_ = UIDevice::current().model();
    const std::string systemVersion_ = UIDevice::current().systemVersion();
};

TEST_F(VKTUserAgentTest, AfterLaunchTheUserAgentListsTheSDKsFeatures) {
    auto app = UIApplication::shared();
    app->setDelegate(std::make_shared<UIApplicationDelegate>());
    // The plug-in is present before launch, but the text below still lists no feature. That
    // separates loading a plug-in from its declaring features.
    ASSERT_NE(VKTApplicationPluginManager::shared()->plugin<VeltraMobileSDK::ApplicationPlugin>(),
              nullptr);
    // The framework's version 1.2.0 appears as 1.2.
    EXPECT_EQ(VKTUserAgent::current(),
              "Mozilla/5.0 (iPhone; iPhone OS 17_2_1) AppleWebKit/604.4.7 VeltraMobile/1.2 ()");

    // The read above has already cached a text without features, so launching must also refresh
    // it.
    app->launch();
    EXPECT_EQ(VKTUserAgent::current(),
              "Mozilla/5.0 (iPhone; iPhone OS 17_2_1) AppleWebKit/604.4.7 VeltraMobile/1.2 "
              "(qxBarcodeScanner, qxBrowser, qxDocuments, qxMotion)");
    EXPECT_EQ(VKTVeltra::shared()->userAgent(), VKTUserAgent::current());
}

TEST_F(VKTUserAgentTest, AFirstReadOffTheMainThreadWaitsForTheMainQueue) {
    auto text = std::async(std::launch::async, [] { return VKTUserAgent::current(); });
    // Calling get() right away would block the main thread while the reader waits for main-queue
    // work, and neither would move. A wait of zero seconds just asks whether the result is there,
    // so the queue keeps running in between.
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] { return text.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(text.get(),
              "Mozilla/5.0 (iPhone; iPhone OS 17_2_1) AppleWebKit/604.4.7 VeltraMobile/1.2 ()");
}

TEST_F(VKTUserAgentTest, ADeclarationChangesTheTextAtTheNextRefreshNotAtTheNextRead) {
    auto plugin = VKTApplicationPluginManager::shared()->plugins().at(0);
    std::string feature = "qxOne";
    // The closure holds the variable by reference, so changing it alters what the plug-in would
    // answer without a new declaration. The text still says qxOne because a read does not ask
    // again.
    plugin->declareFeature([&] { return std::optional<std::string>(feature); });
    EXPECT_TRUE(VKTUserAgent::current().ends_with("(qxOne)"));
    feature = "qxTwo";
    EXPECT_TRUE(VKTUserAgent::current().ends_with("(qxOne)")) << "cached";

    // Cleared from another thread: the next read no longer lists the feature.
    auto cleared = std::async(std::launch::async, [plugin] { plugin->clearDeclaredFeatures(); });
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] { return cleared.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(VKTUserAgent::current().ends_with(" ()"));
    // Work queued by the clearing thread may still be waiting here. Running it must not bring the
    // old feature back.
    drainMainQueue();
    EXPECT_TRUE(VKTUserAgent::current().ends_with(" ()"));
}

TEST_F(VKTUserAgentTest, ClearingFromAThreadThatTheMainThreadWaitsForEnds) {
    auto plugin = VKTApplicationPluginManager::shared()->plugins().at(0);
    plugin->declareFeature([] { return std::optional<std::string>("qxOne"); });
    ASSERT_TRUE(VKTUserAgent::current().ends_with("(qxOne)"));
    // The main thread waits without running main-queue work, as it does while it waits for an
    // operation that clears.
    auto cleared = std::async(std::launch::async, [plugin] { plugin->clearDeclaredFeatures(); });
    // Gives the clearing thread five seconds while no main-queue work runs. If it is still busy
    // the queue is run after all, because the future's destructor would otherwise wait for the
    // thread without end.
    if (!waitForReady(cleared, std::chrono::seconds(5))) {
        ASSERT_TRUE(pumpMainQueueUntil([&] {
            return cleared.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        }));
    }
    EXPECT_TRUE(VKTUserAgent::current().ends_with(" ()"));
    drainMainQueue();
    EXPECT_TRUE(VKTUserAgent::current().ends_with(" ()"));
}

// Declares its feature in the constructor, which runs while the manager is still creating its
// plug-ins. A declaration that asked for the shared manager would enter that unfinished creation
// again.
class FeatureAtCreationPlugin : public VKTApplicationPlugin {
  public:
    FeatureAtCreationPlugin() {
        declareFeature([] { return std::optional<std::string>("qxDeclaredAtCreation"); });
    }
};
// The bundle's plist lists this registered name, not the class name.
VKT_REGISTER_APPLICATION_PLUGIN(FeatureAtCreationPlugin, "FeatureAtCreation");

// The manager is made once per process, so a child process makes it: a hang then fails the
// test instead of stopping the run.
TEST_F(VKTUserAgentTest, APluginMayDeclareAFeatureWhileTheManagerIsBeingCreated) {
    // The child is named in full, with its DISABLED_ prefix, since an ordinary run leaves it out.
    TestProcess child(
        "VKTUserAgentTest.DISABLED_ChildDeclaresAFeatureWhileTheManagerIsBeingCreated");
    EXPECT_EQ(child.wait(), 0);
}

TEST_F(VKTUserAgentTest, DISABLED_ChildDeclaresAFeatureWhileTheManagerIsBeingCreated) {
    if (!TestProcess::isChild())
        GTEST_SKIP() << "runs as the child of its parent test";
    // A bundle of its own: the fixture's may already be loaded.
    TemporaryDirectory bundle("declaring-app");
    // This bundle has no SDK framework and lists one plug-in, so the manager must hold exactly one
    // and the text ends with that plug-in's feature alone.
    writeInfo(bundle.path(),
              {{"CFBundleName", "TestApp"},
               {"VKTApplicationPluginClasses", PropertyList::Array{"FeatureAtCreation"}}});
    ::setenv("VELTRA_BUNDLE", bundle.path().c_str(), 1);
    // The first use creates the manager for the whole process, so the variable has to name the new
    // bundle before this line.
    auto manager = VKTApplicationPluginManager::shared();
    ASSERT_EQ(manager->plugins().size(), 1u);
    EXPECT_TRUE(VKTUserAgent::current().ends_with("(qxDeclaredAtCreation)"))
        << VKTUserAgent::current();
}

}  // namespace
