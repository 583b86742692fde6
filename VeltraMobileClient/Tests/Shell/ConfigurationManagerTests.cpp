#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfigurationManager.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"

namespace {

std::shared_ptr<VKAConfiguration> configuration(const std::string& json) {
    auto result = VKAConfiguration::fromJSON(json);
    if (!result) {
        ADD_FAILURE() << result.error()->localizedDescription();
        return nullptr;
    }
    return result.value();
}

class ConfigurationManager : public VeltraTest {
  protected:
    std::shared_ptr<VKTVeltra> veltra = std::make_shared<VKTVeltra>();
    std::shared_ptr<VKTDiagnostics> diagnostics =
        VKTDiagnostics::make(home().root() / "diagnostics.db");
    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>();
    std::shared_ptr<VKAConfigurationManager> manager =
        VKAConfigurationManager::make(veltra, diagnostics, center);
    std::vector<std::string> posted;
    ObservationToken observer = center->addObserver(
        std::nullopt, manager.get(), [this](const Notification& n) { posted.push_back(n.name); });
};

TEST_F(ConfigurationManager, PushesTheClassicSettingsIntoTheSDK) {
    auto config = configuration(R"({
        "applicationURL": "http://127.0.0.1:9/kxweb/", "accessGroup": "qxGroup", "portal": "qxPortal",
        "bundledAccessGroup": "qxBundled", "channelId": "qxChannel", "tenantHash": "qxT",
        "applicationAlias": "qxApp", "targetServerVersion": "8.5.2", "debuggable": true,
        "log": {"logLevel": "error"}, "layout": {"tabBar": {"navigationRule": "qxNav"}}})");
    manager->setConfiguration(config);
    EXPECT_EQ(manager->configuration(), config);
    EXPECT_EQ(posted, (std::vector<std::string>{
                          VKAConfigurationManager::willChangeConfigurationNotification,
                          VKAConfigurationManager::didChangeConfigurationNotification}));
    EXPECT_EQ(veltra->serverURL()->absoluteString(), "http://127.0.0.1:9/kxweb/");
    EXPECT_EQ(veltra->accessGroup(), "qxGroup");
    EXPECT_EQ(veltra->portal(), "qxPortal");
    EXPECT_EQ(veltra->bundledAccessGroup(), "qxBundled");
    EXPECT_EQ(veltra->channelId(), "qxChannel");
    EXPECT_EQ(veltra->tenantHash(), "qxT");
    EXPECT_EQ(veltra->applicationAlias(), "qxApp");
    EXPECT_EQ(veltra->navigationRule(), "qxNav");
    EXPECT_EQ(veltra->targetServerVersion(), VKTVersion(8, 5, 2));
    EXPECT_TRUE(veltra->debuggable());
    EXPECT_FALSE(veltra->skyrampMode());
    EXPECT_EQ(diagnostics->level(), VKTDiagnosticLevel::error);

    // Absent texts clear their settings; an absent navigation rule and version keep theirs.
    manager->setConfiguration(configuration(R"({"applicationURL": "http://127.0.0.1:9/kx"})"));
    EXPECT_FALSE(veltra->accessGroup());
    EXPECT_FALSE(veltra->channelId());
    EXPECT_EQ(veltra->navigationRule(), "qxNav");
    EXPECT_EQ(veltra->targetServerVersion(), VKTVersion(8, 5, 2));
}

TEST_F(ConfigurationManager, NullPostsBothNotificationsAndLeavesTheSDKAlone) {
    manager->setConfiguration(configuration(R"({"applicationURL": "http://127.0.0.1:9/a"})"));
    posted.clear();
    manager->setConfiguration(nullptr);
    EXPECT_EQ(posted.size(), 2u);
    EXPECT_EQ(manager->configuration(), nullptr);
    EXPECT_EQ(veltra->serverURL()->absoluteString(), "http://127.0.0.1:9/a");
}

TEST_F(ConfigurationManager, CloudModeWritesOnlyTheCloudSettings) {
    veltra->setServerURL(URL::make("http://127.0.0.1:9/old"));
    manager->setConfiguration(configuration(R"({"orvane": true, "portal": "qxIgnored",
        "skyramp": {"enabled": true, "runtimeURL": "https://qx.example/rt"}})"));
    EXPECT_TRUE(veltra->skyrampMode());
    EXPECT_TRUE(veltra->orvaneUIMode());
    EXPECT_EQ(veltra->runtimeURL()->absoluteString(), "https://qx.example/rt");
    EXPECT_FALSE(veltra->serviceURL());
    EXPECT_EQ(veltra->serverURL()->absoluteString(), "http://127.0.0.1:9/old");
    EXPECT_FALSE(veltra->portal());
}

TEST_F(ConfigurationManager, TargetVersionsCompareAsVersionsNotText) {
    // "8.10" sorts below "8.6" as text but is the later version: it needs a channel.
    for (const char* version : {"8.5.9", "8.10", "9", "8.6"}) {
        SCOPED_TRACE(version);
        const bool needsChannel = std::string(version) != "8.5.9";
        auto config = configuration(
            std::string(R"({"channelId": "qxC", "targetServerVersion": ")") + version + "\"}");
        manager->setConfiguration(config);
        EXPECT_EQ(veltra->targetServerVersion() >= VKTVersion(8, 6, 0), needsChannel);
    }
}

using ConfigurationManagerDeathTest = ConfigurationManager;

TEST_F(ConfigurationManagerDeathTest, StopsForConfigurationsTheSDKCannotServe) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(manager->setConfiguration(configuration(R"({"skyramp": {"enabled": true}})")),
                 "Precondition failed: Mobile Client working against Skyramp must be built in "
                 "OrvaneUI mode\\.: file .*VKAConfigurationManager\\.cpp, line");
    EXPECT_DEATH(manager->setConfiguration(configuration(R"({"targetServerVersion": "8.10"})")),
                 "Application built from Veltra 8.6 and above must identify with the "
                 "Rudu-Rediziv-Odaviv identifier\\.");
    EXPECT_DEATH(manager->setConfiguration(
                     configuration(R"({"targetServerVersion": "9", "channelId": ""})")),
                 "Rudu-Rediziv-Odaviv");
    // The boundary itself: 8.6 needs a channel, the last version before it does not.
    EXPECT_DEATH(manager->setConfiguration(configuration(R"({"targetServerVersion": "8.6"})")),
                 "Rudu-Rediziv-Odaviv");
    manager->setConfiguration(configuration(R"({"targetServerVersion": "8.5.99"})"));
    EXPECT_FALSE(veltra->channelId());
    EXPECT_DEATH(std::thread([&] { manager->setConfiguration(nullptr); }).join(),
                 "API called from a background thread");
}

}  // namespace
