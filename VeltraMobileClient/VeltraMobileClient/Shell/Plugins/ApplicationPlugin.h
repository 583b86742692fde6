#pragma once
// The client's application plug-in: at launch it registers the client's post-login layouts, the
// floating action button's view-component observer ("fab") and page plug-ins, declares to the
// server (through the user agent) which client capabilities the configuration switches on, renewing
// the declarations whenever the configuration changes, and it erases the client's own data when the
// application's data is cleared. Main thread.

#include <functional>
#include <optional>

#include "Platform/Foundation/Observation.h"
#include "VeltraMobileSDK/Sources/Core/VKTApplicationPlugin.h"

namespace VeltraMobileClient {

// What the declared features read of the current client configuration.
struct ConfiguredFeatureSwitches {
    bool actionSheetsEnabled = false;  // layout.actionSheets.enabled
    bool headerHidden = false;         // layout.header.hidden
    bool legacyLayout = false;         // layout.type is legacy
    bool offlineEnabled = false;       // offline.enabled
};

// The switches of the default configuration manager's configuration in force.
std::optional<ConfiguredFeatureSwitches> configurationManagerFeatureSwitches();

class ApplicationPlugin final : public VKTApplicationPlugin {
  public:
    static constexpr const char* registeredName = "VeltraMobileClient.ApplicationPlugin";
    static constexpr const char* configurationDidChangeNotification =
        "VKAConfigurationManagerDidChangeConfigurationNotification";
    static constexpr const char* actionSheetsFeature = "qxUsesActionSheets";
    static constexpr const char* nativeHeaderFeature = "qxUsesNativeHeader";
    static constexpr const char* multiWebViewFeature = "qxUsesMultiWebView";
    static constexpr const char* offlineFeature = "qxUsesOffline";

    // The switches of the current configuration, nothing while none is loaded; read whenever the
    // SDK collects the features. Without a source set, the default configuration manager's
    // configuration. Main thread.
    using ConfigurationSource = std::function<std::optional<ConfiguredFeatureSwitches>()>;
    static void setConfigurationSource(ConfigurationSource source);
    // The switches of the source set, else of the configuration manager's configuration.
    static std::optional<ConfiguredFeatureSwitches> currentFeatureSwitches();
    // Drops the list cache (its connection and store file); installed by the lists library.
    static void setListCacheClearer(std::function<void()> clearer);

    bool applicationWillFinishLaunching(UIApplication& application,
                                        const LaunchOptions& options) override;
    // Replaces the plug-in's declarations with the four configured features.
    void declareConfiguredFeatures();
    // PIN, list cache, the downloads and the pickers' copies of picked files, last known user,
    // then the web views' website data (not awaited); the completion is always called.
    void clearData(CompletionHandler<void()> completion) override;

    std::string description() const override { return "ApplicationPlugin"; }

  private:
    ObservationToken configurationObserver_;
};

}  // namespace VeltraMobileClient
