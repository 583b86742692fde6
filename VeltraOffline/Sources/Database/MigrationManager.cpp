#include "VeltraOffline/Sources/Database/MigrationManager.h"

#include <optional>
#include <string>

#include "VeltraMobileSDK/Sources/Core/VKTSQLiteConnection.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteStatement.h"
#include "VeltraOffline/Sources/Database/ClientStoreDBSchema.h"
#include "VeltraOffline/Sources/Database/VKDDatabaseFunctions.h"

namespace {

std::int64_t userVersion(VKTSQLiteConnection& connection) {
    auto statement = connection.prepare("PRAGMA user_version;");
    if (!statement->step())
        return 0;
    return statement->column<std::int64_t>(0);
}

bool hasSynchronizationInfo(VKTSQLiteConnection& connection) {
    auto statement = connection.prepare(
        "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='synchronizationinfo';");
    return statement->step() && statement->column<std::int64_t>(0) > 0;
}

// Runs the script in one exclusive transaction, so an interrupted migration leaves nothing.
void runInTransaction(VKTSQLiteConnection& connection, const std::string& script) {
    connection.exec("BEGIN EXCLUSIVE");
    try {
        connection.exec(script);
        connection.exec("COMMIT");
    } catch (...) {
        try {
            connection.exec("ROLLBACK");
        } catch (...) {
        }
        throw;
    }
}

}  // namespace

void MigrationManager::migrate(VKTSQLiteConnection& connection) const {
    if (!hasSynchronizationInfo(connection)) {
        runInTransaction(connection, std::string(ClientStoreDBSchema()) + "PRAGMA user_version=1;");
    } else if (userVersion(connection) == 0) {
        runInTransaction(connection,
                         "ALTER TABLE synchronizationinfo RENAME COLUMN "
                         "accessGroupVersionTimestamp TO smartStamp;"
                         "CREATE TABLE search_configuration_stage (data TEXT NOT NULL);"
                         "PRAGMA user_version=1;");
    }
    VKDDatabaseFunctions::registerOn(connection);
}
