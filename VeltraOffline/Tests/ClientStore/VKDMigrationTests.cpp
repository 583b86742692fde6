/*
 * Checks that opening the store through the DAO provider brings an old file's schema to version 1,
 * and that the initialization state kept in the store moves to ready from the right states. The
 * fixture writes an old store without going through the provider and reads single numbers back
 * with plain SQL. Each migration test then opens the same path through a provider and looks at
 * user_version and the tables. The last test drives VKDInitialization over the store's info table,
 * one starting state after another.
 */
#include <gtest/gtest.h>

#include "VeltraMobileSDK/Sources/Core/VKTSQLiteConnection.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteStatement.h"
#include "VeltraOffline/Sources/ClientStore/VKDInitialization.h"
#include "VeltraOffline/Tests/Database/ClientStoreTestSupport.h"

namespace {

using State = VKDInitializationState;

class VKDMigrationTest : public ClientStoreTest {
  protected:
    // A store file written by an earlier version: the tables of version 0, no user version.
    void writeVersionZeroStore() {
        // Uses the provider's own path and key name without going through the provider, so that
        // the provider later finds this very file and can decrypt it.
        auto connection = VKTSQLiteConnection::encrypted(
            VKDDatabaseProvider::databasePath(), VKDDatabaseProvider::keyName,
            {VKTSQLiteConnection::OpenFlag::readwrite, VKTSQLiteConnection::OpenFlag::create});
        // user_version is not set, so it keeps SQLite's default of 0. The 42 is the value followed
        // through the migration.
        connection->exec(
            "CREATE TABLE synchronizationinfo (id INTEGER UNIQUE NOT NULL, "
            "accessGroupVersionTimestamp INTEGER DEFAULT 0);"
            "INSERT INTO synchronizationinfo (id, accessGroupVersionTimestamp) VALUES (1, 42);");
    }
    // Answers the first column of the first row, or -1 when there is no row, a value that none of
    // the expectations here accept.
    std::int64_t query(VKTSQLiteConnection& connection, const std::string& sql) {
        auto statement = connection.prepare(sql);
        return statement->step() ? statement->column<std::int64_t>(0) : -1;
    }
};

}  // namespace

TEST_F(VKDMigrationTest, AVersionZeroStoreMovesToVersionOne) {
    // SQLite creates a missing database file but not its parent folder.
    std::filesystem::create_directories(VKDDatabaseProvider::storeDirectory());
    writeVersionZeroStore();
    auto connection = daoProvider->connection(false);
    EXPECT_EQ(query(*connection, "PRAGMA user_version;"), 1);
    // The 42 written as accessGroupVersionTimestamp has to turn up under smartStamp, so the row is
    // carried over and not replaced by a default one.
    EXPECT_EQ(query(*connection, "SELECT smartStamp FROM synchronizationinfo WHERE id = 1"), 42);
    EXPECT_EQ(query(*connection,
                    "SELECT count(*) FROM sqlite_master WHERE name = 'search_configuration_stage'"),
              1);
    // Opening again changes nothing.
    pool->close();
    pool->open();
    // A second provider is used, so that nothing held by the first can answer for the file.
    auto again = makeDAOProvider()->connection(false);
    EXPECT_EQ(query(*again, "PRAGMA user_version;"), 1);
}

TEST_F(VKDMigrationTest, WithoutTheSchemaResourceNothingIsCreated) {
    // The manager's resource lookup yields no path, which has to end in an error and not in an
    // empty schema marked as current.
    auto provider = std::make_shared<VKDDAOProvider>(std::make_shared<VKDDatabaseProvider>(
        pool, MigrationManager([] { return std::optional<std::filesystem::path>(); })));
    try {
        provider->connection(false);
        ADD_FAILURE() << "the connection opened";
    } catch (const VKDClientStoreError& error) {
        EXPECT_EQ(error.errorCode(), VKDClientStoreErrorCode::clientDatabaseFailure);
        EXPECT_EQ(error.localizedDescription(), "Cannot initialize schema");
    }
    // Opened without the create flag and past the provider, to see what the refused attempt left
    // on disk.
    auto connection = VKTSQLiteConnection::encrypted(VKDDatabaseProvider::databasePath(),
                                                     VKDDatabaseProvider::keyName,
                                                     {VKTSQLiteConnection::OpenFlag::readwrite});
    EXPECT_EQ(query(*connection, "SELECT count(*) FROM sqlite_master"), 0);
    EXPECT_EQ(query(*connection, "PRAGMA user_version;"), 0);
}

TEST_F(VKDMigrationTest, TheInitializationStateMovesToReadyWhereDue) {
    VKDInitialization initialization(daoProvider);
    EXPECT_FALSE(initialization.getState());
    EXPECT_FALSE(initialization.isReady());
    // Pairs of the state before stateReady() and the state after it: no state and bundleProcessed
    // move to ready, the other three stay as they are.
    const std::pair<std::optional<State>, State> cases[] = {
        {std::nullopt, State::ready},
        {State::bundleProcessed, State::ready},
        {State::bundleExists, State::bundleExists},
        {State::bundleCorrupted, State::bundleCorrupted},
        {State::ready, State::ready}};
    for (const auto& [before, after] : cases) {
        // Clears the previous case's state, which the first case needs to start from none.
        daoProvider->connection(false)->exec("DELETE FROM info");
        if (before)
            initialization.setState(*before);
        initialization.stateReady();
        EXPECT_EQ(initialization.getState(), after);
        EXPECT_EQ(initialization.isReady(), after == State::ready);
    }
    // A stored text that names no state reads as no state, without an error.
    daoProvider->info(false)->setValue("notAState", VKDInitialization::stateKey);
    EXPECT_FALSE(initialization.getState());
    EXPECT_FALSE(initialization.isReady());
}
