#pragma once
// The statements of one full-text search index: its virtual table, and per source table a
// delete trigger, an update trigger and the insert that indexes the rows already present.
// Identifiers are quoted, texts are literals, and each row's key is built by json_object.

#include <map>
#include <string>
#include <vector>

#include "VeltraOffline/Sources/Database/VKDCustomTable.h"
#include "VeltraOffline/Sources/Database/VKDSearchConfiguration.h"

class VKDSearchIndexQueryBuilder {
  public:
    using ColumnsByName = std::map<std::string, VKDCustomTableColumnInfoPtr>;

    static std::string createVirtualTableQuery(const std::string& name,
                                               const VKDSearchConfigurationModule& module);
    // The index row of a source row has the rowid `source rowid * sources + position`, where
    // `position` is the source table's place among the index's `sources`: a removed source row
    // finds its index row by rowid instead of a scan of the whole index.
    struct IndexRow {
        std::size_t position = 0;
        std::size_t sources = 1;
    };
    static std::string deleteTriggerQuery(const std::string& indexTable,
                                          const std::string& sourceTable, std::size_t number,
                                          IndexRow row);
    static std::string updateTriggerQuery(const std::string& indexTable,
                                          const std::string& sourceTable,
                                          const std::vector<VKDCustomTableColumnInfoPtr>& keys,
                                          const ColumnsByName& columns,
                                          const VKDSearchConfigurationSourceTable& configuration,
                                          std::size_t number, IndexRow row);
    // The live rows of a source table: staged rows join the index when finish makes them live.
    static std::string insertRecordsQuery(const std::string& indexTable,
                                          const std::string& sourceTable,
                                          const std::vector<VKDCustomTableColumnInfoPtr>& keys,
                                          const ColumnsByName& columns,
                                          const VKDSearchConfigurationSourceTable& configuration,
                                          IndexRow row);
    // The JSON key of a row, for a prefix "NEW.", "OLD." or "".
    static std::string keyExpression(const std::vector<VKDCustomTableColumnInfoPtr>& keys,
                                     const std::string& prefix);
    static std::string triggerName(const char* kind, const std::string& sourceTable,
                                   std::size_t number);
};
