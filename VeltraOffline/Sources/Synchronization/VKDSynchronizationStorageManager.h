#pragma once
// Applies a synchronisation response to the client store without ever showing half of it: items
// are staged beside the live rows with soft flags (a full synchronisation fills temporary copies
// of the item tables), each batch committed with its progress, and the whole response becomes
// visible in one transaction at finish, or is rolled back by reject.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"
#include "VeltraOffline/Sources/Database/VKDSoftFlags.h"

class VKDActionQueue;
class VKDFileForwarding;
struct VKDSynchronizationReporter;

class VKDSynchronizationStorageManager : public VKDClientStoreStorageManager {
  public:
    using VKDClientStoreStorageManager::VKDClientStoreStorageManager;

    // Fresh, empty temporary item tables.
    void initFullSyncSoftTransactions();
    // Stages the items in one transaction with the progress of the last one: its number, or
    // `completed` (the items counted so far) when it is given and the last item is whole.
    void softTransaction(const std::vector<VKDTransactionItem>& items, bool isFullSyncCommand,
                         std::optional<std::uint32_t> completed = std::nullopt);
    // Applies one chunk of batch changes with its progress (and, with the part's last record,
    // its metadata); `tablesTemporaryState` caches, per table, whether this response recreates
    // it.
    void softTableTransaction(const VKDCustomTableInfo& tableInfo,
                              const std::vector<VKDCUDOperation>& operations,
                              std::map<std::string, bool>& tablesTemporaryState,
                              const VKDCustomTableMetadata* metadata = nullptr);
    // Makes the staged response live, unless the action queue holds actions to send: then the
    // response is rejected and the run must start again (reporter.wasItemsQueueEmpty false).
    void finishSoftTransactions(VKDSynchronizationReporter& reporter,
                                const VKDActionQueue& actionQueue,
                                const VKDFileForwarding& fileForwarding, bool wasFullSyncCommand);
    void rejectSoftTransactions();
    // Drops what the response staged, as reject does, but keeps the run's id and timestamp: the
    // server starts the run over within the same response, and a process that ends after this
    // must continue that run, not begin one that knows nothing of what it staged.
    void resetSoftTransactions();

    // What a process that ended inside a write or a finish left: its partial files, and the
    // files a committed transaction dropped but did not delete. Before a run writes any file.
    void removeCrashLeftovers();

    // Row 1 of synchronizationinfo, made (with its backup row 0) when missing.
    VKDSynchronizationInfo synchronizationInfo();
    // A new synchronisation id and timestamp in row 1.
    VKDSynchronizationInfo reinitializeSynchronizationInfo();

  private:
    void reject(bool keepingRun);
    void reportAffectedItems(VKDSynchronizationReporter& reporter, bool isFullSync);
    void applyDeltaCustomTables(VKDSynchronizationReporter& reporter);
    std::vector<std::string> liveSourceTables();
};
