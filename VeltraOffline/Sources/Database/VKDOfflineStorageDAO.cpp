/*
 * Stores the client store's items in SQLite and uses the softflag column to hold several states of
 * an item side by side. Rows with 0 are settled, 1 are marked for deletion but still readable, 2
 * are staged and hidden from counts, stats and page writes, and 3 escape marking and rejection but
 * go when deletions are applied. A synchronisation marks old rows and stages new ones; the apply
 * methods then make that final, or the reject methods undo it. A full synchronisation stages into
 * the temporary tables instead, so several methods take a table name or isFullSync.
 */
#include "VeltraOffline/Sources/Database/VKDOfflineStorageDAO.h"

#include <sqlcipher/sqlite3.h>

#include <fmt/format.h>

#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/Precondition.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteError.h"
#include "VeltraOffline/Sources/Database/VKDCustomTableQueryBuilder.h"
#include "VeltraOffline/Sources/Database/VKDSoftFlags.h"

// Table names are formatted into the SQL text because SQLite cannot bind an identifier, and this
// check limits that text to two known constants. It returns the argument itself, so the result
// lives only as long as the caller's string.
const std::string& VKDOfflineStorageDAO::itemTable(const std::string& name) {
    veltra::precondition(name == itemsTable || name == temporaryItemsTable,
                         "Unknown offline storage table");
    return name;
}

// The same check for the reference tables. An item table name fails it, so the two kinds of table
// cannot be swapped by mistake.
const std::string& VKDOfflineStorageDAO::referenceTable(const std::string& name) {
    veltra::precondition(name == referencesTable || name == temporaryReferencesTable,
                         "Unknown offline storage references table");
    return name;
}

// Matches a row with any softflag, so an item that is only staged, or already marked for deletion,
// still counts as existing.
bool VKDOfflineStorageDAO::itemExists(const std::string& type, const std::string& handle) {
    return VKDGuarded("Failed to check if item exists. ", [&] {
        auto statement = prepared("SELECT 1 FROM offline_storage WHERE type = ? AND handle = ?");
        statement->bind(type, 1);
        statement->bind(handle, 2);
        return statement->step();
    });
}

std::int64_t VKDOfflineStorageDAO::getOfflineStorageCount() {
    return VKDGuarded("Failed to get offline storage count. ", [&] {
        // Leaves out staged rows so that an item being replaced counts once: its old row at 1 is
        // counted, its replacement at 2 is not.
        auto statement =
            prepared("SELECT COUNT(*) as offlinecnt FROM offline_storage WHERE softflag != 2");
        if (!statement->step())
            invalid("Query did not return any results.");
        return statement->column<std::int64_t>(0);
    });
}

std::vector<VKDSynchronizationItemStats> VKDOfflineStorageDAO::getItemsStats() {
    return VKDGuarded("Failed to get items stats. ", [&] {
        // Covers the same rows as the count, as long as only the flags 0 to 3 are in use. SQLite's
        // length() gives characters for text and bytes for a blob, so the size of non-ASCII text
        // is not its byte count.
        return rows(
            "SELECT type, handle, length(content) AS size FROM offline_storage WHERE softflag = 0 "
            "OR softflag = 1 OR softflag = 3",
            {}, [](VKTSQLiteStatement& s) {
                auto type = s.column<std::optional<std::string>>(0);
                auto handle = s.column<std::optional<std::string>>(1);
                if (!type || !handle)
                    invalid("Empty type or handle.");
                return VKDSynchronizationItemStats{*type, *handle, s.column<std::int64_t>(2)};
            });
    });
}

std::vector<VKDOfflineStorageItemMetadata> VKDOfflineStorageDAO::getItemsMetadata() {
    return VKDGuarded("Failed get list of SIIPs. ", [&] {
        // There is no softflag filter, so the result has one entry per row: an item with a marked
        // row and a staged row appears twice.
        return rows("SELECT type, handle, siip, softflag FROM offline_storage", {},
                    [](VKTSQLiteStatement& s) {
                        auto type = s.column<std::optional<std::string>>(0);
                        auto handle = s.column<std::optional<std::string>>(1);
                        if (!type || !handle)
                            invalid("Empty type or handle.");
                        return VKDOfflineStorageItemMetadata{
                            *type, *handle, s.column<std::optional<std::string>>(2),
                            s.column<std::int64_t>(3) == kSoftTransactionSoftFlagLocal};
                    });
    });
}

