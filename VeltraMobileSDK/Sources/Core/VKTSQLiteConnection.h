#pragma once
// A connection to one SQLite database file, through the encrypted SQLite library (SQLCipher).
// Every failing call throws VKTSQLiteError. Own connections through std::shared_ptr: statements
// keep their connection alive. Encrypted databases get one random 32-byte key per database name,
// kept in the keychain; the key never leaves the device.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/OptionSet.h"
#include "Platform/Foundation/URL.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteError.h"

struct sqlite3;
class VKTSQLiteStatement;

class VKTSQLiteConnection : public std::enable_shared_from_this<VKTSQLiteConnection> {
  public:
    // The library's open flags.
    enum class OpenFlag : std::int32_t {
        readonly = 0x1,
        readwrite = 0x2,
        create = 0x4,
        uri = 0x40,
        memory = 0x80,
        noMutex = 0x8000,
        fullMutex = 0x10000,
        sharedCache = 0x20000,
        privateCache = 0x40000,
    };
    using OpenFlags = OptionSet<OpenFlag>;

    // Column values of one result row (absent for NULL) and the column names.
    using RowHandler = std::function<bool(const std::vector<std::optional<std::string>>& values,
                                          const std::vector<std::string>& names)>;
    // Gets the number of earlier tries for the lock; answers true to try again.
    using BusyHandler = std::function<bool(std::int32_t tries)>;

    static constexpr const char* keychainService = "com.veltra.VeltraMobileSDK.SQLiteConnection";
    // How long an encrypted connection's key check waits for a lock held by another connection.
    static constexpr std::int32_t keyCheckBusyTimeoutMilliseconds = 10000;

    // Opens the database; with `create` the folder that holds the file is created first.
    VKTSQLiteConnection(const std::filesystem::path& path, OpenFlags flags);
    // The same with a file URL's path.
    VKTSQLiteConnection(const URL& url, OpenFlags flags);
    ~VKTSQLiteConnection();
    VKTSQLiteConnection(const VKTSQLiteConnection&) = delete;
    VKTSQLiteConnection& operator=(const VKTSQLiteConnection&) = delete;

    // Opens the database and applies the key kept for `name`, making one the first time. A file
    // that the key does not open (its key was cleared, or it was written under another key)
    // throws VKTSQLiteKeyError instead of opening as garbage; one whose first page is damaged
    // while its other pages fit the key throws VKTSQLiteError with SQLITE_CORRUPT.
    static std::shared_ptr<VKTSQLiteConnection> encrypted(const std::filesystem::path& path,
                                                          const std::string& name, OpenFlags flags);
    static std::shared_ptr<VKTSQLiteConnection> encrypted(const URL& url, const std::string& name,
                                                          OpenFlags flags);
    // The same with the key kept for `name` (never a new one), without reading the file: for
    // reading what can still be read of a damaged file. Throws VKTSQLiteKeyError without a key.
    static std::shared_ptr<VKTSQLiteConnection> encryptedUnread(const std::filesystem::path& path,
                                                                const std::string& name,
                                                                OpenFlags flags);
    // Deletes every database key. Databases encrypted under them can no longer be opened: their
    // owners delete the files (removeDatabaseFiles).
    static void clearAllKeys();
    // Deletes a database file with its journal, WAL and shared-memory files; missing files are
    // fine.
    static void removeDatabaseFiles(const std::filesystem::path& path);
    // "x'<64 lower-case hex digits>'" for a 32-byte key: the form the library takes as the key
    // itself.
    static std::string rawKeyText(std::span<const std::uint8_t> key);

    // A passphrase from which the library derives the key.
    void key(std::string_view passphrase);
    // The key itself.
    void key(std::span<const std::uint8_t> key);
    void rekey(std::string_view passphrase);
    void rekey(std::span<const std::uint8_t> key);

    // Runs one or more statements. The row handler sees each result row; answering false stops
    // the query, which then throws VKTSQLiteError with SQLITE_ABORT (4).
    void exec(const std::string& sql, const RowHandler& rowHandler = {});
    // Compiles the first statement of the text.
    std::shared_ptr<VKTSQLiteStatement> prepare(const std::string& sql);

    void setBusyTimeout(std::int32_t milliseconds);
    void setBusyHandler(BusyHandler handler);

    std::int64_t lastInsertRowId() const;
    bool readonly() const;
    // For callers that use the library directly.
    sqlite3* handle() const { return handle_; }

    // Throws VKTSQLiteError with the connection's current message unless `code` is OK, ROW or DONE.
    void check(int code) const;

  private:
    struct BusyContext;
    void applyKey(std::span<const char> keyText, bool rekey);
    void verifyKeyOpensDatabase(const std::string& name, const std::filesystem::path& path,
                                bool keyWasStored);
    // What is damaged when the first page of the file at `path` does not authenticate but
    // others do; nothing when no page does (a key that does not fit).
    std::optional<std::string> firstPageDamage(const std::filesystem::path& path);

    sqlite3* handle_ = nullptr;
    std::unique_ptr<BusyContext> busyContext_;
};
