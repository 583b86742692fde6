/*
 * Opens SQLite databases through SQLCipher, with keys kept in the keychain under a name the caller
 * gives, and turns the library's result codes into exceptions. A connection is opened, keyed and
 * only then used, since the library needs the key before the first statement that reads the file.
 * encrypted() follows that path, makes a key when it finds none and proves that it fits;
 * encryptedUnread() leaves the proof to the first statement. Callbacks given by callers run behind
 * C functions that keep their exceptions out of the library.
 */
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteConnection.h"

#include <sqlcipher/sqlite3.h>

#include <openssl/crypto.h>

#include <exception>
#include <system_error>

#include "Platform/Foundation/Precondition.h"
#include "Platform/Foundation/PrivateFiles.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTKeychain.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteStatement.h"

namespace fs = std::filesystem;

// Lives on the heap so that the address of its handler, which the library keeps, stays the same
// when ownership moves to busyContext_.
struct VKTSQLiteConnection::BusyContext {
    BusyHandler handler;
};

namespace {

// Key texts are secrets: wipe them once the library has them.
struct WipedText {
    std::string text;
    ~WipedText() { OPENSSL_cleanse(text.data(), text.size()); }
};

struct ExecContext {
    const VKTSQLiteConnection::RowHandler* handler;
    std::exception_ptr exception;
};

// A result other than 0 makes sqlite3_exec stop with SQLITE_ABORT, so a handler that answers false
// ends the query and exec() then throws. An exception may not unwind through the C library; it is
// parked in the context and exec() rethrows it.
int execCallback(void* context, int count, char** values, char** names) {
    auto* exec = static_cast<ExecContext*>(context);
    try {
        std::vector<std::optional<std::string>> row;
        std::vector<std::string> columnNames;
        row.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            // SQL NULL arrives as a null pointer and becomes an empty optional, which keeps it
            // apart from an empty text.
            row.push_back(values[i] ? std::optional<std::string>(values[i]) : std::nullopt);
            if (names[i])
                columnNames.emplace_back(names[i]);
        }
        return (*exec->handler)(row, columnNames) ? 0 : SQLITE_ABORT;
    } catch (...) {
        exec->exception = std::current_exception();
        return SQLITE_ABORT;
    }
}

int busyCallback(void* context, int tries) {
    auto* busy = static_cast<VKTSQLiteConnection::BusyHandler*>(context);
    try {
        return (*busy)(tries) ? 1 : 0;
    } catch (...) {
        return 0;  // an exception may not cross the library; give up waiting
    }
}

VKTKeychainQuery keyQuery(const std::string& name) {
    return VKTKeychainQuery(
        VKTKeychainItem::Class::genericPassword,
        {{VKTKeychainItem::Attribute::service, VKTSQLiteConnection::keychainService},
         {VKTKeychainItem::Attribute::account, name}});
}

std::optional<Bytes> storedKey(const std::string& name) {
    try {
        for (auto& item : VKTKeychain::find(keyQuery(name))) {
            if (item.value())
                return item.value();
        }
    } catch (const Error&) {
        // Any failure of the lookup counts as no key.
    }
    return std::nullopt;
}

}  // namespace

VKTSQLiteConnection::VKTSQLiteConnection(const fs::path& path, OpenFlags flags) {
    if (flags.contains(OpenFlag::create) && path.has_parent_path()) {
        std::error_code error;
        if (!createPrivateDirectories(path.parent_path(), error)) {
            throw CocoaError(
                CocoaError::fileWriteUnknown,
                "Cannot create the folder " + path.parent_path().string() + ": " + error.message());
        }
        // The library gives its journal and WAL files the mode of the database file: made here
        // first, all of them are the owner's alone.
        if (!createPrivateFile(path, error)) {
            throw CocoaError(CocoaError::fileWriteUnknown,
                             "Cannot create " + path.string() + ": " + error.message());
        }
    }
    int code = sqlite3_open_v2(path.c_str(), &handle_, static_cast<int>(flags.rawValue()), nullptr);
    // The destructor does not run when this constructor throws, so the handle is closed here.
    // sqlite3_open_v2 usually gives a handle even when it fails, and check() takes the message
    // from it first.
    try {
        check(code);
        check(sqlite3_extended_result_codes(handle_, 1));
        check(sqlite3_exec(handle_, "PRAGMA cipher_memory_security = OFF;", nullptr, nullptr,
                           nullptr));
    } catch (...) {
        sqlite3_close_v2(handle_);
        handle_ = nullptr;
        throw;
    }
}

VKTSQLiteConnection::VKTSQLiteConnection(const URL& url, OpenFlags flags)
    : VKTSQLiteConnection(fs::path(url.path()), flags) {}

VKTSQLiteConnection::~VKTSQLiteConnection() {
    if (handle_)
        sqlite3_close_v2(handle_);
}

