#include "VeltraOffline/Sources/Database/VKDInfoDAO.h"

#include <boost/json.hpp>

#include <fmt/format.h>
#include <boost/json/serialize.hpp>

#include "VeltraOffline/Sources/Database/VKDSoftFlags.h"

namespace {
constexpr std::pair<VKDInitializationState, const char*> stateNames[] = {
    {VKDInitializationState::bundleExists, "bundleExists"},
    {VKDInitializationState::bundleProcessed, "bundleProcessed"},
    {VKDInitializationState::bundleCorrupted, "bundleCorrupted"},
    {VKDInitializationState::ready, "ready"},
};

VKDCustomTableInfoPtr tableInfo(const std::string& name, VKTSQLiteStatement& row, int first) {
    auto indices = row.column<std::optional<std::string>>(first);
    auto columns = row.column<std::optional<std::string>>(first + 1);
    if (!indices || !columns)
        throw VKDClientStoreError::create("Invalid data.",
                                          VKDClientStoreErrorCode::clientDatabaseFailure);
    return std::make_shared<const VKDCustomTableInfo>(name, *columns, *indices,
                                                      row.column<std::int64_t>(first + 2) == 1);
}
}  // namespace

std::optional<VKDInitializationState> VKDInitializationStateFromName(const std::string& name) {
    for (const auto& [state, text] : stateNames)
        if (name == text)
            return state;
    return std::nullopt;
}

std::string VKDInitializationStateName(VKDInitializationState state) {
    for (const auto& [candidate, text] : stateNames)
        if (candidate == state)
            return text;
    return {};
}

std::optional<VKDInitializationState> VKDInfoDAO::initializationState() {
    return VKDGuarded("Failed to retrieve initializationState. ", [&] {
        auto values = rows(
            "SELECT value FROM info WHERE key = ?",
            [](VKTSQLiteStatement& s) { s.bind("initializationState", 1); },
            [](VKTSQLiteStatement& s) { return s.column<std::optional<std::string>>(0); });
        if (values.empty() || !values.front())
            return std::optional<VKDInitializationState>();
        return VKDInitializationStateFromName(*values.front());
    });
}

void VKDInfoDAO::setValue(const std::optional<std::string>& value, const std::string& key) {
    VKDGuarded("Failed to set value: " + value.value_or("nil") + " for key: " + key + " ", [&] {
        auto statement = prepared("INSERT OR REPLACE INTO info (key, value) VALUES (?, ?)");
        statement->bind(key, 1);
        statement->bind(value, 2);
        statement->step();
    });
}

std::optional<std::string> VKDInfoDAO::value(const std::string& key) {
    return VKDGuarded("Failed to get value for key: " + key + " ", [&] {
        auto values = rows(
            "SELECT value FROM info WHERE key = ?", [&](VKTSQLiteStatement& s) { s.bind(key, 1); },
            [](VKTSQLiteStatement& s) { return s.column<std::optional<std::string>>(0); });
        return values.empty() ? std::nullopt : values.front();
    });
}

void VKDInfoDAO::removeValue(const std::string& key) {
    VKDGuarded("Failed to remove value for key: " + key + " ", [&] {
        auto statement = prepared("DELETE FROM info WHERE key = ?");
        statement->bind(key, 1);
        statement->step();
    });
}

namespace {
constexpr const char* pendingDeletionsKey = "pendingFileDeletions";
}  // namespace

std::set<std::string> VKDInfoDAO::pendingFileDeletions() {
    std::set<std::string> names;
    const auto text = value(pendingDeletionsKey);
    if (!text)
        return names;
    boost::system::error_code error;
    const auto parsed = boost::json::parse(*text, error);
    if (!error && parsed.is_array())
        for (const auto& name : parsed.as_array())
            if (name.is_string())
                names.insert(std::string(name.as_string()));
    return names;
}

void VKDInfoDAO::setPendingFileDeletions(const std::set<std::string>& names) {
    if (names.empty())
        return removeValue(pendingDeletionsKey);
    boost::json::array list;
    for (const auto& name : names)
        list.emplace_back(name);
    setValue(boost::json::serialize(list), pendingDeletionsKey);
}

void VKDSchemaInfoDAO::applySoftTransaction() {
    exec(
        "DELETE FROM schema_info WHERE softflag = 1;"
        "UPDATE schema_info SET softflag = 0 WHERE softflag = 2;",
        "Failed to apply schema info soft transaction. ");
}

