// Each test of the client's executable finds the status bar styles that an applied theme leaves
// behind, the configuration manager (over the SDK's settings of that test), the skin manager the
// root keeps (over the SDK's skin manager of that test) and the offline library's analytics
// (which would answer a later test's foreground) as a new process would, so
// that the executable runs whole in one process as well as one test per process. (The SDK's own
// objects are reset by its listener.)

#include <gtest/gtest.h>

#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PlaceholderViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfigurationManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ApplicationSkinManager.h"
#include "VeltraOffline/Sources/Uploads/VKDAnalytics.h"

namespace {

class ClientProcessStateResets : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        OrvaneViewController::setThemeStatusBarStyle(std::nullopt);
        PlaceholderViewController::setThemeStatusBarStyle(std::nullopt);
        VKAConfigurationManager::resetDefaultManagerForTesting();
        ApplicationSkinManager::resetSharedForTesting();
        resetSharedAnalyticsForTesting();
    }
};

[[maybe_unused]] const bool installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new ClientProcessStateResets);
    return true;
}();

}  // namespace
