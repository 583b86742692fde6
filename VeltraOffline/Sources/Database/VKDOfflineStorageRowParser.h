#pragma once
// Turns the current row of a page's query into the dictionary the page receives: every column by
// its result name and storage type (raw), or, for a query on a custom table, every column
// formatted by its custom-table type, page properties nested and other tables' columns grouped
// under "qxPages" (formatted). Blobs reach the page as base64 text.

#include <boost/json/object.hpp>

#include <map>
#include <memory>
#include <string>

#include "VeltraOffline/Sources/Database/VKDCustomTable.h"

class VKTSQLiteStatement;
class VKDDAOProvider;

class VKDOfflineStorageRowParser {
  public:
    virtual ~VKDOfflineStorageRowParser() = default;
    virtual boost::json::object parse(VKTSQLiteStatement& statement) = 0;
};

class VKDOfflineStorageRawRowParser : public VKDOfflineStorageRowParser {
  public:
    boost::json::object parse(VKTSQLiteStatement& statement) override;
};

class VKDOfflineStorageFormattedRowParser : public VKDOfflineStorageRowParser {
  public:
    // Assigns every result column to a custom-table column; throws code 4 "Cannot get table
    // info: T" or "Invalid column name: N".
    VKDOfflineStorageFormattedRowParser(VKTSQLiteStatement& statement,
                                        const std::string& targetTableName,
                                        std::shared_ptr<VKDDAOProvider> daoProvider);
    boost::json::object parse(VKTSQLiteStatement& statement) override;

    // "T.C" or "T.[C]" as table and column; none for a name without such a form.
    static std::optional<std::pair<std::string, std::string>> splitColumnName(
        const std::string& name);

  private:
    using Columns = std::map<int, VKDCustomTableColumnInfoPtr>;
    std::map<std::string, VKDCustomTableColumnInfoPtr> columns(const std::string& table);
    static void storeValue(VKTSQLiteStatement& statement, int index,
                           const VKDCustomTableColumnInfo& column, boost::json::object& into);

    std::shared_ptr<VKDDAOProvider> daoProvider_;
    Columns targetTableColumns_;
    std::map<std::string, Columns> sourceTableColumns_;
};