std::shared_ptr<VKTSQLiteConnection> VKTSQLiteConnection::encrypted(const fs::path& path,
                                                                    const std::string& name,
                                                                    OpenFlags flags) {
    auto connection = std::make_shared<VKTSQLiteConnection>(path, flags);
    // The key check reads the file: it waits for another connection's checkpoint instead of
    // failing with "database is locked". The caller may set a time-out of its own afterwards.
    connection->setBusyTimeout(keyCheckBusyTimeoutMilliseconds);
    auto key = storedKey(name);
    bool madeKey = false;
    if (!key) {
        // The key enters the keychain before the database uses it: if adding it throws, nothing
        // has been encrypted under a key that is then lost.
        key = randomBytesOfCount(32);
        VKTKeychainItem item(VKTKeychainItem::Class::genericPassword,
                             {{VKTKeychainItem::Attribute::service, keychainService},
                              {VKTKeychainItem::Attribute::account, name},
                              {VKTKeychainItem::Attribute::accessible,
                               kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly}});
        item.setValue(*key);
        VKTKeychain::add(item);
        madeKey = true;
    }
    try {
        connection->key(*key);
        OPENSSL_cleanse(key->data(), key->size());
        connection->verifyKeyOpensDatabase(name, path, !madeKey);
    } catch (...) {
        // A stored key is not removed: the failure may be a passing one, such as a lock, and that
        // key may be the only one that opens the file.
        if (madeKey) {
            // A fresh key that does not open the file is of no use to anyone.
            try {
                VKTKeychain::remove(keyQuery(name));
            } catch (const Error&) {
                // The key stays unused; the failure to open is what the caller hears of.
            }
        }
        throw;
    }
    return connection;
}

std::shared_ptr<VKTSQLiteConnection> VKTSQLiteConnection::encryptedUnread(const fs::path& path,
                                                                          const std::string& name,
                                                                          OpenFlags flags) {
    // Looked up before the file is opened, so that a missing key creates no file. No key is made
    // here, and one that does not fit shows only at the first statement that reads.
    auto key = storedKey(name);
    if (!key)
        throw VKTSQLiteKeyError(name,
                                "No key is kept for the encrypted database \"" + name + "\".");
    auto connection = std::make_shared<VKTSQLiteConnection>(path, flags);
    connection->key(*key);
    OPENSSL_cleanse(key->data(), key->size());
    return connection;
}

std::shared_ptr<VKTSQLiteConnection> VKTSQLiteConnection::encrypted(const URL& url,
                                                                    const std::string& name,
                                                                    OpenFlags flags) {
    return encrypted(fs::path(url.path()), name, flags);
}

// Throws unless the schema can be read. A new, empty file passes, as it has no page to
// authenticate yet. SQLITE_NOTADB is split into damage and a wrong key; other failures, such as a
// lock that outlasts the time-out, go through check().
void VKTSQLiteConnection::verifyKeyOpensDatabase(const std::string& name, const fs::path& path,
                                                 bool keyWasStored) {
    // The library reads nothing until the first statement; read the schema now so that a file
    // the key does not fit fails here, clearly, instead of in some later query.
    int code =
        sqlite3_exec(handle_, "SELECT count(*) FROM sqlite_schema;", nullptr, nullptr, nullptr);
    if (code == SQLITE_NOTADB) {
        // The first page does not authenticate. Under a key it does not fit, no page does; when
        // others do, the file is damaged there (a flipped byte), not locked out.
        if (keyWasStored)
            if (const auto damage = firstPageDamage(path))
                throw VKTSQLiteError(SQLITE_CORRUPT, *damage);
        throw VKTSQLiteKeyError(
            name, "The encrypted database \"" + name +
                      "\" cannot be opened with its key: the key was cleared or belongs "
                      "to another file. Delete the database file to start afresh.");
    }
    check(code);
}

// Reports damage only when some pages fail and others pass: of the 10 pages in a 40,960-byte file,
// 1 failing gives "1 of 10 pages", while 10 failing points to the key and gives an absent result.
// A file of fewer than two pages cannot show that difference.
std::optional<std::string> VKTSQLiteConnection::firstPageDamage(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    constexpr std::uintmax_t pageSize = 4096;
    if (error || size < 2 * pageSize)
        return std::nullopt;
    // One row per page whose authentication code does not match.
    std::uintmax_t failing = 0;
    const int code = sqlite3_exec(
        handle_, "PRAGMA cipher_integrity_check;",
        [](void* counter, int, char**, char**) {
            ++*static_cast<std::uintmax_t*>(counter);
            return 0;
        },
        &failing, nullptr);
    if (code != SQLITE_OK || failing == 0 || failing >= size / pageSize)
        return std::nullopt;
    return "database disk image is malformed: " + std::to_string(failing) + " of " +
           std::to_string(size / pageSize) +
           " pages, the first among them, do not match the database's key";
}

