#pragma once
// What the server says about analytics: where closed logbooks go and, per logbook, which events
// are recorded. It is fetched from the server's event-logger configuration service when the
// client sets analytics up; the per-logbook settings are kept in the user defaults under
// "logbooksConfiguration", so a configured installation filters events from launch on.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/URL.h"

class VKDPrivateDataStorage;
class VKTHTTPSession;

class VKDAnalyticsConfiguration {
  public:
    static constexpr int VKDAnalyticsSendingLogbooksInterval = 300;
    static constexpr const char* logbooksConfigurationKey = "logbooksConfiguration";
    static constexpr const char* eventAlertsPath = "EventLogger/EventAlerts";
    static constexpr const char* configurationServiceName = "qzEventLoggerConfigurationService";
    static constexpr const char* loggerServiceName = "qzEventLoggerService";
    static constexpr double requestTimeout = 60;

    // Per logbook name, its settings by name.
    using LogbookSettings = std::map<std::string, std::map<std::string, std::string>>;
    using Completion = std::function<void(std::shared_ptr<const VKDAnalyticsConfiguration>)>;

    // Stores `logbookSpecific` under "logbooksConfiguration", replacing what was there.
    VKDAnalyticsConfiguration(std::optional<URL> serverEndpointUrl,
                              std::optional<std::int64_t> version, std::string applicationName,
                              std::string userId, LogbookSettings logbookSpecific);
    // Before any set-up: no endpoint, the stored settings.
    static std::shared_ptr<const VKDAnalyticsConfiguration> initial();
    // Builds one from the server when the SDK knows its service URL; the completion runs exactly
    // once, at once without a service URL, else on the session's queue. A configuration fetched
    // with a service URL always has an endpoint; a failed fetch keeps the stored settings.
    static void fetch(const std::shared_ptr<VKTHTTPSession>& session,
                      const std::shared_ptr<VKDPrivateDataStorage>& privateDataStorage,
                      Completion completion);

    // The stored settings, when they have the type above.
    static std::optional<LogbookSettings> storedLogbookSettings();

    const std::optional<URL>& serverEndpointUrl() const { return serverEndpointUrl_; }
    const std::optional<std::int64_t>& version() const { return version_; }
    const std::string& applicationName() const { return applicationName_; }
    int resendingInterval() const { return VKDAnalyticsSendingLogbooksInterval; }
    const std::string& userId() const { return userId_; }
    const LogbookSettings& logbookSpecific() const { return logbookSpecific_; }

  private:
    struct Unstored {};

  public:
    VKDAnalyticsConfiguration(Unstored, LogbookSettings logbookSpecific);

  private:
    std::optional<URL> serverEndpointUrl_;
    std::optional<std::int64_t> version_;
    std::string applicationName_;
    std::string userId_;
    LogbookSettings logbookSpecific_;
};
