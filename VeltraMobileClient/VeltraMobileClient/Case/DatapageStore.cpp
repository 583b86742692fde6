/*
 * Keeps the rows of data pages in one encrypted SQLite file, with a full-text table for each page.
 * The coordinator owns two connections to that file, one for writing and one for reading, and
 * lends them to callers for the length of a callback. The store builds the SQL and runs it either
 * on a connection it is handed or on the borrowed read connection. initializeConnection() has to
 * succeed first: until then writing throws, while reading quietly yields nothing.
 */
#include "VeltraMobileClient/VeltraMobileClient/Case/DatapageStore.h"

#include <openssl/evp.h>

#include <array>
#include <system_error>

#include <fmt/format.h>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteConnection.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteStatement.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteTransaction.h"

namespace {

using Flag = VKTSQLiteConnection::OpenFlag;

// SHA-256 gives 32 bytes, hence 64 hex digits. The format pads each byte to two digits, 10
// becoming "0a", so the length is fixed and different digests cannot run together into the same
// text.
std::string digestHex(std::string_view text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr);
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i)
        hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

std::string errorText(const std::exception& error) {
    if (const auto* described = dynamic_cast<const Error*>(&error))
        return described->localizedDescription();
    return error.what();
}

}  // namespace

ListsDatabaseCoordinator& ListsDatabaseCoordinator::shared() {
    // Allocated once and never deleted, so code that still runs while the process exits can use
    // it.
    static ListsDatabaseCoordinator* coordinator = new ListsDatabaseCoordinator;
    return *coordinator;
}

ListsDatabaseCoordinator::ListsDatabaseCoordinator()
    : queue_(DispatchQueue::make("com.veltra.ListsDatabaseCoordinator")) {}

std::filesystem::path ListsDatabaseCoordinator::databasePath() const {
    return ApplicationHome::cachesDirectory() / relativePath;
}

// The open check and the assignment take the lock separately, so run this on queue(), as
// InitializeDatapageStorageOperation does. Both connections are set only after both have opened:
// if anything throws, the coordinator stays closed and a later call tries again.
void ListsDatabaseCoordinator::initializeConnection() {
    if (isOpen()) {
        VKTLogDebug("ListDatabaseCoordinator already initialized.");
        return;
    }
    const auto path = databasePath();
    std::filesystem::create_directories(path.parent_path());
    // This connection has to be opened first: it may create the file, whereas the second one is
    // opened without the create flag.
    auto connection = VKTSQLiteConnection::encrypted(
        path, keyName,
        VKTSQLiteConnection::OpenFlags{Flag::create, Flag::readwrite, Flag::fullMutex});
    // With write-ahead logging, readers on the second connection go on seeing the last committed
    // rows while this one writes.
    connection->exec("PRAGMA journal_mode=WAL;");
    auto readConnection = VKTSQLiteConnection::encrypted(
        path, keyName, VKTSQLiteConnection::OpenFlags{Flag::readwrite, Flag::fullMutex});
    veltra::MutexLock lock(mutex_);
    connection_ = std::move(connection);
    readConnection_ = std::move(readConnection);
}

void ListsDatabaseCoordinator::removeStorage() {
    {
        // Waits for a running read to end. The two locks are taken in the same order as in
        // withReadConnection(); the reverse order could deadlock with it.
        veltra::MutexLock readLock(readMutex_);
        veltra::MutexLock lock(mutex_);
        connection_.reset();
        readConnection_.reset();
    }
    const auto path = databasePath();
    // The error_code overload does not throw; a check that fails is treated like a missing file.
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return;
    try {
        VKTSQLiteConnection::removeDatabaseFiles(path);
    } catch (const std::exception& failure) {
        VKTLogError([&] {
            return "Error while removing local datapage storage file: " + errorText(failure);
        });
    }
}

bool ListsDatabaseCoordinator::isOpen() const {
    veltra::MutexLock lock(mutex_);
    return connection_ != nullptr;
}

void ListsDatabaseCoordinator::withConnection(
    const std::function<void(VKTSQLiteConnection&)>& work) {
    // `work` runs outside the lock, so a long write does not hold up isOpen(). The local
    // shared_ptr keeps the connection alive even if removeStorage() resets the member meanwhile.
    std::shared_ptr<VKTSQLiteConnection> connection;
    {
        veltra::MutexLock lock(mutex_);
        connection = connection_;
    }
    if (!connection)
        throw VKTSQLiteError(21, "The list cache database is not open.");
    work(*connection);
}

bool ListsDatabaseCoordinator::withReadConnection(
    const std::function<void(VKTSQLiteConnection&)>& work) {
    // Held until `work` returns, so reads run one at a time and removeStorage() cannot drop the
    // connection in the middle of one. A closed database is no error here: `work` is skipped and
    // the result is false.
    veltra::MutexLock readLock(readMutex_);
    std::shared_ptr<VKTSQLiteConnection> connection;
    {
        veltra::MutexLock lock(mutex_);
        connection = readConnection_;
    }
    if (!connection)
        return false;
    work(*connection);
    return true;
}

// Table names cannot be bound as SQL parameters, so the page name is hashed: whatever quotes or
// spaces it has, the result is "dp_" and 64 hex digits, the same for the same page on each launch.
// The hash reads the member datapage_, as the parameter has been moved from; datapage_ must
// therefore stay declared before tableName_.
LocalDatapageStore::LocalDatapageStore(ListsDatabaseCoordinator& database, std::string datapage)
    : database_(database),
      datapage_(std::move(datapage)),
      tableName_("\"dp_" + digestHex(datapage_) + "\"") {}

std::string LocalDatapageStore::description() const {
    return "LocalDatapageStore(" + datapage_ + ")";
}

