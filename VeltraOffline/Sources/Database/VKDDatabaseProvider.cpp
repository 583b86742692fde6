#include "VeltraOffline/Sources/Database/VKDDatabaseProvider.h"

#include <sqlcipher/sqlite3.h>

#include <sys/stat.h>

#include <mutex>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/FolderSync.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/Foundation/SequenceChecker.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteConnection.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"
#include "VeltraOffline/Sources/Database/VKDDamagedStore.h"
#include "VeltraOffline/Sources/Database/VKDReadOnlyQuery.h"
#include "VeltraOffline/Sources/Database/VKDSpaceReserve.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* libraryFolder = "com.veltra.VeltraOffline";

// Items are private to the user: the folders are 0700 and the files 0600.
void makePrivateDirectory(const fs::path& path) {
    fs::create_directories(path);
    for (const fs::path& folder : {path.parent_path(), path})
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
}

void makePrivateFile(const fs::path& path) {
    std::error_code ignored;
    if (fs::exists(path, ignored))
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::replace, ignored);
}

// An older version kept the store in the caches folder. The move is skipped when the documents
// folder already holds a store: moving onto it fails for good and would lock the user out.
void moveLegacyFolder() {
    fs::path legacy = ApplicationHome::cachesDirectory() / libraryFolder;
    fs::path destination = ApplicationHome::documentsDirectory() / libraryFolder;
    std::error_code error;
    if (!fs::exists(legacy, error))
        return;
    if (fs::exists(destination, error)) {
        VKTLogWarning(
            "Legacy client store folder left in place: the documents folder already "
            "holds a client store.");
        return;
    }
    fs::rename(legacy, destination);
    // Until both folders are synced a power cut may leave the store under neither name. When one
    // cannot be, the folder goes back, to be moved again, and the open fails as a failed move does.
    for (const auto& folder : {destination.parent_path(), legacy.parent_path()}) {
        if (const int failure = syncFolderToDisk(folder)) {
            fs::rename(destination, legacy, error);
            throw fs::filesystem_error("Cannot move the legacy client store folder", legacy,
                                       destination,
                                       std::error_code(failure, std::generic_category()));
        }
    }
}

}  // namespace

const std::shared_ptr<VKDDatabaseProviderPool>& VKDDatabaseProviderPool::instance() {
    static const NoDestructor<std::shared_ptr<VKDDatabaseProviderPool>> pool(
        std::make_shared<VKDDatabaseProviderPool>());
    return *pool;
}

VKDDatabaseProviderPool::VKDDatabaseProviderPool()
    : queue_(DispatchQueue::make("com.veltra.VeltraOffline.VKDDatabaseProviderPool")) {}

void VKDDatabaseProviderPool::open(bool checkForDamage) {
    queue_->sync([this, checkForDamage] {
        if (!std::exchange(isOpened_, true))
            checkPending_ = checkForDamage;
    });
}

bool VKDDatabaseProviderPool::takeCheck() {
    return queue_->sync([this] { return std::exchange(checkPending_, false); });
}

void VKDDatabaseProviderPool::checkAgain() {
    queue_->sync([this] { checkPending_ = isOpened_; });
}

bool VKDDatabaseProviderPool::isOpened() const {
    return queue_->sync([this] { return isOpened_; });
}

void VKDDatabaseProviderPool::close() {
    // Providers are locked while the pool's queue runs; they are released after the last one
    // closed.
    std::vector<std::shared_ptr<VKDDatabaseProvider>> providers;
    queue_->sync([&] {
        if (!std::exchange(isOpened_, false))
            return;
        for (auto& weak : pool_) {
            if (auto provider = weak.lock())
                providers.push_back(std::move(provider));
        }
        pool_.clear();
    });
    // Outside both queues: the transaction waited for may still ask its provider's queue for a
    // connection. One that outlasts the limit meets the closed pool and rolls back, and what it
    // did is redone by whoever runs it next.
    for (const auto& provider : providers) {
        std::unique_lock writing(provider->writeMutex(), std::defer_lock);
        if (!writing.try_lock_for(closeWaitLimit))
            VKTLogWarning("VKDDatabaseProviderPool",
                          "A transaction of the client store outlasted its close: it is cut off.");
        provider->queue()->sync([&] { provider->closeConnections(); });
    }
}

void VKDDatabaseProviderPool::add(const std::shared_ptr<VKDDatabaseProvider>& provider) {
    bool added = queue_->sync([&] {
        if (!isOpened_)
            return false;
        pool_.push_back(provider);
        return true;
    });
    if (!added)
        throw VKDClientStoreError::create("Cannot add database provider to pool, pool is closed",
                                          VKDClientStoreErrorCode::internalError);
}

VKDDatabaseProvider::VKDDatabaseProvider(std::shared_ptr<VKDDatabaseProviderPool> pool,
                                         MigrationManager migrationManager)
    : queue_(DispatchQueue::make("com.veltra.VeltraOffline.VKDDatabaseProvider")),
      pool_(std::move(pool)),
      migrationManager_(std::move(migrationManager)) {
    veltra::precondition(pool_ != nullptr, "A database provider needs a pool");
}

