#pragma once
// The items of the client store (offline_storage) and their soft transactions: page writes,
// staged synchronisation items, resumed partial items, and apply or reject at the end of a
// response.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VeltraOffline/Sources/Database/VKDDAO.h"
#include "VeltraOffline/Sources/Database/VKDSynchronizationRecords.h"

class VKDOfflineStorageDAO : public VKDDAO {
  public:
    // The tables a synchronisation writes into; no other name is accepted.
    static constexpr const char* itemsTable = "offline_storage";
    static constexpr const char* temporaryItemsTable = "offline_storage_temporary";
    static constexpr const char* referencesTable = "offline_storage_referenced_files";
    static constexpr const char* temporaryReferencesTable =
        "offline_storage_referenced_files_temporary";

    using VKDDAO::VKDDAO;

    // Items.
    bool itemExists(const std::string& type, const std::string& handle);
    std::int64_t getOfflineStorageCount();
    std::vector<VKDSynchronizationItemStats> getItemsStats();
    std::vector<VKDOfflineStorageItemMetadata> getItemsMetadata();
    std::vector<std::string> getItemTypes();
    // The number of rows changed.
    std::int64_t setItemContent(const std::string& type, const std::string& handle,
                                const std::optional<std::string>& content);
    void insertLocalItem(const std::string& type, const std::string& handle,
                         const std::optional<std::string>& content, int softFlag);
    // A page write: updates the visible rows of the item, or adds a local row when it has none
    // (also when the item so far exists only as staged synchronisation data).
    void writeItem(const std::string& type, const std::string& handle,
                   const std::optional<std::string>& content);
    void deleteItem(const std::string& type, const std::string& handle);
    void clear();
    std::vector<VKDOfflineResource> getOfflineAppResources();

    // Staging.
    void markItemToBeDeleted(const VKDSynchronizationItem& item);
    void insertItem(const std::string& tableName, const VKDSynchronizationItem& item,
                    const std::string& newHandle, int newSoftFlag);
    void savePartiallyLoadedItem(const std::string& tableName, const VKDSynchronizationItem& item,
                                 const std::string& handle, int softFlag);
    void addReferencedFile(const VKDSynchronizationItem& item, int softFlag,
                           const std::string& tableName);
    void moveItem(const std::string& tableName, const VKDSynchronizationItem& item,
                  const std::string& newHandle, int softFlag);
    VKDSynchronizationItem getSoftRecord(const std::string& type, const std::string& handle,
                                         bool isFullSync);

    // What a soft transaction affects.
    std::vector<std::string> getAffectedItemsHandles(const std::string& type, int softFlag);
    void fillEmptyRecords(VKDSynchronizationDuplicates& duplicates);
    void fillNewRecords(VKDSynchronizationDuplicates& duplicates);
    std::set<std::string> getReferencesForItemsWithSoftflags(const std::vector<int>& softflags);
    std::vector<std::string> deletedItemsWithReferences();
    std::map<std::string, std::string> movedItemsWithReferences();

    // Apply and reject. A reject always returns the live items it marked, also for a full
    // synchronisation: they would otherwise be deleted by the next applied response.
    void applySoftTransactionDeletedItems();
    void applySoftTransactionChangedItems();
    void rejectSoftTransactionChangedItems(bool isFullSync,
                                           const std::vector<std::string>& tableNames);
    void rejectSoftTransactionDeletedItems(bool isFullSync,
                                           const std::vector<std::string>& tableNames);

  private:
    static const std::string& itemTable(const std::string& name);
    static const std::string& referenceTable(const std::string& name);
    void runAll(const std::vector<std::string>& statements, const std::string& prefix);
    void fillRecords(int softflag, VKDSynchronizationDuplicates& duplicates, bool isNew,
                     const std::string& prefix);
};
