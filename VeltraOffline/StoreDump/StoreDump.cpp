/*
 * Renders a client store as text and lists what should not remain in one. Both public functions
 * take a connection from the provider, read the table names from sqlite_master and fetch rows
 * through the helpers below, which turn each row into one string and sort the strings. Sorting
 * takes the order of inserts out of the result, so dumps can be compared as plain strings.
 * Referenced files are read through the client store's file system, not the database.
 */
#include "VeltraOffline/StoreDump/StoreDump.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "VeltraOffline/Sources/Database/VKDClientStoreFileSystem.h"
#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"

namespace {

// Tables whose rows carry identifiers, times or queue state, or that are written below.
const std::set<std::string> skippedTables = {"synchronizationinfo", "queue",
                                             "queue_referenced_data", "uploads",
                                             "offline_storage_referenced_files"};

// A file that cannot be opened gives a marker instead of an error, so its reference still gets a
// line in the dump. An empty file gives an empty string, which keeps the two cases apart.
std::string storedFileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return "<missing file>";
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Text is put in single quotes and null is not, so a null column and the text NULL look different:
// NULL against 'NULL'.
std::string cell(VKTSQLiteStatement& statement, int column) {
    switch (statement.columnType(column)) {
        case VKTSQLiteDataType::null:
            return "NULL";
        case VKTSQLiteDataType::integer:
            return std::to_string(statement.column<std::int64_t>(column));
        case VKTSQLiteDataType::floatingPoint: {
            char text[64];
            // Seventeen significant digits tell any two different doubles apart; 0.1 becomes
            // 0.10000000000000001.
            std::snprintf(text, sizeof text, "%.17g", statement.column<double>(column));
            return text;
        }
        default:
            return "'" + statement.column<std::optional<std::string>>(column).value_or("") + "'";
    }
}

// Each row becomes one line of name=value pairs, for example "id=1 | name='a'"; the first column
// gets no separator. The query decides which columns appear, so callers leave out a column by not
// selecting it.
std::vector<std::string> rows(VKTSQLiteConnection& connection, const std::string& sql) {
    auto statement = connection.prepare(sql);
    std::vector<std::string> result;
    while (statement->step()) {
        std::string row;
        for (int column = 0; column < statement->columnCount(); ++column)
            row += (column ? " | " : "") + statement->columnName(column) + "=" +
                   cell(*statement, column);
        result.push_back(std::move(row));
    }
    // This orders the finished text, not the values: "n=10" comes before "n=9". That is enough,
    // since only a repeatable order is needed.
    std::sort(result.begin(), result.end());
    return result;
}

struct TableEntry {
    std::string name;
    std::string sql;
};

std::vector<TableEntry> tables(VKTSQLiteConnection& connection) {
    std::vector<TableEntry> entries;
    // Sorting by name fixes the order of the dump's sections, whatever order the tables were
    // created in.
    auto statement = connection.prepare(
        "SELECT name, ifnull(sql, '') FROM sqlite_master WHERE type = 'table' ORDER BY name");
    while (statement->step())
        entries.push_back({statement->column<std::optional<std::string>>(0).value_or(""),
                           statement->column<std::optional<std::string>>(1).value_or("")});
    return entries;
}

std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}

}  // namespace

std::string canonicalStoreDump(VKDDAOProvider& provider) {
    auto connection = provider.connection(false);
    const auto entries = tables(*connection);
    // The names are gathered before the main loop because the prefix test there needs the whole
    // list for each table.
    std::vector<std::string> virtualTables;
    for (const auto& entry : entries)
        if (entry.sql.starts_with("CREATE VIRTUAL TABLE"))
            virtualTables.push_back(entry.name);
    std::string dump;
    for (const auto& entry : entries) {
        // SQLite reserves the sqlite_ prefix for its own tables, such as sqlite_sequence.
        if (entry.name.starts_with("sqlite_") || skippedTables.contains(entry.name))
            continue;
        // The search engine's own tables hold its index, which depends on the order of writes.
        if (std::any_of(virtualTables.begin(), virtualTables.end(), [&](const std::string& name) {
                // With a virtual table docs, docs_content is skipped, while docs itself stays,
                // since it lacks the underscore.
                return entry.name.starts_with(name + "_");
            }))
            continue;
        dump += "== " + entry.name + "\n";
        for (const auto& row : rows(*connection, "SELECT * FROM " + quoted(entry.name)))
            dump += row + "\n";
    }
    // The table is in skippedTables, so the loop above passed it by; here only the named columns
    // are written.
    dump += "== synchronizationinfo\n";
    for (const auto& row : rows(*connection,
                                "SELECT id, expectedItemNumber, currentItemNumber, "
                                "currentReadBytes, currentHandle, currentType, currentCUDKey, "
                                "lastSyncType, smartStamp FROM synchronizationinfo"))
        dump += row + "\n";
    dump += "== files\n";
    auto fileSystem = VKDClientStoreFileManager::fileSystem();
    auto references = connection->prepare(
        "SELECT offlineStorageType, offlineStorageHandle, offlineStorageSoftflag, fileReference "
        "FROM offline_storage_referenced_files");
    std::vector<std::string> files;
    while (references->step()) {
        const auto name = references->column<std::optional<std::string>>(3).value_or("");
        // Of the file's name only the extension reaches the dump: "qxphoto1.jpg" contributes
        // ".jpg", then the bytes follow.
        const auto extension = std::filesystem::path(name).extension().string();
        files.push_back(references->column<std::optional<std::string>>(0).value_or("") + " | " +
                        references->column<std::optional<std::string>>(1).value_or("") + " | " +
                        std::to_string(references->column<std::int64_t>(2)) + " | " + extension +
                        " | " + storedFileBytes(fileSystem->fileURL(name)));
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
        dump += file + "\n";
    return dump;
}

// Each entry starts with its kind, "table", "row" or "file". An empty result means that none of
// the three checks found anything.
std::vector<std::string> storeLeftovers(VKDDAOProvider& provider) {
    auto connection = provider.connection(false);
    std::vector<std::string> leftovers;
    for (const auto& entry : tables(*connection))
        if (entry.name.starts_with("temp_") || entry.name.ends_with("_temporary"))
            leftovers.push_back("table " + entry.name);
    for (const auto& row : rows(
             *connection, "SELECT type, handle, softflag FROM offline_storage WHERE softflag != 0"))
        leftovers.push_back("row " + row);
    std::set<std::string> referenced;
    auto statement =
        connection->prepare("SELECT fileReference FROM offline_storage_referenced_files");
    while (statement->step())
        referenced.insert(statement->column<std::optional<std::string>>(0).value_or(""));
    // With the error code, a root directory that cannot be opened yields no files instead of an
    // exception.
    std::error_code error;
    const auto root = VKDClientStoreFileManager::fileSystem()->rootDirectory();
    // Only the top level is visited, and files are matched by bare name, so fileReference must
    // hold a name without a directory.
    for (const auto& file : std::filesystem::directory_iterator(root, error))
        if (file.is_regular_file() && !referenced.contains(file.path().filename().string()))
            leftovers.push_back("file " + file.path().filename().string());
    return leftovers;
}
