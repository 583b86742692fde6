#pragma once
// The access group's data that an application build may carry, the resource
// "AccessGroupBundle.txt" in the format of a synchronisation response: loaded into the store
// before its first synchronisation, through the same reading and applying as a response, when the
// user's access group (from the preliminary data) is the build's. The store's initialization
// state remembers across launches whether the bundle exists, was processed or is corrupt.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/UniqueFunction.h"
#include "VeltraOffline/Sources/ClientStore/VKDInitialization.h"
#include "VeltraOffline/Sources/Synchronization/VKDDataSynchronization.h"

class VKDActionQueue;
class VKDBufferedResponseReader;
class VKDFileForwarding;
class VKDPrivateDataStorage;
class VKDSynchronizationStorageManager;
struct VKDProcessContext;

// The bundle's resource file, looked up once in the main bundle.
class VKDBundle {
  public:
    VKDBundle();
    const std::optional<std::filesystem::path>& path() const { return path_; }

  private:
    std::optional<std::filesystem::path> path_;
};

// The access group the build was made for: the settings' bundled access group, else their
// access group.
class VKDBundleAccessGroup {
  public:
    virtual ~VKDBundleAccessGroup() = default;
    virtual std::optional<std::string> bundledAccessGroup() const;
};

class VKDBundling : public std::enable_shared_from_this<VKDBundling> {
  public:
    // Nothing on success, else the error; called once per started bundling, on the thread that
    // ends its processing. A cancelled bundling calls nothing.
    using Completion = std::function<void(ErrorPtr error)>;
    // Runs the processing of the bundle (the driver queues it).
    using ProduceOperation = std::function<void(UniqueFunction<void()> operation)>;

    VKDBundling(std::shared_ptr<VKDActionQueue> actionQueue,
                std::shared_ptr<VKDSynchronizationStorageManager> syncStorage, VKDBundle bundle,
                std::shared_ptr<const VKDBundleAccessGroup> bundleAccessGroup,
                std::shared_ptr<VKDPrivateDataStorage> privateDataStorage,
                VKDInitialization initialization);
    virtual ~VKDBundling();

    void setFileForwarding(std::weak_ptr<const VKDFileForwarding> fileForwarding);
    void setProgressHandler(VKDClientStoreProgressHandler handler);
    void setProduceOperation(ProduceOperation produce);

    const VKDInitialization& initialization() const { return initialization_; }
    // What the processing set: replicating once the bundle's initial part was applied.
    VKDSynchronizationState state() const { return state_.load(); }

    // True when the bundle is being processed; false when there is nothing to do. Throws when
    // starting fails (the state cannot be read or stored, the bundle cannot be opened).
    virtual bool start(Completion completion);
    virtual bool shouldStartBundling() const;
    // A processing under way applies nothing more and calls no completion.
    void cancel();

  private:
    class ProcessorDelegate;

    void process(Completion completion);
    std::shared_ptr<VKDProcessContext> makeProcessContext();
    std::shared_ptr<VKDBufferedResponseReader> openBundle() const;
    void finish(const std::shared_ptr<VKDProcessContext>& context, ErrorPtr error,
                const Completion& completion);
    void itemProcessed(const VKDProcessContext& context);

    const std::shared_ptr<VKDActionQueue> actionQueue_;
    const std::shared_ptr<VKDSynchronizationStorageManager> syncStorage_;
    const VKDBundle bundle_;
    const std::shared_ptr<const VKDBundleAccessGroup> bundleAccessGroup_;
    const std::shared_ptr<VKDPrivateDataStorage> privateDataStorage_;
    const VKDInitialization initialization_;
    std::atomic<VKDSynchronizationState> state_{VKDSynchronizationState::idle};
    std::atomic<bool> cancelled_{false};

    mutable veltra::Mutex mutex_;
    std::weak_ptr<const VKDFileForwarding> fileForwarding_ GUARDED_BY(mutex_);
    VKDClientStoreProgressHandler progressHandler_ GUARDED_BY(mutex_);
    ProduceOperation produceOperation_ GUARDED_BY(mutex_);
};