std::vector<std::string> VKDOfflineStorageDAO::getItemTypes() {
    return VKDGuarded("Failed to get item types. ", [&] {
        // GROUP BY returns each type once. Types that so far exist only in staged rows are
        // included.
        return rows("SELECT type FROM offline_storage GROUP BY type", {},
                    [](VKTSQLiteStatement& s) { return requiredText(s, 0, "Empty type."); });
    });
}

std::int64_t VKDOfflineStorageDAO::setItemContent(const std::string& type,
                                                  const std::string& handle,
                                                  const std::optional<std::string>& content) {
    return VKDGuarded("Failed to set item content ", [&] {
        // The flag condition keeps a page write from changing content that a synchronisation has
        // staged. Null content is written as NULL and is not treated as a deletion.
        auto statement = prepared(
            "UPDATE offline_storage SET content = ? WHERE type = ? AND "
            "handle = ? AND softflag != 2");
        statement->bind(content, 1);
        statement->bind(type, 2);
        statement->bind(handle, 3);
        statement->step();
        // sqlite3_changes reports on the connection's latest finished write, so it must be read
        // before another statement runs. A matched row counts even if its content stays the same,
        // so 0 means that no visible row exists.
        return static_cast<std::int64_t>(sqlite3_changes(connection()->handle()));
    });
}

void VKDOfflineStorageDAO::insertLocalItem(const std::string& type, const std::string& handle,
                                           const std::optional<std::string>& content,
                                           int softFlag) {
    VKDGuarded("Failed to insert item. ", [&] {
        auto statement = prepared(
            "INSERT INTO offline_storage (handle, type, softflag, siip, "
            "content) VALUES (?, ?, ?, ?, ?);");
        statement->bind(handle, 1);
        statement->bind(type, 2);
        statement->bind(softFlag, 3);
        // A local item has no siip and stores NULL here, while insertItem stores an empty string
        // for a missing one.
        statement->bind(std::nullopt, 4);
        statement->bind(content, 5);
        statement->step();
    });
}

void VKDOfflineStorageDAO::writeItem(const std::string& type, const std::string& handle,
                                     const std::optional<std::string>& content) {
    // The update leaves the row's flag alone, so a settled row stays at 0 after a page write. Only
    // a count of 0 leads to the insert, which keeps a second visible row from being added.
    if (setItemContent(type, handle, content) == 0)
        insertLocalItem(type, handle, content, kSoftTransactionSoftFlagLocal);
}

void VKDOfflineStorageDAO::deleteItem(const std::string& type, const std::string& handle) {
    VKDGuarded("Failed to delete item " + handle + ". ", [&] {
        // Without a flag condition this removes the settled, marked, local and staged rows of the
        // item together.
        auto statement = prepared("DELETE FROM offline_storage WHERE type = ? AND handle = ?");
        statement->bind(type, 1);
        statement->bind(handle, 2);
        statement->step();
    });
}

void VKDOfflineStorageDAO::clear() {
    execute("DELETE FROM offline_storage", "Failed to clear offline storage items. ");
}

std::vector<VKDOfflineResource> VKDOfflineStorageDAO::getOfflineAppResources() {
    return VKDGuarded("Failed to get offline app resources. ", [&] {
        // Reads only the reference table. Resources marked for deletion (1) stay available until
        // the deletion is applied, while staged ones (2) are not yet returned.
        return rows(
            "SELECT offlineStorageHandle, fileReference, offlineStorageType FROM "
            "offline_storage_referenced_files WHERE offlineStorageType IN "
            "('APP-RESOURCE', 'APP-RESOURCE-ENTRY-POINT') AND offlineStorageSoftflag IN "
            "(0, 1, 3)",
            {}, [](VKTSQLiteStatement& s) {
                auto handle = requiredText(s, 0, "Invalid data.");
                auto file = requiredText(s, 1, "Invalid data.");
                auto type = requiredText(s, 2, "Invalid data.");
                // The type and file change places here: the query selects handle, file, type, but
                // the result takes handle, type, file.
                return VKDOfflineResource{handle, type, file, std::nullopt};
            });
    });
}

void VKDOfflineStorageDAO::markItemToBeDeleted(const VKDSynchronizationItem& item) {
    VKDGuarded("Failed to mark items to be deleted. ", [&] {
        // Mark the old row before staging a replacement under the same type and handle: a row at 2
        // also matches and would turn into 1. Rows at 3 keep their flag, because a reject turns 1
        // into 0 and would lose the difference.
        auto statement = prepared(
            "UPDATE offline_storage SET softflag = 1 WHERE handle = ? AND "
            "type = ? AND softflag != 3");
        statement->bind(item.handle, 1);
        statement->bind(item.type, 2);
        statement->step();
    });
}

