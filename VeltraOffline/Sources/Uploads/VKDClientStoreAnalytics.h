#pragma once
// Records the failure of a synchronisation run in the "TRVXClientStore" logbook when that
// logbook accepts it, with the event-data key names the server reads. The logbooks themselves
// are not built yet (VKDAnalytics accepts no event), so a failure is only reported onwards.

#include <functional>
#include <memory>
#include <string>

#include "VeltraOffline/Sources/ClientStore/VKDClientStoreStatus.h"

class VKDAnalytics;

class VKDClientStoreAnalytics {
  public:
    static constexpr const char* logbookName = "TRVXClientStore";
    static constexpr int maximumLogsCount = 2500;
    static constexpr int lastLogsTimeSeconds = 900;

    struct Keys {
        std::string errorCode = "qxClientErrorCode";
        std::string errorMessage = "qxClientErrorMessage";
        std::string logs = "qxLog";
        std::string synchronizationEnd = "qxEnd";
        std::string deviceManufacturer = "qxDeviceManufacturer";
        std::string deviceModel = "qxDeviceModel";
        std::string osName = "qxOSName";
        std::string osVersion = "qxOSVersion";
        std::string containerVersion = "qxHybridClientVersion";
        std::string installationId = "qxInstallationId";
        std::string synchronizationId = "qxSynchronizationId";
        std::string synchronizationTimestamp = "qxSynchronizationTimestamp";
    };

    VKDClientStoreAnalytics(std::shared_ptr<VKDAnalytics> analytics, Keys keys);
    explicit VKDClientStoreAnalytics(std::shared_ptr<VKDAnalytics> analytics)
        : VKDClientStoreAnalytics(std::move(analytics), Keys()) {}

    // Records the failed status when the logbook accepts it, then calls `done` (at once when it
    // does not).
    void reportFailure(const VKDClientStoreStatus& status, std::function<void()> done) const;

    const Keys& keys() const { return keys_; }

  private:
    std::shared_ptr<VKDAnalytics> analytics_;
    Keys keys_;
};
