#pragma once
// The encrypted client-store database "com.veltra.VeltraOffline/ClientStore/ClientStore.db" in
// the documents folder: each provider lazily opens one read-write and one read-only connection
// on its own serial queue; the process-wide pool lets providers open connections only while the
// client store is open, and drops every provider's connections when it closes. The first
// read-write connection after the pool opens checks every page of the database: a damaged one
// is set aside and an empty store takes its place (VKDDamagedStore).

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteConnection.h"
#include "VeltraOffline/Sources/Database/MigrationManager.h"
#include "VeltraOffline/Sources/Database/VKDDamagedStore.h"

class VKTSQLiteConnection;
class VKDDatabaseProvider;

class VKDDatabaseProviderPool : public std::enable_shared_from_this<VKDDatabaseProviderPool> {
  public:
    static const std::shared_ptr<VKDDatabaseProviderPool>& instance();
    VKDDatabaseProviderPool();

    // With `checkForDamage` (as the client store opens), the first read-write connection checks
    // the database for damage; a tool that only reads leaves a damaged one as it is.
    void open(bool checkForDamage = true);
    // Drops the connections of every live provider, in registration order, and forgets them. A
    // provider's exclusive transaction under way (a synchronisation's finish) first ends, for at
    // most `closeWaitLimit`: it is committed or rolled back whole, not cut off. From then on no
    // provider registers.
    void close();
    static constexpr std::chrono::seconds closeWaitLimit{10};
    bool isOpened() const;

    // Registers the provider; fails with code 1 while the pool is closed.
    void add(const std::shared_ptr<VKDDatabaseProvider>& provider);
    // True once after each open(): the first read-write connection then checks the database
    // for damage (VKDDamagedStore) before anyone uses it.
    bool takeCheck();
    // The check taken did not end: the next read-write connection checks again.
    void checkAgain();

  private:
    std::shared_ptr<DispatchQueue> queue_;
    bool isOpened_ = false;
    bool checkPending_ = false;
    std::vector<std::weak_ptr<VKDDatabaseProvider>> pool_;
};

class VKDDatabaseProvider : public std::enable_shared_from_this<VKDDatabaseProvider> {
  public:
    static constexpr const char* keyName = "ClientStoreDB";
    static constexpr int busyTimeoutMilliseconds = 60000;

    explicit VKDDatabaseProvider(std::shared_ptr<VKDDatabaseProviderPool> pool,
                                 MigrationManager migrationManager = MigrationManager());

    // The store's folder and database file below the documents folder.
    static std::filesystem::path storeDirectory();
    static std::filesystem::path databasePath();

    // Called on queue() only (VKDDAOProvider does that); checked where debug checks are on.
    std::shared_ptr<VKTSQLiteConnection> connection();
    std::shared_ptr<VKTSQLiteConnection> readOnlyConnection();
    // A read-only connection of its own for a statement handed out to a caller, which steps it
    // on its own thread for as long as it likes without holding the shared connection's snapshot.
    // Called on queue() only; fails as the others while the pool is closed.
    std::shared_ptr<VKTSQLiteConnection> separateReadOnlyConnection();
    void closeConnections();

    // Held by every write through this provider's read-write connection, for the whole of an
    // exclusive transaction: statements of two threads never meet in one transaction.
    std::recursive_timed_mutex& writeMutex() { return writeMutex_; }

    bool isInPool() const { return isInPool_; }
    // Whether the pool lets providers open connections: false once the store closed.
    bool isPoolOpened() const { return pool_->isOpened(); }
    const std::shared_ptr<DispatchQueue>& queue() const { return queue_; }

  private:
    void registerInPool();
    std::shared_ptr<VKTSQLiteConnection> open(bool readOnly);
    // The connection; with `check`, a damaged database is first set aside and a new one made.
    std::shared_ptr<VKTSQLiteConnection> openChecked(VKTSQLiteConnection::OpenFlags flags,
                                                     bool check);

    std::shared_ptr<VKTSQLiteConnection> connection_;
    std::shared_ptr<VKTSQLiteConnection> readOnlyConnection_;
    bool isInPool_ = false;
    std::shared_ptr<DispatchQueue> queue_;
    std::shared_ptr<VKDDatabaseProviderPool> pool_;
    MigrationManager migrationManager_;
    std::recursive_timed_mutex writeMutex_;
    // What a damaged database held that the new one is to keep, until it is written there.
    std::optional<VKDDamagedStore::Salvaged> salvaged_;
};