// Stages an item under newHandle, which may differ from item.handle. Errors are caught here and
// not through VKDGuarded, so that a duplicate can get its own message.
void VKDOfflineStorageDAO::insertItem(const std::string& tableName,
                                      const VKDSynchronizationItem& item,
                                      const std::string& newHandle, int newSoftFlag) {
    try {
        // Never destroyed: a synchronisation thread may still write while exit() runs.
        static const NoDestructor<std::string> live(
            "INSERT INTO offline_storage (handle, type, softflag, siip, content) VALUES (?, ?, ?, "
            "?, ?);");
        static const NoDestructor<std::string> temporary(
            "INSERT INTO offline_storage_temporary (handle, type, softflag, siip, content) VALUES "
            "(?, ?, ?, ?, ?);");
        // itemTable checks the name first, so any name that passes and is not the live table must
        // be the temporary one.
        auto statement = prepared(itemTable(tableName) == itemsTable ? *live : *temporary);
        statement->bind(newHandle, 1);
        statement->bind(item.type, 2);
        statement->bind(newSoftFlag, 3);
        statement->bind(item.siip.value_or(""), 4);
        statement->bind(item.content, 5);
        statement->step();
    } catch (const VKTSQLiteError& error) {
        // This is SQLite's extended code for a UNIQUE constraint. A primary key conflict has a
        // different code and gets the general message below.
        if (error.sqliteCode() == SQLITE_CONSTRAINT_UNIQUE)
            throw VKDClientStoreError::create("Packaging error! Duplicated item type='" +
                                                  item.type + "', handle='" + item.handle +
                                                  "' found in synchronization response.",
                                              VKDClientStoreErrorCode::clientDatabaseFailure);
        throw VKDClientStoreError::create("Failed to insert item. " + error.localizedDescription(),
                                          VKDClientStoreErrorCode::clientDatabaseFailure);
    } catch (...) {
        VKDThrowDatabaseFailure("Failed to insert item. ", std::current_exception());
    }
}

// OR REPLACE lets the same item be saved again as more of it arrives: a row that conflicts on a
// unique key is replaced, where insertItem would report a duplicate.
void VKDOfflineStorageDAO::savePartiallyLoadedItem(const std::string& tableName,
                                                   const VKDSynchronizationItem& item,
                                                   const std::string& handle, int softFlag) {
    VKDGuarded("Failed to save partialy loaded item. ", [&] {
        auto statement =
            prepared(fmt::format("INSERT OR REPLACE INTO {} (handle, type, siip, "
                                 "content, softflag) VALUES (?, ?, ?, ?, ?)",
                                 itemTable(tableName)));
        statement->bind(handle, 1);
        statement->bind(item.type, 2);
        statement->bind(item.siip.value_or(""), 3);
        statement->bind(item.content, 4);
        // The flag is the last column in this statement but the third in insertItem, so the bind
        // positions are not interchangeable.
        statement->bind(softFlag, 5);
        statement->step();
    });
}

// The row repeats the item's type, handle and flag, the three columns that getSoftRecord joins on.
// The softFlag must equal the one stored with the item, or the file name will not be found.
void VKDOfflineStorageDAO::addReferencedFile(const VKDSynchronizationItem& item, int softFlag,
                                             const std::string& tableName) {
    VKDGuarded("Failed to add referenced file into " + tableName + " ", [&] {
        auto statement = prepared(fmt::format(
            "INSERT INTO {} (offlineStorageHandle, offlineStorageType, offlineStorageSoftflag, "
            "fileReference) VALUES (?, ?, ?, ?)",
            referenceTable(tableName)));
        statement->bind(item.handle, 1);
        statement->bind(item.type, 2);
        statement->bind(softFlag, 3);
        statement->bind(item.referencedFileName, 4);
        statement->step();
    });
}

// Gives the new handle the file of the old one, and writes only the reference row, not the item.
// For example, moving handle a to b with flag 2 adds a row for b at 2 that names the file of a.
void VKDOfflineStorageDAO::moveItem(const std::string& tableName,
                                    const VKDSynchronizationItem& item,
                                    const std::string& newHandle, int softFlag) {
    VKDGuarded("Failed to insert file reference to moved item. ", [&] {
        // The inner query reads the live reference table even when the target is the temporary
        // one. The old reference must already have flag 1 or 3, otherwise the query gives NULL and
        // the new row names no file.
        auto statement = prepared(fmt::format(
            "INSERT INTO {} (offlineStorageType, offlineStorageHandle, offlineStorageSoftflag, "
            "fileReference) VALUES (?, ?, ?, (SELECT fileReference FROM "
            "offline_storage_referenced_files WHERE offlineStorageType = ? AND "
            "offlineStorageHandle = ? AND offlineStorageSoftflag in (1, 3)))",
            referenceTable(tableName)));
        statement->bind(item.type, 1);
        statement->bind(newHandle, 2);
        statement->bind(softFlag, 3);
        statement->bind(item.type, 4);
        statement->bind(item.handle, 5);
        statement->step();
    });
}

