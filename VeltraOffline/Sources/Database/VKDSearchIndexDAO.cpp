#include "VeltraOffline/Sources/Database/VKDSearchIndexDAO.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <chrono>

#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraOffline/Sources/Database/VKDCustomTableQueryBuilder.h"
#include "VeltraOffline/Sources/Database/VKDSQLText.h"
#include "VeltraOffline/Sources/Database/VKDSearchIndexQueryBuilder.h"

namespace {
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
}  // namespace

VKDSearchIndexDAO::VKDSearchIndexDAO(std::shared_ptr<VKTSQLiteConnection> connection)
    : VKDDAO(connection), schemaInfoDAO_(connection) {}

void VKDSearchIndexDAO::stage(const VKDSearchConfiguration& configuration) {
    auto text = boost::json::serialize(configuration.jsonRepresentation());
    VKDGuarded("Failed to stage search configuration: " + configuration.name + ". ", [&] {
        auto statement = prepared("INSERT INTO search_configuration_stage (data) VALUES (?)");
        statement->bind(text, 1);
        statement->step();
    });
}

void VKDSearchIndexDAO::clearStage() {
    execute("DELETE FROM search_configuration_stage",
            "Failed to clear staged search configurations. ");
}

std::vector<VKDSearchConfiguration> VKDSearchIndexDAO::getStagedSearchConfigurations() {
    auto configurations = VKDGuarded("Failed to get staged search configurations. ", [&] {
        return rows("SELECT data FROM search_configuration_stage", {}, [](VKTSQLiteStatement& s) {
            auto text = s.column<std::optional<std::string>>(0);
            boost::json::error_code error;
            auto value = text ? boost::json::parse(*text, error) : boost::json::value();
            if (!text || error || !value.is_object())
                invalid("Failed to get staged search configurations.");
            return VKDSearchConfiguration::fromJSON(value.get_object());
        });
    });
    clearStage();
    return configurations;
}

void VKDSearchIndexDAO::createSearchIndexTable(const std::string& name,
                                               const VKDSearchConfigurationModule& module) {
    auto sql = VKDSearchIndexQueryBuilder::createVirtualTableQuery(name, module);
    VKDGuarded("Failed to create search index table. ",
               [&] { connection()->prepare(sql)->step(); });
}

void VKDSearchIndexDAO::indexSourceTables(const VKDSearchConfiguration& configuration,
                                          const std::string& indexTableName) {
    auto infos = schemaInfoDAO_.getTablesInfo(0);
    VKDSearchIndexQueryBuilder::IndexRow row{0, configuration.sourceTables.size()};
    for (const auto& source : configuration.sourceTables) {
        auto start = std::chrono::steady_clock::now();
        auto it = infos.find(source.name);
        if (it == infos.end())
            throw VKDClientStoreError::create("Key is missing for table: " + source.name + ".",
                                              VKDClientStoreErrorCode::clientDatabaseFailure);
        VKDSearchIndexQueryBuilder::ColumnsByName columns;
        for (const auto& column : it->second->columns())
            columns[column->name()] = column;
        auto keys = it->second->columnsAsKey();
        auto physical = kSourceTablePrefix + source.name;
        // The index's name joins the hash so that two indexes of one table have their own
        // triggers.
        auto number = source.mappingHash() ^ std::hash<std::string>{}(indexTableName);
        number &= 0x7fffffffffffffffull;
        auto run = [&](const std::string& sql, const std::string& prefix) {
            VKDGuarded(prefix, [&] { connection()->prepare(sql)->step(); });
        };
        run(VKDSearchIndexQueryBuilder::deleteTriggerQuery(indexTableName, physical, number, row),
            "Failed to create delete trigger for " + physical + ". ");
        run(VKDSearchIndexQueryBuilder::updateTriggerQuery(indexTableName, physical, keys, columns,
                                                           source, number, row),
            "Failed to create update trigger for " + physical + ". ");
        run(VKDSearchIndexQueryBuilder::insertRecordsQuery(indexTableName, physical, keys, columns,
                                                           source, row),
            "Failed to insert records into " + indexTableName + " from " + physical + ". ");
        ++row.position;
        VKTLogDebug([&] {
            return "Indexing source table " + source.name +
                   " finished in: " + std::to_string(secondsSince(start)) + "s.";
        });
    }
}

void VKDSearchIndexDAO::dropSearchIndex(const std::string& indexTableName) {
    VKDSQLText::requireIdentifier(indexTableName, "search index");
    VKDGuarded("Failed to remove search index " + indexTableName + ". ", [&] {
        // Triggers of this index name its table, quoted, in their bodies.
        auto triggers = rows(
            "SELECT name FROM sqlite_master WHERE type = 'trigger' AND instr(sql, ?) > 0",
            [&](VKTSQLiteStatement& s) { s.bind(VKDSQLText::quoteIdentifier(indexTableName), 1); },
            [](VKTSQLiteStatement& s) {
                return s.column<std::optional<std::string>>(0).value_or("");
            });
        for (const auto& trigger : triggers)
            connection()
                ->prepare("DROP TRIGGER IF EXISTS " + VKDSQLText::quoteIdentifier(trigger))
                ->step();
        connection()
            ->prepare("DROP TABLE IF EXISTS " + VKDSQLText::quoteIdentifier(indexTableName))
            ->step();
        auto statement = prepared("DELETE FROM schema_info WHERE tableName = ?");
        statement->bind(indexTableName, 1);
        statement->step();
    });
}

void VKDSearchIndexDAO::updateSearchIndex(const VKDSearchConfiguration& configuration) {
    auto start = std::chrono::steady_clock::now();
    auto indexTableName = "virtual_" + configuration.name;
    dropSearchIndex(indexTableName);
    createSearchIndexTable(indexTableName, configuration.module);
    indexSourceTables(configuration, indexTableName);
    schemaInfoDAO_.save(indexTableName, {}, {}, true, 0);
    VKTLogDebug([&] {
        return "Updating search index finished in: " + std::to_string(secondsSince(start)) + "s.";
    });
}
