#pragma once
// What a built query carries to the executor: the SQL text with its values, and where each
// selected property is found in the rows; and how each class of the query is reached.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Orvane/Model/OrderedMap.h"
#include "Orvane/Model/Record.h"

namespace orvane::offline::sql {

// The value types of store columns.
enum class DataType { TEXT, NUMBER, BOOLEAN, DATETIME, DATE, TIME, REAL };
std::string_view toString(DataType type);
// The constant named by the text in upper case; IllegalArgumentException naming the text for
// any other.
DataType dataTypeFrom(std::string_view text);

struct ClassTableDefinition {
    std::string className;
    std::string tableName;
    std::string alias;

    bool operator==(const ClassTableDefinition&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ClassTableDefinition>("ClassTableDefinition", "ClassTableDefinition",
                                            field("className", &ClassTableDefinition::className),
                                            field("tableName", &ClassTableDefinition::tableName),
                                            field("alias", &ClassTableDefinition::alias));
    }
};

struct ColumnReference {
    std::string columnName;  // alias, ".", column: "PC0.qzPVStream"
    std::int32_t index = 0;  // 0-based place in the select list
    DataType dataType = DataType::TEXT;
    bool isOptimized = false;

    bool operator==(const ColumnReference&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ColumnReference>(
            "ColumnReference", "ColumnReference", field("columnName", &ColumnReference::columnName),
            field("index", &ColumnReference::index), field("dataType", &ColumnReference::dataType),
            field("isOptimized", &ColumnReference::isOptimized));
    }
};

struct AssembledQuery {
    std::string sqlQuery;
    std::vector<std::string> parameterList;  // one per "?", in text order
    OrderedMap<std::string, ColumnReference> propertyToColumn;

    bool operator==(const AssembledQuery&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<AssembledQuery>("AssembledQuery", "AssembledQuery",
                                      field("sqlQuery", &AssembledQuery::sqlQuery),
                                      field("parameterList", &AssembledQuery::parameterList),
                                      field("propertyToColumn", &AssembledQuery::propertyToColumn));
    }
};

}  // namespace orvane::offline::sql
