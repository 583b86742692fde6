#pragma once
// A failed synchronisation run of the client store as an analytics event of the logbook
// "TRVXClientStore": the error, the device, the versions, the run's installation and
// synchronisation, and the device's recent log lines (with every credential masked). The server
// decides per logbook which failures are kept ("synchronizationErrorTypeFilteringMode": "NONE",
// "ALL_BUT_NETWORK_FAILURES", "ALL_FAILURES").

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Clock.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreStatus.h"
#include "VeltraOffline/Sources/Uploads/VKDAnalyticsLogbook.h"

class VKDAnalytics;
class VKTDiagnostics;

// The device's recent log lines: the last `maximumLogsCount` debug lines of the last
// `lastLogsTimeSeconds` seconds.
class VKDClientStoreDiagnosticsLogsProvider {
  public:
    static constexpr int defaultMaximumLogsCount = 2500;
    static constexpr int defaultLastLogsTimeSeconds = 900;

    explicit VKDClientStoreDiagnosticsLogsProvider(
        int maximumLogsCount = defaultMaximumLogsCount,
        int lastLogsTimeSeconds = defaultLastLogsTimeSeconds,
        std::shared_ptr<VKTDiagnostics> diagnostics = nullptr);
    virtual ~VKDClientStoreDiagnosticsLogsProvider() = default;

    // Each line followed by a line feed, oldest first, the session's secrets and every
    // credential-like value masked; on the diagnostics store's thread.
    virtual void getLastLogs(std::function<void(std::string)> completion) const;

    int maximumLogsCount() const { return maximumLogsCount_; }
    int lastLogsTimeSeconds() const { return lastLogsTimeSeconds_; }

  private:
    int maximumLogsCount_;
    int lastLogsTimeSeconds_;
    std::shared_ptr<VKTDiagnostics> diagnostics_;
};

class VKDClientStoreAnalytics {
  public:
    static constexpr const char* logbookName = "TRVXClientStore";
    static constexpr const char* eventDataErrorCodeKey = "qxClientErrorCode";
    static constexpr const char* eventDataErrorMessageKey = "qxClientErrorMessage";
    static constexpr const char* eventDataLogsKey = "qxLog";
    static constexpr const char* eventDataSynchronizationEndKey = "qxEnd";
    static constexpr const char* eventDataDeviceManufacturerKey = "qxDeviceManufacturer";
    static constexpr const char* eventDataDeviceModelKey = "qxDeviceModel";
    static constexpr const char* eventDataOSNameKey = "qxOSName";
    static constexpr const char* eventDataOSversionKey = "qxOSVersion";
    static constexpr const char* eventDataContainerVersionKey = "qxHybridClientVersion";
    static constexpr const char* eventDataInstallationIdKey = "qxInstallationId";
    static constexpr const char* eventDataSynchronizationIdKey = "qxSynchronizationId";
    static constexpr const char* eventDataSynchronizationTimestampKey =
        "qxSynchronizationTimestamp";
    static constexpr const char* deviceManufacturer = "Apple";

    VKDClientStoreAnalytics(std::shared_ptr<VKDAnalytics> analytics,
                            std::shared_ptr<VKDClientStoreDiagnosticsLogsProvider> logsProvider);
    explicit VKDClientStoreAnalytics(std::shared_ptr<VKDAnalytics> analytics);

    // The filter the offline library's application plug-in registers for the logbook.
    static bool clientStoreEventFilter(const std::string& mode, VKDAnalyticsEventType type,
                                       const VKDAnalyticsEventData& data);
    // Whether a failure would be kept at all (the check before the logs are read).
    bool shouldReportFailures() const;
    const std::shared_ptr<VKDClientStoreDiagnosticsLogsProvider>& logsProvider() const {
        return logsProvider_;
    }

    // The event of a failed run that ended at `synchronizationEnd`.
    static VKDAnalyticsEventData eventData(const std::optional<std::string>& logs,
                                           const VKDClientStoreStatus& status,
                                           Clock::Date synchronizationEnd);
    // Begins, logs into and ends the logbook; the completion runs on the analytics queue after.
    void reportFailure(const std::optional<std::string>& logs, const VKDClientStoreStatus& status,
                       Clock::Date synchronizationEnd, std::function<void()> completion) const;

  private:
    std::shared_ptr<VKDAnalytics> analytics_;
    std::shared_ptr<VKDClientStoreDiagnosticsLogsProvider> logsProvider_;
};
