#pragma once
// The synchronisation engine as the client store service drives it: its configuration, the
// chunk size of forwarded actions, the action queue, the handlers of its statuses and progress,
// and the restore of a run after a relaunch.
//
// Stand-in until the streamed synchronisation protocol is built: a run fails at once with code 1
// "Synchronization is not built yet." (VKDSynchronization), and a restore fails the same way.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "VeltraOffline/Sources/ClientStore/VKDClientStoreConfiguration.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreStatus.h"
#include "VeltraOffline/Sources/Synchronization/VKDPreliminaryData.h"

class VKDActionQueue;
class VKDDAOProvider;
class VKDPrivateDataStorage;

using VKDClientStoreStatusHandler = std::function<void(VKDClientStoreStatusPtr status)>;
using VKDClientStoreProgressHandler =
    std::function<void(std::optional<VKDClientStoreProgress> progress)>;

// The failure of every run until the protocol exists.
VKDClientStoreError VKDSynchronizationNotBuiltError();

class VKDDataSynchronization {
  public:
    VKDDataSynchronization(std::shared_ptr<VKDDAOProvider> daoProvider,
                           std::shared_ptr<VKDPrivateDataStorage> privateDataStorage);
    virtual ~VKDDataSynchronization() = default;

    VKDClientStoreConfigurationPtr configuration() const;
    void setConfiguration(VKDClientStoreConfigurationPtr configuration);
    // Nothing or 0: no chunking.
    std::optional<std::uint64_t> maxNumberOfActionsPerRequest() const;
    void setMaxNumberOfActionsPerRequest(std::optional<std::uint64_t> value);

    void setClientStoreStatusHandler(VKDClientStoreStatusHandler handler);
    void setClientStoreProgressHandler(VKDClientStoreProgressHandler handler);

    const std::shared_ptr<VKDActionQueue>& actionQueue() const { return actionQueue_; }
    const std::shared_ptr<VKDDAOProvider>& daoProvider() const { return daoProvider_; }

    // Resumes a run whose background request survived a relaunch. Throws.
    virtual void restore(const std::optional<VKDRestoreData>& data);

  private:
    std::shared_ptr<VKDDAOProvider> daoProvider_;
    std::shared_ptr<VKDPrivateDataStorage> privateDataStorage_;
    std::shared_ptr<VKDActionQueue> actionQueue_;
    mutable std::mutex mutex_;
    VKDClientStoreConfigurationPtr configuration_;
    std::optional<std::uint64_t> maxNumberOfActionsPerRequest_;
    VKDClientStoreStatusHandler statusHandler_;
    VKDClientStoreProgressHandler progressHandler_;
};
