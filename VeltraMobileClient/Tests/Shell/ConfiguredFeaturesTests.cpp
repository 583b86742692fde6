#include <gtest/gtest.h>

#include <set>
#include <string>

#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfigurationManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Plugins/ApplicationPlugin.h"

namespace {

class ConfiguredFeaturesTest : public VeltraTest {
  protected:
    ~ConfiguredFeaturesTest() override {
        VKAConfigurationManager::defaultManager()->setConfiguration(nullptr);
    }
};

TEST_F(ConfiguredFeaturesTest, WithoutASourceOfItsOwnThePluginReadsTheConfigurationManager) {
    VeltraMobileClient::ApplicationPlugin plugin;
    plugin.declareConfiguredFeatures();
    EXPECT_EQ(plugin.declaredFeatures(), std::set<std::string>{"qxUsesMultiWebView"});

    auto manager = VKAConfigurationManager::defaultManager();
    auto configuration = VKAConfiguration::fromJSON(
        R"({"layout": {"type": "tabBar", "header": {"hidden": false}}, "offline": {"enabled": true}})");
    ASSERT_TRUE(configuration.isSuccess());
    manager->setConfiguration(configuration.value());
    EXPECT_EQ(plugin.declaredFeatures(),
              (std::set<std::string>{"qxUsesMultiWebView", "qxUsesNativeHeader", "qxUsesOffline"}));
    // The defaults: legacy layout, hidden header, no action sheets, offline off.
    manager->setConfiguration(VKAConfiguration::fromJSON("{}").value());
    EXPECT_EQ(plugin.declaredFeatures(), std::set<std::string>{});
}

}  // namespace
