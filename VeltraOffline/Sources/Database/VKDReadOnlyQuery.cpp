#include "VeltraOffline/Sources/Database/VKDReadOnlyQuery.h"

#include <sqlcipher/sqlite3.h>

#include <array>
#include <cstring>
#include <string_view>

#include "Platform/Foundation/ASCII.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteConnection.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteStatement.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"

namespace {

// Pragmas that take an argument and only read: the schema introspection the store's row parsers
// use.
constexpr std::array<std::string_view, 6> readingPragmas{
    "table_info", "table_xinfo", "index_list", "index_info", "index_xinfo", "foreign_key_list"};

bool isReadingPragma(const char* name) {
    if (!name)
        return false;
    for (auto pragma : readingPragmas) {
        if (equalsIgnoringASCIICase(name, pragma))
            return true;
    }
    return false;
}

int authorize(void*, int action, const char* first, const char* second, const char*, const char*) {
    switch (action) {
        case SQLITE_ATTACH:
        case SQLITE_DETACH:
        case SQLITE_TRANSACTION:
        case SQLITE_SAVEPOINT:
            return SQLITE_DENY;
        case SQLITE_PRAGMA:
            // "PRAGMA name" reads; "PRAGMA name = value" and "PRAGMA name(value)" may write.
            return second == nullptr || isReadingPragma(first) ? SQLITE_OK : SQLITE_DENY;
        default:
            return SQLITE_OK;
    }
}

[[noreturn]] void refuse(const std::string& reason) {
    throw VKDClientStoreError::create("Query refused: " + reason,
                                      VKDClientStoreErrorCode::clientDatabaseFailure);
}

bool onlySpaceAndComments(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (isASCIISpace(c) || c == ';') {
            ++at;
        } else if (text.substr(at, 2) == "--") {
            const auto end = text.find('\n', at);
            at = end == std::string_view::npos ? text.size() : end + 1;
        } else if (text.substr(at, 2) == "/*") {
            const auto end = text.find("*/", at + 2);
            if (end == std::string_view::npos)
                return false;
            at = end + 2;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

void VKDInstallReadOnlyAuthorizer(VKTSQLiteConnection& connection) {
    connection.check(sqlite3_set_authorizer(connection.handle(), authorize, nullptr));
}

std::shared_ptr<VKTSQLiteStatement> VKDPrepareReadOnlyQuery(
    const std::shared_ptr<VKTSQLiteConnection>& connection, const std::string& sql) {
    if (!connection->readonly())
        refuse("supplied queries run on read-only connections only.");
    if (sql.find('\0') != std::string::npos)
        refuse("the query holds a NUL character.");
    sqlite3_stmt* handle = nullptr;
    const char* tail = nullptr;
    const int result = sqlite3_prepare_v2(connection->handle(), sql.c_str(),
                                          static_cast<int>(sql.size() + 1), &handle, &tail);
    if (result != SQLITE_OK) {
        sqlite3_finalize(handle);
        throw VKDClientStoreError::create(sqlite3_errmsg(connection->handle()),
                                          VKDClientStoreErrorCode::clientDatabaseFailure);
    }
    auto statement = std::make_shared<VKTSQLiteStatement>(connection, handle);
    if (!handle)
        refuse("the query holds no statement.");
    if (tail && !onlySpaceAndComments(tail))
        refuse("the query holds more than one statement.");
    if (!sqlite3_stmt_readonly(handle))
        refuse("the query would change the store.");
    return statement;
}
