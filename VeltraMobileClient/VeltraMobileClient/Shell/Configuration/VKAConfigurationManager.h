#pragma once
// Holds the client configuration in force and is the one place where it reaches the SDK: setting
// it writes the server, runtime and service URLs, the modes, access groups, portal, channel,
// tenant and application alias into VKTVeltra and the level into VKTDiagnostics. Observers hear
// a notification before and after each change and read `configuration()` again.

#include <memory>
#include <mutex>
#include "Platform/Foundation/Mutex.h"

class NotificationCenter;
class VKAConfiguration;
class VKTDiagnostics;
class VKTVeltra;

class VKAConfigurationManager {
  public:
    static constexpr const char* willChangeConfigurationNotification =
        "VKAConfigurationManagerWillChangeConfigurationNotification";
    static constexpr const char* didChangeConfigurationNotification =
        "VKAConfigurationManagerDidChangeConfigurationNotification";

    static constexpr const char* skyrampNeedsOrvaneMessage =
        "Mobile Client working against Skyramp must be built in OrvaneUI mode.";
    static constexpr const char* channelIdentifierRequiredMessage =
        "Application built from Veltra 8.6 and above must identify with the "
        "Rudu-Rediziv-Odaviv identifier.";

    // The shared manager, over the shared SDK settings, diagnostics and notification center.
    static const std::shared_ptr<VKAConfigurationManager>& defaultManager();
    // Test-only: the next defaultManager() is made anew, over the shared objects of that time
    // and without a configuration. Call it between tests, while nothing else runs.
    static void resetDefaultManagerForTesting();
    static std::shared_ptr<VKAConfigurationManager> make(
        std::shared_ptr<VKTVeltra> veltra, std::shared_ptr<VKTDiagnostics> diagnostics,
        std::shared_ptr<NotificationCenter> notificationCenter);

    // Any thread.
    std::shared_ptr<VKAConfiguration> configuration() const;
    // Main thread. Nothing reaches the SDK for a null configuration; both notifications are
    // posted either way. Stops the process for a cloud configuration outside Orvane mode, and
    // for a target server 8.6 or later without a channel identifier.
    void setConfiguration(std::shared_ptr<VKAConfiguration> configuration);

    VKAConfigurationManager(std::shared_ptr<VKTVeltra> veltra,
                            std::shared_ptr<VKTDiagnostics> diagnostics,
                            std::shared_ptr<NotificationCenter> notificationCenter);

  private:
    void updateSDKSettings(const VKAConfiguration& configuration);

    const std::shared_ptr<VKTVeltra> veltra_;
    const std::shared_ptr<VKTDiagnostics> diagnostics_;
    const std::shared_ptr<NotificationCenter> notificationCenter_;
    mutable veltra::Mutex mutex_;  // guards configuration_ only; nothing is called under it
    std::shared_ptr<VKAConfiguration> configuration_ GUARDED_BY(mutex_);
};
