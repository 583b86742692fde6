/*
 * Brings a client-store database to a usable schema when a connection is opened on it. What it
 * finds, the user_version number and the presence of the synchronizationinfo table, decides
 * between creating the schema from a file, upgrading from version 0 and changing nothing. Each
 * change runs in one exclusive transaction together with its version number. The database
 * functions are registered last, in all three cases.
 */
#include "VeltraOffline/Sources/Database/MigrationManager.h"

#include <fstream>
#include <sstream>
#include <string>

#include "Platform/Foundation/Bundle.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteConnection.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteStatement.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteTransaction.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"
#include "VeltraOffline/Sources/Database/VKDDatabaseFunctions.h"

namespace {

// Answers 0 when the query has no row, so a caller cannot tell that from a stored 0.
std::int64_t firstInteger(VKTSQLiteConnection& connection, const char* sql) {
    auto statement = connection.prepare(sql);
    if (!statement->step())
        return 0;
    return statement->column<std::int64_t>(0);
}

// BEGIN and END fail as database failures of the client store; any failure rolls back.
template <class Work>
void inExclusiveTransaction(VKTSQLiteConnection& connection, Work&& work) {
    auto transaction = VKDGuarded("", [&] {
        return VKTSQLiteTransaction(connection.shared_from_this(),
                                    VKTSQLiteTransaction::Mode::exclusive);
    });
    // Runs outside both guards, so its own errors reach the caller unchanged. The commit is then
    // skipped, and the transaction rolls back as it goes out of scope.
    work();
    VKDGuarded("", [&] { transaction.commit(); });
}

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A file that cannot be opened sets the fail bit without the end-of-file bit, so it throws
    // here and no empty schema is run.
    if (!in && !in.eof())
        throw VKDClientStoreError::create("Cannot read schema " + path.string(),
                                          VKDClientStoreErrorCode::clientDatabaseFailure);
    return text.str();
}

}  // namespace

std::optional<std::filesystem::path> MigrationManager::bundledSchema() {
    // Only its address matters: it lies in the library this code is linked into, which is how the
    // bundle is looked up.
    static const int anchor = 0;
    auto bundle = Bundle::ofLibrary(&anchor, "VeltraOffline");
    return bundle ? bundle->pathForResource("ClientStoreDBSchema", "sql") : std::nullopt;
}

MigrationManager::MigrationManager(SchemaLocator schema) : schema_(std::move(schema)) {}

void MigrationManager::migrate(VKTSQLiteConnection& connection) const {
    // The version alone cannot tell a new database from an old one, since SQLite reports 0 for
    // both. The table count separates them: version 0 without the table means create, version 0
    // with it means upgrade.
    const auto version = firstInteger(connection, "PRAGMA user_version;");
    const auto tables = firstInteger(
        connection,
        "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='synchronizationinfo';");
    if (tables == 0) {
        inExclusiveTransaction(connection, [&] {
            // The locator is asked only when a schema must be created. A missing locator and one
            // that finds no file both end in the error below.
            const auto path = schema_ ? schema_() : std::nullopt;
            if (!path)
                throw VKDClientStoreError::create("Cannot initialize schema",
                                                  VKDClientStoreErrorCode::clientDatabaseFailure);
            // The script runs inside the open transaction, so it must not contain a BEGIN of its
            // own, which SQLite refuses there.
            connection.exec(readText(*path));
            // user_version is part of the database file and rolls back with the tables, so a
            // failed creation is tried afresh at the next call.
            connection.exec("PRAGMA user_version=" + std::to_string(newestUserVersion) + ";");
        });
    } else if (version == 0) {
        inExclusiveTransaction(connection, [&] {
            connection.exec(
                "ALTER TABLE synchronizationinfo RENAME COLUMN accessGroupVersionTimestamp TO "
                "smartStamp;");
            connection.exec("CREATE TABLE search_configuration_stage (data TEXT NOT NULL)");
            connection.exec("PRAGMA user_version=1;");
        });
    }
    // SQLite keeps functions per connection and not in the file, so this is needed even when the
    // schema is already current.
    VKDDatabaseFunctions::registerOn(connection);
}
