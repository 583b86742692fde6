#include "VeltraOffline/Sources/Database/VKDFileReferencesDAO.h"

#include <fmt/format.h>

#include "Platform/Foundation/Precondition.h"

namespace {
const std::string& referencesTable(const std::string& name) {
    veltra::precondition(name == "offline_storage_referenced_files" ||
                             name == "offline_storage_referenced_files_temporary",
                         "Unknown file references table");
    return name;
}
}  // namespace

std::set<std::string> VKDFileReferencesDAO::getFileReferencesFrom(
    const std::string& tableName, const std::optional<std::string>& excludedTable) {
    std::string sql = excludedTable
                          ? fmt::format(
                                "SELECT fileReference FROM {} WHERE fileReference NOT IN "
                                "(SELECT fileReference FROM {})",
                                referencesTable(tableName), referencesTable(*excludedTable))
                          : "SELECT fileReference FROM " + referencesTable(tableName);
    return VKDGuarded("Failed to get list of file references. ", [&] {
        std::set<std::string> names;
        auto statement = prepared(sql);
        while (statement->step()) {
            auto name = statement->column<std::optional<std::string>>(0);
            if (!name)
                invalid(emptyFileRefErrorMsg);
            names.insert(*name);
        }
        return names;
    });
}

std::vector<std::string> VKDFileReferencesDAO::lookUp(const std::optional<std::string>& handle,
                                                      const std::optional<std::string>& type) {
    return VKDGuarded("Failed to get file reference for " + handle.value_or("") + ". ", [&] {
        return rows(
            "SELECT fileReference FROM offline_storage_referenced_files WHERE "
            "offlineStorageHandle = ? AND offlineStorageType = ? AND offlineStorageSoftflag != 2",
            [&](VKTSQLiteStatement& s) {
                s.bind(handle, 1);
                s.bind(type, 2);
            },
            [this](VKTSQLiteStatement& s) {
                auto name = s.column<std::optional<std::string>>(0);
                if (!name)
                    invalid(emptyFileRefErrorMsg);
                return *name;
            });
    });
}

std::optional<std::string> VKDFileReferencesDAO::getFileReference(
    const std::optional<std::string>& handle, const std::optional<std::string>& type) {
    auto names = lookUp(handle, type);
    if (names.empty())
        return std::nullopt;
    return names.front();
}

std::string VKDFileReferencesDAO::getRequiredFileReference(const std::optional<std::string>& handle,
                                                           const std::optional<std::string>& type) {
    auto names = lookUp(handle, type);
    if (names.empty())
        throw VKDClientStoreError::create("Failed to get file reference for " +
                                              handle.value_or("") +
                                              ". Query did not return any results.",
                                          VKDClientStoreErrorCode::clientDatabaseFailure);
    return names.front();
}

std::vector<VKDSynchronizationItem> VKDFileReferencesDAO::items(
    const std::optional<std::string>& type, const std::optional<std::string>& handle,
    const char* comparison) {
    return VKDGuarded("Failed to get items with file references. ", [&] {
        return rows(
            fmt::format(
                "SELECT offline_storage.type, offline_storage.handle, offline_storage.content, "
                "offline_storage_referenced_files.fileReference FROM offline_storage LEFT JOIN "
                "offline_storage_referenced_files ON (offline_storage.type = "
                "offline_storage_referenced_files.offlineStorageType AND offline_storage.handle = "
                "offline_storage_referenced_files.offlineStorageHandle AND "
                "offline_storage.softflag = "
                "offline_storage_referenced_files.offlineStorageSoftflag) WHERE "
                "(offline_storage.type = ? AND offline_storage.handle {} ? AND "
                "offline_storage.softflag != 2)",
                comparison),
            [&](VKTSQLiteStatement& s) {
                s.bind(type, 1);
                s.bind(handle, 2);
            },
            [](VKTSQLiteStatement& s) {
                auto type = s.column<std::optional<std::string>>(0);
                auto handle = s.column<std::optional<std::string>>(1);
                if (!type || !handle)
                    invalid("Empty type or handle.");
                return VKDSynchronizationItem{*type,
                                              *handle,
                                              std::nullopt,
                                              std::nullopt,
                                              s.column<std::optional<std::string>>(2),
                                              s.column<std::optional<std::string>>(3)};
            });
    });
}

std::vector<VKDSynchronizationItem> VKDFileReferencesDAO::getItemsWithFileReferences(
    const std::optional<std::string>& type, const std::optional<std::string>& handle) {
    return items(type, handle, "=");
}

std::vector<VKDSynchronizationItem> VKDFileReferencesDAO::getItemsWithFileReferencesMatching(
    const std::optional<std::string>& type, const std::optional<std::string>& handlePattern) {
    return items(type, handlePattern, "LIKE");
}

void VKDFileReferencesDAO::insertFileReference(const std::string& type, const std::string& handle,
                                               const std::string& fileReference) {
    VKDGuarded("Failed to insert file reference. ", [&] {
        auto statement = prepared(
            "INSERT INTO offline_storage_referenced_files (offlineStorageType, "
            "offlineStorageHandle, fileReference, offlineStorageSoftflag) VALUES (?, ?, ?, 3)");
        statement->bind(type, 1);
        statement->bind(handle, 2);
        statement->bind(fileReference, 3);
        statement->step();
    });
}

bool VKDFileReferencesDAO::temporaryReferencedFilesExist() {
    return VKDGuarded("Can't check whether temporary referenced files exists ", [&] {
        auto statement = prepared(
            "SELECT 1 FROM sqlite_master WHERE type='table' AND "
            "name='offline_storage_referenced_files_temporary'");
        return statement->step();
    });
}

std::set<std::string> VKDFileReferencesDAO::getFilesNeededByActionsAndUploads() {
    return VKDGuarded("Failed to get list of file references. ", [&] {
        auto names = rows(
            "SELECT fileReferenceId FROM queue_referenced_data WHERE fileReferenceId IS NOT NULL "
            "UNION SELECT fileReferenceId FROM uploads",
            {}, [](VKTSQLiteStatement& s) {
                return s.column<std::optional<std::string>>(0).value_or("");
            });
        return std::set<std::string>(names.begin(), names.end());
    });
}