void VKTSQLiteConnection::clearAllKeys() {
    // The query names the service but no account, so it is not limited to one database. A file
    // encrypted under a cleared key no longer opens by its name.
    VKTKeychainQuery query(VKTKeychainItem::Class::genericPassword,
                           {{VKTKeychainItem::Attribute::service, keychainService}});
    VKTKeychain::remove(query);
    VKTLogInfo("VKTSQLiteConnection", "Cleared all encryption keys.");
}

void VKTSQLiteConnection::removeDatabaseFiles(const fs::path& path) {
    std::error_code ignored;
    // Suffixes go after the whole file name: `a.db` also takes `a.db-journal`, `a.db-wal` and
    // `a.db-shm`. A file that is missing or cannot be removed does not stop the others.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        fs::remove(fs::path(path.string() + suffix), ignored);
    }
}

// Writes SQLCipher's raw-key form, in which a 32-byte key is used as it stands instead of being
// derived from a passphrase. Each byte gives two digits, 0xAF becoming `af`, so 32 bytes make 64
// digits and, with the x and two quotes, 67 characters.
std::string VKTSQLiteConnection::rawKeyText(std::span<const std::uint8_t> key) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    // Reserving the full length also keeps the text from moving while it grows, which would leave
    // pieces of the key in freed memory.
    text.reserve(key.size() * 2 + 3);
    text += "x'";
    for (auto byte : key) {
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    text += '\'';
    return text;
}

void VKTSQLiteConnection::key(std::string_view passphrase) {
    applyKey(passphrase, false);
}

void VKTSQLiteConnection::key(std::span<const std::uint8_t> key) {
    WipedText text{rawKeyText(key)};
    applyKey(text.text, false);
}

void VKTSQLiteConnection::rekey(std::string_view passphrase) {
    applyKey(passphrase, true);
}

void VKTSQLiteConnection::rekey(std::span<const std::uint8_t> key) {
    WipedText text{rawKeyText(key)};
    applyKey(text.text, true);
}

// sqlite3_key only sets the key and does not test it, so success does not mean that it fits;
// sqlite3_rekey rewrites the database under the new one.
void VKTSQLiteConnection::applyKey(std::span<const char> keyText, bool rekey) {
    int length = static_cast<int>(keyText.size());
    check(rekey ? sqlite3_rekey(handle_, keyText.data(), length)
                : sqlite3_key(handle_, keyText.data(), length));
}

void VKTSQLiteConnection::exec(const std::string& sql, const RowHandler& rowHandler) {
    if (!rowHandler) {
        check(sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, nullptr));
        return;
    }
    ExecContext context{&rowHandler, nullptr};
    int code = sqlite3_exec(handle_, sql.c_str(), execCallback, &context, nullptr);
    if (context.exception)
        std::rethrow_exception(context.exception);
    check(code);
}

std::shared_ptr<VKTSQLiteStatement> VKTSQLiteConnection::prepare(const std::string& sql) {
    auto self = weak_from_this().lock();
    // The statement is given a shared pointer to its connection, so a connection made on the stack
    // or held by a unique_ptr stops here.
    veltra::precondition(self != nullptr, "VKTSQLiteConnection must be owned by a std::shared_ptr");
    sqlite3_stmt* statement = nullptr;
    // Only the first statement in the text is compiled; what follows it is ignored, since no tail
    // pointer is passed. Text without a statement succeeds with a null one.
    int code = sqlite3_prepare_v2(handle_, sql.c_str(), -1, &statement, nullptr);
    if (code != SQLITE_OK) {
        sqlite3_finalize(statement);
        throw VKTSQLiteError(code, sqlite3_errmsg(handle_));
    }
    return std::make_shared<VKTSQLiteStatement>(std::move(self), statement);
}

// A connection has one busy handler: this call replaces one set by setBusyHandler(), and that call
// replaces the time-out. Zero or less turns waiting off.
void VKTSQLiteConnection::setBusyTimeout(std::int32_t milliseconds) {
    sqlite3_busy_timeout(handle_, milliseconds);
}

void VKTSQLiteConnection::setBusyHandler(BusyHandler handler) {
    // The old context stays alive until the library holds the new one.
    auto context = std::make_unique<BusyContext>(BusyContext{std::move(handler)});
    sqlite3_busy_handler(handle_, context->handler ? busyCallback : nullptr, &context->handler);
    busyContext_ = std::move(context);
}

std::int64_t VKTSQLiteConnection::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(handle_);
}

bool VKTSQLiteConnection::readonly() const {
    return sqlite3_db_readonly(handle_, "main") == 1;
}

// ROW and DONE are the normal results of stepping a statement. The message comes from the handle,
// which keeps the latest error, so check() has to follow the failing call directly.
void VKTSQLiteConnection::check(int code) const {
    if (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE)
        return;
    throw VKTSQLiteError(code, handle_ ? sqlite3_errmsg(handle_) : sqlite3_errstr(code));
}
