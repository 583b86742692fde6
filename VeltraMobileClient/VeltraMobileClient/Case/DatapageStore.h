#pragma once
// The list cache: one encrypted database ("Lists/LocalCache.db" under the caches directory) that
// holds a full-text table per downloaded data page, its coordinator, and the store of one page.
// Replacements write on the coordinator's queue; counts and fetches read through a connection of
// their own under WAL, so they see a page as it was before or after a replacement, never half.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListQueries.h"

class DispatchQueue;
class VKTSQLiteConnection;

// One row of a data page.
struct DatapageEntity {
    std::string title;
    std::optional<std::string> desc;
    std::optional<std::string> status;
    std::optional<std::string> icon;
    // The JSON text of the server's result the row was made from.
    std::optional<std::string> userInfo;
    bool operator==(const DatapageEntity&) const = default;
};

class DatapageStore {
  public:
    virtual ~DatapageStore() = default;
    // Replaces the page's rows in one transaction; on failure the previous rows stay and the
    // error is thrown.
    virtual void replaceContents(const std::vector<DatapageEntity>& rows,
                                 VKTSQLiteConnection& connection) = 0;
    // 0 when the page cannot be read.
    virtual std::int64_t count(const ListCountQuery& query) = 0;
    // The rows of the query's range in the server's order; none when the page cannot be read.
    virtual std::vector<DatapageEntity> fetch(const ListDataQuery& query) = 0;
};

class ListsDatabaseCoordinator {
  public:
    static constexpr const char* keyName = "__local_datapage_store";
    static constexpr const char* relativePath = "com.veltra.VeltraMobileClient/Lists/LocalCache.db";

    static ListsDatabaseCoordinator& shared();

    // The serial queue that opening, removal and replacements run on (synchronously).
    const std::shared_ptr<DispatchQueue>& queue() const { return queue_; }

    std::filesystem::path databasePath() const;
    // Opens the database unless it is open; throws when the folder or the database cannot be.
    void initializeConnection();
    // Closes the database and deletes its files; never throws.
    void removeStorage();
    bool isOpen() const;

    // Runs `work` with the writing connection; throws VKTSQLiteError when the cache is closed.
    void withConnection(const std::function<void(VKTSQLiteConnection&)>& work);
    // Runs `work` with the reading connection; false (nothing run) when the cache is closed.
    bool withReadConnection(const std::function<void(VKTSQLiteConnection&)>& work);

  private:
    ListsDatabaseCoordinator();

    // Set at construction, read-only after: not guarded.
    std::shared_ptr<DispatchQueue> queue_;
    mutable veltra::Mutex mutex_;
    std::shared_ptr<VKTSQLiteConnection> connection_ GUARDED_BY(mutex_);
    std::shared_ptr<VKTSQLiteConnection> readConnection_ GUARDED_BY(mutex_);
    // Reads of the one reading connection do not interleave their statements.
    veltra::Mutex readMutex_;
};

class LocalDatapageStore final : public DatapageStore {
  public:
    LocalDatapageStore(ListsDatabaseCoordinator& database, std::string datapage);

    const std::string& datapage() const { return datapage_; }
    // "LocalDatapageStore(<name>)": the start of the store's log lines.
    std::string description() const;
    // The quoted name of the page's table: "dp_" and the SHA-256 of the name in hex, so that no
    // page name reaches another page's table, its full-text shadow tables or a reserved name.
    std::string tableName() const;

    void replaceContents(const std::vector<DatapageEntity>& rows,
                         VKTSQLiteConnection& connection) override;
    std::int64_t count(const ListCountQuery& query) override;
    std::vector<DatapageEntity> fetch(const ListDataQuery& query) override;
    // The same reads on a given connection; they throw VKTSQLiteError.
    std::int64_t count(const ListCountQuery& query, VKTSQLiteConnection& connection) const;
    std::vector<DatapageEntity> fetch(const ListDataQuery& query,
                                      VKTSQLiteConnection& connection) const;

  private:
    ListsDatabaseCoordinator& database_;
    std::string datapage_;
    std::string tableName_;
};