void VKDSchemaInfoDAO::rejectSoftTransaction() {
    exec(
        "DELETE FROM schema_info WHERE softflag = 2;"
        "UPDATE schema_info SET softflag = 0 WHERE softflag = 1;",
        "Failed to reject schema info soft transaction. ");
}

void VKDSchemaInfoDAO::clear() {
    execute("DELETE FROM schema_info", "Failed to clear schema info. ");
}

void VKDSchemaInfoDAO::deleteWithSoftflag(int softflag) {
    VKDGuarded("Failed to delete schema info. ", [&] {
        auto statement = prepared("DELETE FROM schema_info WHERE softflag = ?");
        statement->bind(softflag, 1);
        statement->step();
    });
}

void VKDSchemaInfoDAO::save(const std::string& tableName, const boost::json::array& columns,
                            const boost::json::array& indices, bool isVirtual, int softflag) {
    auto indicesText = boost::json::serialize(indices);
    auto columnsText = boost::json::serialize(columns);
    VKDGuarded("Failed to save data to schema info. ", [&] {
        // One definition per table and soft flag: a definition sent again replaces the first.
        auto earlier = prepared("DELETE FROM schema_info WHERE tableName = ? AND softflag = ?");
        earlier->bind(tableName, 1);
        earlier->bind(softflag, 2);
        earlier->step();
        auto statement = prepared(
            "INSERT INTO schema_info (tablename, indices, columns, softflag, "
            "virtual) VALUES (?, ?, ?, ?, ?)");
        statement->bind(tableName, 1);
        statement->bind(indicesText, 2);
        statement->bind(columnsText, 3);
        statement->bind(softflag, 4);
        statement->bind(isVirtual ? "1" : "0", 5);
        statement->step();
    });
}

VKDCustomTableInfos VKDSchemaInfoDAO::getTablesInfo(int softflag) {
    return VKDGuarded("Failed to get tables info. ", [&] {
        VKDCustomTableInfos infos;
        auto found = rows(
            "SELECT tableName, indices, columns, virtual FROM schema_info WHERE softflag = ?",
            [&](VKTSQLiteStatement& s) { s.bind(softflag, 1); },
            [](VKTSQLiteStatement& s) {
                auto name = s.column<std::optional<std::string>>(0);
                if (!name)
                    invalid("Invalid data.");
                return tableInfo(*name, s, 1);
            });
        for (auto& info : found)
            infos[info->tableName()] = info;
        return infos;
    });
}

VKDCustomTableInfoPtr VKDSchemaInfoDAO::getTableInfo(const std::string& tableName, int softflag) {
    return VKDGuarded(
        fmt::format("Failed to get table info of {} with softflag {} ", tableName, softflag), [&] {
            auto statement = prepared(
                "SELECT indices, columns, virtual FROM schema_info WHERE "
                "tableName = ? AND softflag = ?");
            statement->bind(tableName, 1);
            statement->bind(softflag, 2);
            if (!statement->step())
                return VKDCustomTableInfoPtr();
            return tableInfo(tableName, *statement, 0);
        });
}

VKDCustomTableInfoPtr VKDSchemaInfoDAO::getTableInfo(const std::string& tableName,
                                                     bool isFullSync) {
    if (auto staged = getTableInfo(tableName, kSoftTransactionSoftFlagNew))
        return staged;
    if (!isFullSync)
        if (auto live = getTableInfo(tableName, kSoftTransactionSoftFlagEmpty))
            return live;
    throw VKDClientStoreError::create("Failed to get table info of " + tableName + " for " +
                                          (isFullSync ? "full" : "delta") + " sync",
                                      VKDClientStoreErrorCode::clientDatabaseFailure);
}

std::int64_t VKDSchemaInfoDAO::getTableSize(const std::string& tableName) {
    auto info = getTableInfo(tableName, kSoftTransactionSoftFlagEmpty);
    if (!info)
        throw VKDClientStoreError::create("Failed to get table size of " + tableName,
                                          VKDClientStoreErrorCode::clientDatabaseFailure);
    std::vector<std::string> keys;
    for (const auto& column : info->columnsAsKey())
        keys.push_back(column->name());
    if (keys.empty())
        return -1;
    return VKDGuarded("Failed to get table size of " + tableName + " ", [&] {
        auto statement =
            prepared(VKDCustomTableQueryBuilder::customTableSizeQuery(tableName, keys));
        if (!statement->step())
            invalid("Query did not return any results.");
        return statement->column<std::int64_t>(0);
    });
}