std::string LocalDatapageStore::tableName() const {
    return tableName_;
}

void LocalDatapageStore::replaceContents(const std::vector<DatapageEntity>& rows,
                                         VKTSQLiteConnection& connection) {
    const double begin = VKTTimeBegin();
    try {
        // Dropping, creating and filling form one transaction, so a failure at any row brings back
        // the old table and readers never see a half-filled one.
        VKTSQLiteTransaction transaction(connection.shared_from_this());
        connection.exec("DROP TABLE IF EXISTS " + tableName_ + ";");
        // The prefix option adds indexes for one- and two-character prefixes, which speeds up
        // searches on the first letters typed. icon_id is stored but not searched; user_info is
        // searched along with the visible text.
        connection.exec("CREATE VIRTUAL TABLE " + tableName_ +
                        " USING fts5(title, description, status, icon_id UNINDEXED, user_info, "
                        "prefix='1 2');");
        auto insert = connection.prepare("INSERT INTO " + tableName_ +
                                         " (title, description, status, icon_id, user_info) "
                                         "VALUES (?, ?, ?, ?, ?);");
        for (const auto& row : rows) {
            insert->bind(row.title, 1);
            insert->bind(row.desc, 2);
            insert->bind(row.status, 3);
            insert->bind(row.icon, 4);
            insert->bind(row.userInfo, 5);
            insert->step();
            insert->reset(true);
        }
        // Releases the prepared insert before the commit, so no statement on the new table is
        // still held then.
        insert.reset();
        transaction.commit();
    } catch (const std::exception& error) {
        // Rolled back by now.
        VKTLogError([&] {
            return description() + ": Error occurred while saving records: " + errorText(error);
        });
        // Passed on so that StoreDatapageResultsOperation can report the failure; the log alone
        // would let it pass for a success.
        throw;
    }
    VKTTimeEnd(begin, VKTDiagnosticLevel::debug,
               [&] { return description() + ": Total data saving time:"; });
}

std::int64_t LocalDatapageStore::count(const ListCountQuery& query,
                                       VKTSQLiteConnection& connection) const {
    // Without a match expression all rows are counted. Matching against the table's name searches
    // all its indexed columns.
    const auto match = query.matchExpression();
    auto statement = connection.prepare("SELECT COUNT(*) FROM " + tableName_ +
                                        (match ? " WHERE " + tableName_ + " MATCH ?;" : ";"));
    if (match)
        statement->bind(*match, 1);
    return statement->step() ? statement->column<std::int64_t>(0) : 0;
}

// Gives 0 for an empty table, for a closed database and for a failed query alike; only the last is
// logged.
std::int64_t LocalDatapageStore::count(const ListCountQuery& query) {
    const double begin = VKTTimeBegin();
    std::int64_t result = 0;
    try {
        database_.withReadConnection(
            [&](VKTSQLiteConnection& connection) { result = count(query, connection); });
    } catch (const std::exception& error) {
        VKTLogError([&] {
            return description() +
                   ": Error occurred while getting records count: " + errorText(error);
        });
        return 0;
    }
    VKTTimeEnd(begin, VKTDiagnosticLevel::debug,
               [&] { return description() + ": Total getting records count time:"; });
    return result;
}

std::vector<DatapageEntity> LocalDatapageStore::fetch(const ListDataQuery& query,
                                                      VKTSQLiteConnection& connection) const {
    const auto match = query.matchExpression();
    const auto range = query.itemsRange;
    // An empty range still asks for one row: a count of 10 from 20 gives LIMIT 10 OFFSET 20, a
    // count of 0 from 20 gives LIMIT 1 OFFSET 20.
    const std::size_t limit = range.count() == 0 ? 1 : range.count();
    auto statement = connection.prepare(
        "SELECT title, description, status, icon_id, user_info FROM " + tableName_ +
        (match ? " WHERE " + tableName_ + " MATCH ?" : std::string()) + " LIMIT ? OFFSET ?;");
    // Positions shift with the optional match: limit and offset are parameters 2 and 3 with it, 1
    // and 2 without.
    int index = 1;
    if (match)
        statement->bind(*match, index++);
    statement->bind(static_cast<std::int64_t>(limit), index++);
    statement->bind(static_cast<std::int64_t>(range.lowerBound), index);
    std::vector<DatapageEntity> rows;
    while (statement->step()) {
        // A null title or description becomes an empty string, while status, icon and user info
        // stay unset, so "absent" and "empty" remain distinct for them.
        rows.push_back(DatapageEntity{
            statement->column<std::optional<std::string>>(0).value_or(std::string()),
            statement->column<std::optional<std::string>>(1).value_or(std::string()),
            statement->column<std::optional<std::string>>(2),
            statement->column<std::optional<std::string>>(3),
            statement->column<std::optional<std::string>>(4),
        });
    }
    return rows;
}

// Errors are logged and give an empty list. A closed database gives one too, without a log entry,
// so an empty answer does not prove that the page has no rows.
std::vector<DatapageEntity> LocalDatapageStore::fetch(const ListDataQuery& query) {
    const double begin = VKTTimeBegin();
    std::vector<DatapageEntity> rows;
    try {
        database_.withReadConnection(
            [&](VKTSQLiteConnection& connection) { rows = fetch(query, connection); });
    } catch (const std::exception& error) {
        VKTLogError([&] {
            return description() + ": Fetching failed with error: " + errorText(error) + ".";
        });
        return {};
    }
    VKTTimeEnd(begin, VKTDiagnosticLevel::verbose, [&] {
        return fmt::format("{}: Fetching {} results completed in", description(), rows.size());
    });
    return rows;
}