VKDSynchronizationItem VKDOfflineStorageDAO::getSoftRecord(const std::string& type,
                                                           const std::string& handle,
                                                           bool isFullSync) {
    return VKDGuarded("Failed to get soft record. ", [&] {
        // A full synchronisation keeps its new rows in the temporary tables with flag 0; otherwise
        // they are in the live tables with flag 2. Table pair and flag must change together.
        auto items = isFullSync ? temporaryItemsTable : itemsTable;
        auto references = isFullSync ? temporaryReferencesTable : referencesTable;
        // The LEFT JOIN keeps items that have no file; their file name comes back as NULL.
        // Comparing the flags as well stops a staged item from picking up the file of the row it
        // replaces.
        auto statement = prepared(fmt::format(
            "SELECT {0}.content, {1}.fileReference FROM {0} LEFT JOIN {1} ON ({0}.type = "
            "{1}.offlineStorageType AND {0}.handle = {1}.offlineStorageHandle AND {0}.softflag = "
            "{1}.offlineStorageSoftflag) WHERE ({0}.type = ? AND {0}.handle = ? AND {0}.softflag "
            "= {2})",
            items, references, isFullSync ? 0 : 2));
        statement->bind(type, 1);
        statement->bind(handle, 2);
        if (!statement->step())
            invalid("Query did not return any results.");
        // The two fields after the handle stay empty because the query does not read them, so the
        // result is not a complete item to store again.
        return VKDSynchronizationItem{type,
                                      handle,
                                      std::nullopt,
                                      std::nullopt,
                                      statement->column<std::optional<std::string>>(0),
                                      statement->column<std::optional<std::string>>(1)};
    });
}

// Searches the live table only, so rows staged in the temporary table by a full synchronisation
// are not found.
std::vector<std::string> VKDOfflineStorageDAO::getAffectedItemsHandles(const std::string& type,
                                                                       int softFlag) {
    return VKDGuarded("Failed to get affected items handles. ", [&] {
        return rows(
            "SELECT handle FROM offline_storage WHERE softflag = ? AND type = ?",
            [&](VKTSQLiteStatement& s) {
                s.bind(softFlag, 1);
                s.bind(type, 2);
            },
            [](VKTSQLiteStatement& s) { return requiredText(s, 0, "Empty handle."); });
    });
}

// Passes each row with the given flag to the duplicates collector; isNew chooses which side it is
// added to.
void VKDOfflineStorageDAO::fillRecords(int softflag, VKDSynchronizationDuplicates& duplicates,
                                       bool isNew, const std::string& prefix) {
    VKDGuarded(prefix, [&] {
        auto statement =
            prepared("SELECT type, handle, siip FROM offline_storage WHERE softflag = ?");
        statement->bind(softflag, 1);
        while (statement->step()) {
            auto type = requiredText(*statement, 0, "Invalid record.");
            auto handle = requiredText(*statement, 1, "Invalid record.");
            auto siip = requiredText(*statement, 2, "Invalid record.");
            if (isNew)
                duplicates.addNewRecord(type, handle, siip);
            else
                duplicates.addRecord(type, handle, siip);
        }
    });
}

// Loads the settled rows as the existing side. Rows at 1 or 3 are passed by neither this method
// nor fillNewRecords.
void VKDOfflineStorageDAO::fillEmptyRecords(VKDSynchronizationDuplicates& duplicates) {
    fillRecords(0, duplicates, false, "Failed to get empty records. ");
}

// Loads the rows staged in the live table as the new side, so it has to run after staging to find
// them.
void VKDOfflineStorageDAO::fillNewRecords(VKDSynchronizationDuplicates& duplicates) {
    fillRecords(2, duplicates, true, "Failed to get new records. ");
}

