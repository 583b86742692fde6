#pragma once
// What the parts of one synchronisation response share while it is applied: the store, the
// run's synchronisation information and counters, and the tables the response created.

#include <map>
#include <memory>
#include <string>

#include "VeltraOffline/Sources/Database/VKDCustomTable.h"
#include "VeltraOffline/Sources/Database/VKDSynchronizationRecords.h"

class VKDActionQueue;
class VKDClientStoreFileSystem;
class VKDDAOProvider;
class VKDFileForwarding;
class VKDSynchronizationStorageManager;

struct VKDProcessContext {
    std::shared_ptr<VKDDAOProvider> daoProvider;
    std::shared_ptr<VKDSynchronizationStorageManager> syncStorage;
    std::shared_ptr<VKDActionQueue> actionQueue;
    std::shared_ptr<const VKDFileForwarding> fileForwarding;
    std::shared_ptr<VKDClientStoreFileSystem> fileSystem;
    // The request carried only queued actions (one chunk of a forwarding).
    bool actionsOnly = false;
    // An initial part found actions still queued: the response was rejected.
    bool actionQueueEmpty = true;
    bool synchronizationScheduled = false;
    // Whether the SDK has a channel: the full synchronisation's stamp is then "smartStamp".
    bool hasChannelId = false;
    VKDSynchronizationInfo syncInfo;
    std::map<std::string, VKDCustomTable> customTables;
    std::map<std::string, bool> tablesTemporaryState;
};
