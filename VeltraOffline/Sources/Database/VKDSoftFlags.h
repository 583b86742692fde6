#pragma once
// The soft flag of every synchronised row: how a long synchronisation response stages its rows
// beside the live ones and then applies or rejects them all at once.

#include <cstdint>
#include <optional>
#include <string>

#include "VeltraOffline/Sources/Database/VKDSynchronizationRecords.h"

inline constexpr int kSoftTransactionSoftFlagEmpty = 0;  // live
inline constexpr int kSoftTransactionSoftFlagOld = 1;    // live, removed by the running response
inline constexpr int kSoftTransactionSoftFlagNew = 2;    // staged, not yet visible
inline constexpr int kSoftTransactionSoftFlagLocal =
    3;  // written on the device since the last sync

enum class VKDTransactionItemAction : std::int32_t { add = 1, remove = 2, move = 3 };

// "add", "remove" or "move"; anything else throws code 5 "Incorrect string: <text>".
VKDTransactionItemAction VKDTransactionItemActionFromOperation(const std::string& operation);
std::optional<VKDTransactionItemAction> VKDTransactionItemActionFromRaw(std::int32_t raw);

// One received item on its way into the store.
struct VKDTransactionItem {
    VKDTransactionItemAction action;
    VKDSynchronizationItem record;
    std::uint32_t itemNumber = 0;
    std::int64_t readBytes = 0;
    bool isPartial = false;
    bool isUpdate = false;
};
