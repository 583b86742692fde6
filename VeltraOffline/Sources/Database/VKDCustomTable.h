#pragma once
// Custom tables defined by the server: the createTable definition (VKDCustomTable), the stored
// description (VKDCustomTableInfo) and the refresh stamps exchanged with the server
// (VKDCustomTableMetadata). Table and column names are checked when a definition is read, so no
// unsafe name reaches the SQL builders.

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VeltraOffline/Sources/Database/VKDSynchronizationRecords.h"

enum class CustomTableDataType { text, number, time, date, dateTime, boolean, real };

std::optional<CustomTableDataType> CustomTableDataTypeFromRaw(const std::string& raw);
std::string CustomTableDataTypeRaw(CustomTableDataType type);

struct VKDCustomTableColumn {
    std::string name;
    CustomTableDataType type = CustomTableDataType::text;
    std::optional<std::uint64_t> maxLength;
    bool isKey = false;
    std::optional<bool> isPageProperty;

    static VKDCustomTableColumn fromJSON(const boost::json::object& json);
    boost::json::object jsonRepresentation() const;
};

class VKDCustomTableInfo;

struct VKDCustomTable {
    std::string tableName;
    std::vector<VKDCustomTableColumn> tableColumns;
    std::vector<std::vector<std::string>> indices;

    static VKDCustomTable fromJSON(const boost::json::object& json);
    boost::json::array columnsJSONRepresentation() const;
    boost::json::array indicesJSONRepresentation() const;
    // The description the table of this definition is stored with, before it is stored.
    std::shared_ptr<const VKDCustomTableInfo> info() const;
};

// One column of a stored description; compared by identity.
class VKDCustomTableColumnInfo {
  public:
    VKDCustomTableColumnInfo(std::string name, const std::string& type,
                             std::optional<std::int64_t> maxLength, bool isKey,
                             bool isPageProperty);

    const std::string& name() const { return name_; }
    bool isKey() const { return isKey_; }
    VKDCUDDataType type() const { return type_; }
    std::optional<std::int64_t> maxLength() const { return maxLength_; }
    bool isPageProperty() const { return isPageProperty_; }

  private:
    std::string name_;
    bool isKey_;
    VKDCUDDataType type_;
    std::optional<std::int64_t> maxLength_;
    bool isPageProperty_;
};

using VKDCustomTableColumnInfoPtr = std::shared_ptr<const VKDCustomTableColumnInfo>;

class VKDCustomTableInfo {
  public:
    // `columns` is the stored JSON array of column objects, `indices` the stored JSON array of
    // arrays of texts (or the empty text).
    VKDCustomTableInfo(std::string tableName, const std::string& columns,
                       const std::string& indices, bool isVirtual);

    const std::string& tableName() const { return tableName_; }
    const std::vector<VKDCustomTableColumnInfoPtr>& columns() const { return columns_; }
    const std::vector<std::vector<std::string>>& indices() const { return indices_; }
    bool isVirtual() const { return isVirtual_; }

    std::vector<VKDCustomTableColumnInfoPtr> columnsAsKey() const;
    std::vector<std::size_t> keyColumnsIndexes() const;
    // 1 (upsert): every column; 2 (delete): the key columns.
    std::vector<VKDCustomTableColumnInfoPtr> columnsInfo(std::int32_t operationType) const;

  private:
    std::string tableName_;
    std::vector<VKDCustomTableColumnInfoPtr> columns_;
    std::vector<std::vector<std::string>> indices_;
    bool isVirtual_;
};

using VKDCustomTableInfoPtr = std::shared_ptr<const VKDCustomTableInfo>;

struct VKDCustomTableMetadata {
    std::string tableName;
    std::string ctip;

    static VKDCustomTableMetadata fromJSON(const boost::json::object& json);
    // {tableName: {"ctip": ctip}}
    boost::json::object jsonRepresentation() const;
    bool operator==(const VKDCustomTableMetadata&) const = default;
};

struct VKDCustomTablesMetadata {
    std::vector<VKDCustomTableMetadata> metadata;

    static VKDCustomTablesMetadata fromJSON(const boost::json::object& json);
    boost::json::object jsonRepresentation() const;
};
