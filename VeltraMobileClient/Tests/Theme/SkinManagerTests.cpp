/*
 * Follows a skin from portal metadata into the cache file and from there, or from the SDK's
 * default, into the skin manager. The fixture posts metadata on the notification center that the
 * manager was made with, and the tests then look at the file, the applied skin and the number of
 * styler calls. The final test runs in a process of its own, because it needs the SDK's bundle to
 * be unregistered.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ApplicationLocaleManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ApplicationSkinManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/PortalMetadata.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkin.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"

namespace {

namespace fs = std::filesystem;

// Ignores the skin it is given and counts the calls, which is enough to tell whether applying a
// skin got as far as the stylers.
class CountingStyler final : public ApplicationSkinManagerStyling {
  public:
    void style(const VKTSkin&) override { ++calls; }
    int calls = 0;
};

class ApplicationSkinManagerTest : public VeltraTest {
  protected:
    ApplicationSkinManagerTest() { registerSDKBundle(); }

    void postPortalMetadata(std::string_view json) {
        center->post(ApplicationLocaleManager::portalConfigurationNotification, nullptr,
                     PortalMetadata::userInfo(pageDictionary(json)));
    }

    // Returns the file byte for byte, so tests can check the exact text that was written. A file
    // that cannot be opened gives an empty string.
    static std::string cachedText() {
        std::ifstream file(ApplicationSkinManager::cachedSkinPath(), std::ios::binary);
        std::ostringstream out;
        out << file.rdbuf();
        return out.str();
    }

    // The SDK's skin manager announces on the default center.
    std::shared_ptr<NotificationCenter> center = NotificationCenter::defaultCenter();
    std::shared_ptr<VKTSkinManager> skinManager = std::make_shared<VKTSkinManager>();
    std::shared_ptr<CountingStyler> styler = std::make_shared<CountingStyler>();
    // Declared last because its initializer uses the three members above. For the same reason it
    // is destroyed before them.
    std::shared_ptr<ApplicationSkinManager> manager =
        ApplicationSkinManager::make(skinManager, {styler}, center);
};

TEST_F(ApplicationSkinManagerTest, PortalSkinIsCachedWholeForTheNextStart) {
    postPortalMetadata(
        R"({"skin": {"labels": {"qxTitle": {"label": {"color": "#112233"}}}}, "locale": {}})");
    // Only the value under "skin" is stored, in compact form; the wrapper and the "locale" entry
    // next to it are gone.
    EXPECT_EQ(cachedText(), R"({"labels":{"qxTitle":{"label":{"color":"#112233"}}}})");
    const auto folder = ApplicationSkinManager::cachedSkinPath().parent_path();
    // Exactly one entry means that writing the skin left no temporary file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    // Metadata without a skin leaves the cached file as it was.
    postPortalMetadata(R"({"skin": "not an object"})");
    postPortalMetadata(R"({"locale": {}})");
    EXPECT_EQ(cachedText(), R"({"labels":{"qxTitle":{"label":{"color":"#112233"}}}})");

    const auto cached = ApplicationSkinManager::loadCachedSkin();
    EXPECT_TRUE(cached.contains("labels"));
}

TEST_F(ApplicationSkinManagerTest, StartAppliesTheCachedSkinElseTheDefaultAndRunsTheStylers) {
    // No skin has been cached yet, so loading throws, while applySkin() below copes with the same
    // situation by using the default skin.
    EXPECT_THROW(ApplicationSkinManager::loadCachedSkin(), std::exception);
    manager->applySkin(nullptr);
    ASSERT_TRUE(skinManager->skin());
    EXPECT_EQ(styler->calls, 1);

    // An output stream does not create folders, and nothing has been cached so far that would have
    // made this one.
    fs::create_directories(ApplicationSkinManager::cachedSkinPath().parent_path());
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the next line reads it.
    std::ofstream(ApplicationSkinManager::cachedSkinPath()) << "{ not json";
    EXPECT_THROW(ApplicationSkinManager::loadCachedSkin(), std::exception);
    manager->applySkin(nullptr);
    // The broken file did not stop the second run: the styler was called once more, from 1 to 2.
    EXPECT_EQ(styler->calls, 2);

    // Valid JSON that is not an object is treated differently from broken JSON: it loads as an
    // empty skin and does not throw.
    std::ofstream(ApplicationSkinManager::cachedSkinPath()) << "[1, 2]";
    EXPECT_TRUE(ApplicationSkinManager::loadCachedSkin().empty());
}

// The SDK's default skin is looked up in the SDK's bundle; without that bundle building the skin
// fails with the platform's file error, which is logged and leaves the skin manager as it was.
TEST(ApplicationSkinManagerDeathTest, AMissingSDKBundleKeepsThePreviousSkinInsteadOfStopping) {
    // This style starts the test program afresh for the child, so bundles registered by earlier
    // tests are not inherited as they would be by a plain fork. The fixture is not used either,
    // since its constructor registers the SDK's bundle.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code carries the result: 2 if the bundle was found after all, 1 if a skin was set
    // or a styler ran, and 0 if nothing changed.
    EXPECT_EXIT(
        {
            // Not registered in this test's own process: the SDK's bundle cannot be found.
            if (const auto sdk = VKTVeltra::sdkBundle();
                sdk && sdk->pathForResource("default-skin", "json"))
                std::_Exit(2);
            const auto skinManager = std::make_shared<VKTSkinManager>();
            const auto styler = std::make_shared<CountingStyler>();
            const auto manager = ApplicationSkinManager::make(skinManager, {styler},
                                                              NotificationCenter::defaultCenter());
            manager->applySkin(nullptr);
            std::_Exit(!skinManager->skin() && styler->calls == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
