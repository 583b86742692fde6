#include "VeltraOffline/Sources/ClientStore/VKDClientStoreStatus.h"

std::optional<VKDClientStoreEvent> VKDClientStoreEventFromRaw(std::int64_t rawValue) {
    if (rawValue < 0 || rawValue > 4)
        return std::nullopt;
    return static_cast<VKDClientStoreEvent>(rawValue);
}

std::string_view description(VKDClientStoreEvent event) {
    static constexpr std::string_view names[] = {"undefined", "started", "stopped", "succeeded",
                                                 "failed"};
    return names[static_cast<int>(event)];
}

std::optional<VKDClientStoreProgressPhase> VKDClientStoreProgressPhaseFromRaw(
    std::int64_t rawValue) {
    if (rawValue < 0 || rawValue > 7)
        return std::nullopt;
    return static_cast<VKDClientStoreProgressPhase>(rawValue);
}

std::string_view description(VKDClientStoreProgressPhase phase) {
    static constexpr std::string_view names[] = {
        "undefined",       "debundlingStarted", "debundlingCompleted", "uploadStarted",
        "uploadCompleted", "requestSent",       "responseIncoming",    "responseConsumed"};
    return names[static_cast<int>(phase)];
}

VKDClientStoreStatus::VKDClientStoreStatus(
    bool busy, VKDClientStoreEvent event, std::optional<Items> upsertedItems,
    std::optional<Items> deletedItems, bool wasFullSync,
    std::optional<std::vector<std::string>> modifiedCustomTables, VKDClientStoreErrorPtr lastError)
    : busy_(busy),
      event_(event),
      upsertedItems_(std::move(upsertedItems)),
      deletedItems_(std::move(deletedItems)),
      wasFullSync_(wasFullSync),
      modifiedCustomTables_(std::move(modifiedCustomTables)),
      lastError_(std::move(lastError)) {}
