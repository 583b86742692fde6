#pragma once
// One unit of work on the client store (read items, write an item, queue an action, run a
// query, ...), what it may touch, and what it answers. The executor runs actions that only read
// one after the other and actions that write inside one exclusive transaction.

#include <boost/json/array.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "VeltraOffline/Sources/Database/VKDSynchronizationRecords.h"

class VKDClientStoreFileSystem;
class VKDClientStoreTransactionalFileSystem;
class VKDDAOProvider;
class VKTSQLiteStatement;

// Items, actions and action lists as the store hands them out: text keys to text values.
using VKDStringDictionary = std::map<std::string, std::string>;
using VKDStringDictionaries = std::vector<VKDStringDictionary>;

// What an action answers: nothing, a number, records, texts, a query's rows or a prepared
// statement.
using VKDOfflineStorageResult =
    std::variant<std::monostate, std::int64_t, VKDStringDictionaries, std::vector<std::string>,
                 std::vector<VKDSynchronizationItemStats>, std::vector<VKDOfflineResource>,
                 std::vector<std::int64_t>, boost::json::array,
                 std::shared_ptr<VKTSQLiteStatement>>;

// The uploads as the storage actions see them: the upload of a file an action needs is added
// with the action and dropped with the item.
class VKDDataUploadsQueueControl {
  public:
    virtual ~VKDDataUploadsQueueControl() = default;
    virtual void addUpload(const std::string& fileReferenceId) = 0;
    virtual void removeUpload(const std::string& fileReferenceId) = 0;
};

struct VKDOfflineStorageDataAccess {
    std::shared_ptr<VKDDAOProvider> daoProvider;
    std::shared_ptr<VKDClientStoreFileSystem> fileSystem;
    std::shared_ptr<VKDClientStoreTransactionalFileSystem> transactionalFileSystem;
    std::shared_ptr<VKDDataUploadsQueueControl> uploadsQueue;
};

class VKDOfflineStorageAction {
  public:
    virtual ~VKDOfflineStorageAction() = default;
    // Throws the action's error.
    virtual VKDOfflineStorageResult doAction(VKDOfflineStorageDataAccess& dataAccess) = 0;
    // Reads only: runs on the read-only connection and outside any transaction.
    virtual bool readOnly() const = 0;
};

using VKDOfflineStorageActionPtr = std::shared_ptr<VKDOfflineStorageAction>;
