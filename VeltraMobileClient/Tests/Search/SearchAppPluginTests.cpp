/*
 * Checks the stored search phrases and the plugin that configures searching. The fixture takes a
 * plugin through both launch calls and posts portal metadata to it as notifications, and the tests
 * read the outcome from the plugin and from the shared SearchIndexCoordinator. Phrases are kept in
 * the standard user defaults, which outlast a single test, so they are reset around the work.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/UIApplication.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/NotificationsApplicationPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/LocalSearchIndex.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/RemoteSearchIndex.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchAppPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchIndexCoordinator.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchPhraseStore.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/PortalMetadata.h"

namespace {

TEST(SearchPhraseStore, KeepsPhrasesMostRecentFirstWithoutRepeats) {
    UserDefaults::resetStandardUserDefaults();
    EXPECT_TRUE(SearchPhraseStore::phrases().empty());
    // Adding "qxone" a second time moves it to the front instead of storing it twice, and "qxtwo "
    // keeps its trailing space.
    for (const char* phrase : {"qxone", "qxtwo ", "qxone"})
        SearchPhraseStore::add(phrase);
    EXPECT_EQ(SearchPhraseStore::phrases(), (std::vector<std::string>{"qxone", "qxtwo "}));
    SearchPhraseStore::remove("qxone");
    EXPECT_EQ(SearchPhraseStore::phrases(), std::vector<std::string>{"qxtwo "});
    // A stored value of another form reads as no phrases.
    UserDefaults::standard()->setObject(PropertyList::Array{"qx", 1},
                                        SearchPhraseStore::defaultsKey);
    EXPECT_TRUE(SearchPhraseStore::phrases().empty());
    UserDefaults::resetStandardUserDefaults();
}

class SearchAppPluginTest : public VeltraTest {
  protected:
    SearchAppPluginTest() {
        auto& application = *UIApplication::shared();
        EXPECT_TRUE(plugin->applicationWillFinishLaunching(application, std::nullopt));
        EXPECT_TRUE(plugin->applicationDidFinishLaunching(application, std::nullopt));
    }
    ~SearchAppPluginTest() override { UserDefaults::resetStandardUserDefaults(); }
    // Tests read the plugin right after this returns, so they depend on the notification being
    // handled before post() comes back.
    static void post(const std::string& metadata) {
        NotificationCenter::defaultCenter()->post(
            NotificationsApplicationPlugin::portalConfigurationNotification, nullptr,
            PortalMetadata::userInfo(pageDictionary(metadata)));
    }
    // Gives -1 when no remote index is registered, so that case fails the comparison with a phrase
    // length instead of dereferencing null.
    static int remotePhraseLength() {
        const auto remote = SearchIndexCoordinator::shared()->firstIndex<RemoteSearchIndex>();
        return remote ? remote->minimumPhraseLength() : -1;
    }

    std::shared_ptr<SearchAppPlugin> plugin = std::make_shared<SearchAppPlugin>();
};

TEST_F(SearchAppPluginTest, ReadsTheConfigurationFromEachPortalAndKeepsTheLastGoodOne) {
    EXPECT_FALSE(plugin->configuration());
    post(R"({"search": {"categories": [{"id": "qxClaims", "title": "Claims"},)"
         R"( {"id": "qxPeople", "title": "People"}], "remoteSearchPhraseLength": 4}})");
    ASSERT_TRUE(plugin->configuration());
    EXPECT_EQ(plugin->configuration()->categories.size(), 2u);
    EXPECT_EQ(remotePhraseLength(), 4);

    // A portal without search metadata, or with broken metadata, keeps the configuration.
    for (const char* broken :
         {R"({"notifications": {}})", R"({"search": {"categories": [{"id": "qx"}]}})"}) {
        // The second text has a category without a title, and that one entry rejects the whole
        // search section, so the count stays at 2.
        post(broken);
        ASSERT_TRUE(plugin->configuration());
        EXPECT_EQ(plugin->configuration()->categories.size(), 2u);
    }
    // An empty category list is valid and replaces the two categories. The phrase length is absent
    // here and falls back to the default rather than staying at 4.
    post(R"({"search": {"categories": []}})");
    EXPECT_TRUE(plugin->configuration()->categories.empty());
    EXPECT_EQ(remotePhraseLength(), SearchConfiguration::defaultRemoteSearchPhraseLength);
}

TEST_F(SearchAppPluginTest, ClearingTheDataForgetsPhrasesAndTheDownloadedIndex) {
    SearchPhraseStore::add("qxphrase");
    // No session is needed, since making the index is enough to create the database file.
    auto index = LocalSearchIndex::make(nullptr);
    ASSERT_TRUE(std::filesystem::exists(LocalSearchIndex::databaseURL()));
    // A live index makes its deleted file again at once, empty.
    index.reset();
    bool cleared = false;
    // The flag is read on the next line, so the completion has to run before clearData returns.
    plugin->clearData([&] { cleared = true; });
    EXPECT_TRUE(cleared);
    EXPECT_TRUE(SearchPhraseStore::phrases().empty());
    EXPECT_FALSE(std::filesystem::exists(LocalSearchIndex::databaseURL()));
}

}  // namespace