// The flags are integers, so they can be written straight into the SQL: {1, 3} becomes "1, 3". An
// empty vector gives "IN ()", which SQLite accepts and which matches no row.
std::set<std::string> VKDOfflineStorageDAO::getReferencesForItemsWithSoftflags(
    const std::vector<int>& softflags) {
    std::string list;
    for (int flag : softflags)
        list += (list.empty() ? "" : ", ") + std::to_string(flag);
    return VKDGuarded("Failed to get list of file references. ", [&] {
        auto names = rows(
            "SELECT fileReference FROM offline_storage_referenced_files WHERE "
            "offlineStorageSoftflag IN (" +
                list + ")",
            {}, [](VKTSQLiteStatement& s) { return requiredText(s, 0, "Empty fileReference."); });
        // Several items can refer to one file; the set reduces them to a single name.
        return std::set<std::string>(names.begin(), names.end());
    });
}

// Returns one handle per reference row at flag 1. Rows at 3 are left out, although applying
// deletions removes items with that flag too.
std::vector<std::string> VKDOfflineStorageDAO::deletedItemsWithReferences() {
    return VKDGuarded("Failed to get deleted items. ", [&] {
        return rows(
            "SELECT offlineStorageHandle FROM offline_storage_referenced_files WHERE "
            "offline_storage_referenced_files.offlineStorageSoftflag = 1;",
            {}, [](VKTSQLiteStatement& s) { return requiredText(s, 0, "Empty type."); });
    });
}

// Finds moves by their shared file: if a at 1 and b at 2 both refer to the same file, the result
// maps a to b. This relies on moveItem having copied the reference, and must run while both flags
// are still in place.
std::map<std::string, std::string> VKDOfflineStorageDAO::movedItemsWithReferences() {
    return VKDGuarded("Failed to get deleted items. ", [&] {
        std::map<std::string, std::string> moved;
        auto pairs = rows(
            "SELECT off.offlineStorageHandle as oldHandle, onn.offlineStorageHandle as newHandle "
            "FROM offline_storage_referenced_files off, offline_storage_referenced_files onn "
            "WHERE off.fileReference = onn.fileReference AND (off.offlineStorageSoftflag = 3 OR "
            "off.offlineStorageSoftflag = 1) AND onn.offlineStorageSoftflag = 2;",
            {}, [](VKTSQLiteStatement& s) {
                return std::pair(requiredText(s, 0, "oldHandle is empty."),
                                 requiredText(s, 1, "newHandle is empty."));
            });
        // If one old handle pairs with several new ones, the last pair read wins, and the query
        // sets no order.
        for (auto& [oldHandle, newHandle] : pairs)
            moved[oldHandle] = newHandle;
        return moved;
    });
}

// Local rows (3) go together with the marked ones, even if nothing marked them, so content that
// pages added does not outlast an applied response.
void VKDOfflineStorageDAO::applySoftTransactionDeletedItems() {
    execute("DELETE FROM offline_storage WHERE softflag = 1 OR softflag = 3;",
            "Failed to apply soft transaction for deleted items. ");
}

// Turns staged rows into settled ones. After this they can no longer be told apart from older
// rows, so anything that looks for flag 2 must run first.
void VKDOfflineStorageDAO::applySoftTransactionChangedItems() {
    execute("UPDATE offline_storage SET softflag = 0 WHERE softflag = 2;",
            "Failed to apply soft transaction for changed items. ");
}

// Runs the statements in order, and an exception from one leaves the later ones unrun. A single
// step is enough because these statements return no rows.
void VKDOfflineStorageDAO::runAll(const std::vector<std::string>& statements,
                                  const std::string& prefix) {
    VKDGuarded(prefix, [&] {
        for (const auto& sql : statements)
            connection()->prepare(sql)->step();
    });
}

void VKDOfflineStorageDAO::rejectSoftTransactionChangedItems(
    bool isFullSync, const std::vector<std::string>& tableNames) {
    auto statements = VKDCustomTableQueryBuilder::applyDeletedItemsQuery(tableNames, 2);
    // A full synchronisation stages its items in the temporary table, so there is nothing at flag
    // 2 to remove from the live one.
    if (!isFullSync)
        statements.push_back("DELETE FROM offline_storage WHERE softflag = 2;");
    runAll(statements, "Failed to reject changed items in soft transaction. ");
}

// The flag for a full synchronisation is ignored, because items in the live table are marked in
// both cases.
void VKDOfflineStorageDAO::rejectSoftTransactionDeletedItems(
    bool /*isFullSync*/, const std::vector<std::string>& tableNames) {
    auto statements = VKDCustomTableQueryBuilder::applyUpdatedItemsQuery(tableNames, 0, 1);
    // Only rows at 1 go back to 0. Local rows were not marked and keep their 3.
    statements.push_back("UPDATE offline_storage SET softflag = 0 WHERE softflag = 1;");
    runAll(statements, "Failed to reject deleted items in soft transaction. ");
}
