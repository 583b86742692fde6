#pragma once
// What a synchronisation run is doing, as the client store tells its observers: a status
// snapshot when a run starts, stops, succeeds or fails, and progress reports, each posted as a
// notification (VKDClientStoreDidUpdateStatusNotification, ...DidUpdateProgressNotification).
// The three action notifications announce changes of the action queue.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeltraOffline/Sources/ClientStore/VKDNotification.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"

enum class VKDClientStoreEvent : std::int32_t {
    undefined = 0,
    started = 1,
    stopped = 2,
    succeeded = 3,
    failed = 4,
};

std::optional<VKDClientStoreEvent> VKDClientStoreEventFromRaw(std::int64_t rawValue);
// The case name: "undefined", "started", ...
std::string_view description(VKDClientStoreEvent event);

enum class VKDClientStoreProgressPhase : std::int32_t {
    undefined = 0,
    debundlingStarted = 1,
    debundlingCompleted = 2,
    uploadStarted = 3,
    uploadCompleted = 4,
    requestSent = 5,
    responseIncoming = 6,
    responseConsumed = 7,
};

inline constexpr std::array<VKDClientStoreProgressPhase, 8> VKDClientStoreProgressPhaseAllCases{
    VKDClientStoreProgressPhase::undefined,
    VKDClientStoreProgressPhase::debundlingStarted,
    VKDClientStoreProgressPhase::debundlingCompleted,
    VKDClientStoreProgressPhase::uploadStarted,
    VKDClientStoreProgressPhase::uploadCompleted,
    VKDClientStoreProgressPhase::requestSent,
    VKDClientStoreProgressPhase::responseIncoming,
    VKDClientStoreProgressPhase::responseConsumed};

std::optional<VKDClientStoreProgressPhase> VKDClientStoreProgressPhaseFromRaw(
    std::int64_t rawValue);
std::string_view description(VKDClientStoreProgressPhase phase);

// A snapshot of a run, immutable once made. The synchronisation engine hands out a subclass with
// more of the run's state; observers see it as this class.
class VKDClientStoreStatus {
  public:
    // Per item type, the handles of the items concerned.
    using Items = std::map<std::string, std::vector<std::string>>;

    VKDClientStoreStatus(
        bool busy, VKDClientStoreEvent event, std::optional<Items> upsertedItems = std::nullopt,
        std::optional<Items> deletedItems = std::nullopt, bool wasFullSync = false,
        std::optional<std::vector<std::string>> modifiedCustomTables = std::nullopt,
        VKDClientStoreErrorPtr lastError = nullptr);
    virtual ~VKDClientStoreStatus() = default;

    bool busy() const { return busy_; }
    VKDClientStoreEvent event() const { return event_; }
    const std::optional<Items>& upsertedItems() const { return upsertedItems_; }
    const std::optional<Items>& deletedItems() const { return deletedItems_; }
    bool wasFullSync() const { return wasFullSync_; }
    const std::optional<std::vector<std::string>>& modifiedCustomTables() const {
        return modifiedCustomTables_;
    }
    const VKDClientStoreErrorPtr& lastError() const { return lastError_; }

  private:
    bool busy_;
    VKDClientStoreEvent event_;
    std::optional<Items> upsertedItems_;
    std::optional<Items> deletedItems_;
    bool wasFullSync_;
    std::optional<std::vector<std::string>> modifiedCustomTables_;
    VKDClientStoreErrorPtr lastError_;
};

using VKDClientStoreStatusPtr = std::shared_ptr<const VKDClientStoreStatus>;

struct VKDClientStoreProgress {
    VKDClientStoreProgressPhase phase = VKDClientStoreProgressPhase::undefined;
    // The run's progress, 0 to 100, as the synchronisation engine computes it.
    double value = 0;
    bool operator==(const VKDClientStoreProgress&) const = default;
};

class VKDClientStoreDidUpdateStatusNotification final : public VKDNotification {
  public:
    static constexpr const char* notificationName =
        VKD_NOTIFICATION_NAME(VKDClientStoreDidUpdateStatusNotification);
    explicit VKDClientStoreDidUpdateStatusNotification(VKDClientStoreStatusPtr status)
        : VKDNotification(notificationName), status_(std::move(status)) {}
    const VKDClientStoreStatusPtr& status() const { return status_; }

  private:
    VKDClientStoreStatusPtr status_;
};

class VKDClientStoreDidUpdateProgressNotification final : public VKDNotification {
  public:
    static constexpr const char* notificationName =
        VKD_NOTIFICATION_NAME(VKDClientStoreDidUpdateProgressNotification);
    explicit VKDClientStoreDidUpdateProgressNotification(VKDClientStoreProgress progress)
        : VKDNotification(notificationName), progress_(progress) {}
    const VKDClientStoreProgress& progress() const { return progress_; }

  private:
    VKDClientStoreProgress progress_;
};

class VKDClientStoreDidAddActionNotification final : public VKDNotification {
  public:
    static constexpr const char* notificationName =
        VKD_NOTIFICATION_NAME(VKDClientStoreDidAddActionNotification);
    VKDClientStoreDidAddActionNotification() : VKDNotification(notificationName) {}
};

class VKDClientStoreDidRemoveActionNotification final : public VKDNotification {
  public:
    static constexpr const char* notificationName =
        VKD_NOTIFICATION_NAME(VKDClientStoreDidRemoveActionNotification);
    VKDClientStoreDidRemoveActionNotification() : VKDNotification(notificationName) {}
};

class VKDClientStoreDidClearActionsNotification final : public VKDNotification {
  public:
    static constexpr const char* notificationName =
        VKD_NOTIFICATION_NAME(VKDClientStoreDidClearActionsNotification);
    VKDClientStoreDidClearActionsNotification() : VKDNotification(notificationName) {}
};
