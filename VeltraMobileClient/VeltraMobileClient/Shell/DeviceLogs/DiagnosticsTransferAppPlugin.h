#pragma once
// Asks the server whether it wants the device's log whenever the application finishes
// launching, returns to the foreground or receives a new configuration, for the signed-in user
// (or the last one). Never in cloud mode; the outcome is only logged.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/NotificationCenter.h"
#include "VeltraMobileSDK/Sources/Core/VKTApplicationPlugin.h"

class VKAConfiguration;
class VKAConfigurationManager;
class VKTAuthenticationSession;
class VKTDiagnostics;
class VKTHTTPSession;
class VKTVeltra;

class DiagnosticsTransferAppPlugin : public VKTApplicationPlugin {
  public:
    static constexpr const char* className = "DiagnosticsTransferAppPlugin";

    struct Dependencies {
        std::shared_ptr<VKAConfigurationManager> configurationManager;  // default manager
        std::shared_ptr<NotificationCenter> notificationCenter;         // default center
        std::shared_ptr<VKTAuthenticationSession> session;              // default session
        std::shared_ptr<VKTHTTPSession> httpSession;                    // shared session
        std::shared_ptr<VKTVeltra> veltra;                              // shared settings
        std::shared_ptr<VKTDiagnostics> diagnostics;                    // shared diagnostics
        // The user who last signed in, when the session has no claims; by default the last
        // known user of the keychain.
        std::function<std::optional<std::string>()> lastKnownUser;
    };

    DiagnosticsTransferAppPlugin();
    explicit DiagnosticsTransferAppPlugin(Dependencies dependencies);

    const std::shared_ptr<VKAConfiguration>& currentConfiguration() const {
        return currentConfiguration_;
    }

    UIApplicationDelegateMethods implementedMethods() const override;
    bool applicationDidFinishLaunching(UIApplication& application,
                                       const LaunchOptions& options) override;
    void applicationWillEnterForeground(UIApplication& application) override;
    void onConfigurationChanged();
    // Queues the check on the main queue unless there is no configuration or it is in cloud mode.
    void checkForLogRequest();
    std::string description() const override { return className; }

  private:
    void transfer();

    Dependencies dependencies_;
    std::shared_ptr<VKAConfiguration> currentConfiguration_;
    ObservationToken observer_;
};