fs::path VKDDatabaseProvider::storeDirectory() {
    return ApplicationHome::documentsDirectory() / libraryFolder / "ClientStore";
}

fs::path VKDDatabaseProvider::databasePath() {
    return storeDirectory() / "ClientStore.db";
}

void VKDDatabaseProvider::registerInPool() {
    if (isInPool_)
        return;
    pool_->add(shared_from_this());
    isInPool_ = true;
}

std::shared_ptr<VKTSQLiteConnection> VKDDatabaseProvider::open(bool readOnly) {
    // Providers open their connections on queues of their own: one at a time, so that the first
    // ones to find no key do not each make one.
    static NoDestructor<veltra::Mutex> opening;
    veltra::MutexLock lock(*opening);
    moveLegacyFolder();
    using Flag = VKTSQLiteConnection::OpenFlag;
    auto flags = readOnly ? VKTSQLiteConnection::OpenFlags{Flag::readonly, Flag::privateCache}
                          : VKTSQLiteConnection::OpenFlags{Flag::readwrite, Flag::create,
                                                           Flag::privateCache};
    if (!readOnly) {
        makePrivateDirectory(storeDirectory());
        // What an ended process left of its temporary files beside the store goes; no salvage
        // runs meanwhile, as each runs inside an open.
        VKDDamagedStore::removeLeftoverCopies(storeDirectory());
        VKDSpaceReserve(storeDirectory()).removeLeftovers();
    }
    auto connection = openChecked(flags, !readOnly && pool_->takeCheck());
    // SQLite gives the WAL and shared-memory files the main file's mode, so they follow.
    makePrivateFile(databasePath());
    if (!readOnly)
        connection->setBusyTimeout(busyTimeoutMilliseconds);
    connection->exec("PRAGMA foreign_keys = ON;");
    connection->exec("PRAGMA full_column_names = ON;");
    connection->exec("PRAGMA journal_mode = WAL;");
    // A commit is on the disk when it returns: a synchronisation reports success, deletes the
    // files its data no longer references and tells the server what it holds, and a page is told
    // that its write or queued action is kept, only over commits that a power loss keeps. (With
    // NORMAL the newest commits may go, while what followed them, a deleted file, does not.)
    connection->exec("PRAGMA synchronous = FULL;");
    if (readOnly) {
        connection->setBusyTimeout(busyTimeoutMilliseconds);
        VKDInstallReadOnlyAuthorizer(*connection);
    } else {
        migrationManager_.migrate(*connection);
        if (salvaged_)
            VKDDamagedStore::keep(*connection, *std::exchange(salvaged_, std::nullopt));
    }
    return connection;
}

std::shared_ptr<VKTSQLiteConnection> VKDDatabaseProvider::openChecked(
    VKTSQLiteConnection::OpenFlags flags, bool check) {
    std::string damage;
    try {
        auto connection = VKTSQLiteConnection::encrypted(databasePath(), keyName, flags);
        if (!check)
            return connection;
        // A damaged file goes aside as it is, with its log: closing this connection must not
        // checkpoint the log into it first (nor delete the log).
        sqlite3_db_config(connection->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        damage = VKDDamagedStore::damageOf(*connection);
        if (damage.empty()) {
            sqlite3_db_config(connection->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
            return connection;
        }
    } catch (const VKTSQLiteError& error) {
        if (!check || !error.isDamage())
            throw;
        damage = error.description();
    }
    // Nothing of the damaged file is open in this process: it is the first connection since the
    // store opened, and the home is this process's alone.
    try {
        salvaged_ = VKDDamagedStore::setAside(databasePath(), keyName, damage);
    } catch (...) {
        // The damaged file is back in place: it must not be used unchecked.
        pool_->checkAgain();
        throw;
    }
    return VKTSQLiteConnection::encrypted(databasePath(), keyName, flags);
}

std::shared_ptr<VKTSQLiteConnection> VKDDatabaseProvider::connection() {
    veltra::dcheckOnQueue(*queue_);
    registerInPool();
    if (!connection_)
        connection_ = open(false);
    return connection_;
}

std::shared_ptr<VKTSQLiteConnection> VKDDatabaseProvider::readOnlyConnection() {
    veltra::dcheckOnQueue(*queue_);
    registerInPool();
    // A read-only connection needs the file and its schema, which the read-write one makes.
    connection();
    if (!readOnlyConnection_)
        readOnlyConnection_ = open(true);
    return readOnlyConnection_;
}

std::shared_ptr<VKTSQLiteConnection> VKDDatabaseProvider::separateReadOnlyConnection() {
    veltra::dcheckOnQueue(*queue_);
    registerInPool();
    connection();
    return open(true);
}

void VKDDatabaseProvider::closeConnections() {
    veltra::dcheckOnQueue(*queue_);
    readOnlyConnection_.reset();
    connection_.reset();
    isInPool_ = false;
}
