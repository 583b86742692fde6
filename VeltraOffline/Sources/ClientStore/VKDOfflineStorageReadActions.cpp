/*
 * Reads counts, statistics and query rows through DAOs or connections opened for reading. The
 * simple reads pass on the DAO's answer unchanged. Supplied queries take one of two ways: the raw
 * query binds texts and hands its statement to the caller to step, while the run query binds typed
 * JSON values, steps to the end itself and answers a JSON array. Both ways prepare the query
 * through the same read-only check.
 */
#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorageReadActions.h"

#include <memory>

#include "VeltraMobileSDK/Sources/Core/VKTSQLiteStatement.h"
#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"
#include "VeltraOffline/Sources/Database/VKDOfflineStorageRowParser.h"
#include "VeltraOffline/Sources/Database/VKDReadOnlyQuery.h"

namespace json = boost::json;

namespace {

// Chooses the binding by the JSON value's kind, so that a number is compared as a number and not
// as text. The index is SQLite's parameter position, which starts at 1.
void bindArgument(VKTSQLiteStatement& statement, const json::value& argument, int index) {
    switch (argument.kind()) {
        case json::kind::null:
            return statement.bind(std::nullopt, index);
        case json::kind::bool_:
            // SQLite has no boolean type, so true binds as 1 and false as 0.
            return statement.bind(argument.get_bool() ? 1 : 0, index);
        case json::kind::int64:
            return statement.bind(argument.get_int64(), index);
        case json::kind::uint64:
            return statement.bind(argument.get_uint64(), index);
        case json::kind::double_:
            return statement.bind(argument.get_double(), index);
        case json::kind::string:
            return statement.bind(std::string_view(argument.get_string()), index);
        // Arrays and objects have no single SQLite value, so they leave the switch and reach the
        // throw below.
        case json::kind::array:
        case json::kind::object:
            break;
    }
    throw VKDClientStoreError::create("Invalid query parameter",
                                      VKDClientStoreErrorCode::clientDatabaseFailure);
}

}  // namespace

VKDOfflineStorageResult VKDOfflineStorageItemsCount::doAction(
    VKDOfflineStorageDataAccess& dataAccess) {
    return dataAccess.daoProvider->offlineStorage(true)->getOfflineStorageCount();
}

VKDOfflineStorageResult VKDOfflineStorageItemsStats::doAction(
    VKDOfflineStorageDataAccess& dataAccess) {
    return dataAccess.daoProvider->offlineStorage(true)->getItemsStats();
}

VKDOfflineStorageResult VKDOfflineStorageItemsType::doAction(
    VKDOfflineStorageDataAccess& dataAccess) {
    return dataAccess.daoProvider->offlineStorage(true)->getItemTypes();
}

VKDOfflineStorageResult VKDOfflineStorageAppResources::doAction(
    VKDOfflineStorageDataAccess& dataAccess) {
    return dataAccess.daoProvider->offlineStorage(true)->getOfflineAppResources();
}

VKDOfflineStorageResult VKDOfflineStorageGetCustomTableSizes::doAction(
    VKDOfflineStorageDataAccess& dataAccess) {
    return VKDGuarded("Cannot get custom table: ", [&] {
        auto dao = dataAccess.daoProvider->schemaInfo(true);
        std::vector<std::int64_t> sizes;
        // The sizes keep the order of the names, and a repeated name is measured again. A failure
        // on one table gives up the whole list.
        for (const auto& name : tableNames_)
            sizes.push_back(dao->getTableSize(name));
        return VKDOfflineStorageResult(std::move(sizes));
    });
}

VKDOfflineStorageResult VKDOfflineStorageRawQuery::doAction(
    VKDOfflineStorageDataAccess& dataAccess) {
    auto statement =
        VKDPrepareReadOnlyQuery(dataAccess.daoProvider->separateReadOnlyConnection(), query_);
    // Arguments count from 0 and SQLite parameters from 1, so args_[0] fills the first
    // placeholder. Each is bound as text: "5" arrives as '5', which SQLite does not hold equal to
    // the number 5 unless a column's affinity converts it.
    for (std::size_t i = 0; i < args_.size(); ++i)
        statement->bind(args_[i], static_cast<int>(i + 1));
    return statement;
}

VKDOfflineStorageResult VKDOfflineStorageRunQuery::doAction(
    VKDOfflineStorageDataAccess& dataAccess) {
    try {
        auto statement = VKDPrepareReadOnlyQuery(dataAccess.daoProvider->connection(true), query_);
        // SQLite reads an unbound parameter as NULL, so too few arguments would quietly change the
        // result. The count is that of the highest parameter index: a query using ?1 twice needs
        // one argument.
        if (static_cast<std::size_t>(statement->bindParameterCount()) != args_.size())
            throw VKDClientStoreError::create("Invalid number of arguments.",
                                              VKDClientStoreErrorCode::clientDatabaseFailure);
        for (std::size_t i = 0; i < args_.size(); ++i)
            bindArgument(*statement, args_[i], static_cast<int>(i + 1));
        json::array rows;
        std::unique_ptr<VKDOfflineStorageRowParser> parser;
        while (statement->step()) {
            // The parser is made at the first row and kept for the others. A query without rows
            // makes none and answers an empty array, even when a target table is named.
            if (!parser) {
                if (targetTableName_)
                    parser = std::make_unique<VKDOfflineStorageFormattedRowParser>(
                        *statement, *targetTableName_, dataAccess.daoProvider);
                else
                    parser = std::make_unique<VKDOfflineStorageRawRowParser>();
            }
            rows.push_back(parser->parse(*statement));
        }
        return rows;
    } catch (...) {
        // Failures from preparing, binding, stepping and parsing all end here, so the message
        // carries the query text, including for the argument errors thrown above.
        VKDThrowDatabaseFailure("Cannot run query " + query_ + " ", std::current_exception());
    }
}
