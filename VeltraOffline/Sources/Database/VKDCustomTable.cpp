/*
 * Turns custom table definitions from the server into checked C++ values, writes them back as
 * JSON, and parses the stored text form into the description that the SQL builders use. A
 * definition read by VKDCustomTable::fromJSON becomes a VKDCustomTableInfo through info(), which
 * serialises the columns and indices and hands the texts to the same constructor that reads stored
 * ones. That constructor resolves each type name to a CUD type, and its column objects are then
 * shared by pointer among the callers. Malformed input ends in an exception, so no half-read value
 * is returned. The refresh stamps at the end are read and written separately from the definitions.
 */
#include "VeltraOffline/Sources/Database/VKDCustomTable.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <array>

#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"
#include "VeltraOffline/Sources/Database/VKDSQLText.h"

namespace json = boost::json;

namespace {

// The single list behind both conversions below. A new type needs an entry here, and
// VKDCUDDataTypes::fromString has to know the same name, or info() throws for a table that uses
// it.
constexpr std::array<std::pair<CustomTableDataType, const char*>, 7> rawTypes{{
    {CustomTableDataType::text, "text"},
    {CustomTableDataType::number, "number"},
    {CustomTableDataType::time, "time"},
    {CustomTableDataType::date, "date"},
    {CustomTableDataType::dateTime, "datetime"},
    {CustomTableDataType::boolean, "boolean"},
    {CustomTableDataType::real, "real"},
}};

// Being noreturn, it lets the readers below use a pointer or optional straight after the check
// that calls it.
[[noreturn]] void parsingFailure(const std::string& message) {
    throw VKDClientStoreError::create(message, VKDClientStoreErrorCode::clientParsingFailure);
}

// Gives null both for an absent member and for one that is not a string, so callers report the two
// alike. The result points into the object and is valid only while that object lives unchanged.
const json::string* text(const json::object& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->value().is_string() ? &it->value().get_string() : nullptr;
}

// Takes a pointer so that the result of if_contains can be passed as it is: null, a missing
// member, counts as invalid. An empty array passes.
bool isArrayOfObjects(const json::value* value) {
    if (!value || !value->is_array())
        return false;
    for (const auto& element : value->get_array())
        if (!element.is_object())
            return false;
    return true;
}

bool isArrayOfTexts(const json::value& value) {
    if (!value.is_array())
        return false;
    for (const auto& element : value.get_array())
        if (!element.is_string())
            return false;
    return true;
}

// Requires an array that isArrayOfTexts has accepted, because get_string does not check the kind
// of the value.
std::vector<std::string> texts(const json::array& array) {
    std::vector<std::string> result;
    for (const auto& element : array)
        result.emplace_back(element.get_string());
    return result;
}

}  // namespace

// The match is exact and case-sensitive: "datetime" gives dateTime, while "dateTime" gives
// nullopt.
std::optional<CustomTableDataType> CustomTableDataTypeFromRaw(const std::string& raw) {
    for (const auto& [type, name] : rawTypes)
        if (raw == name)
            return type;
    return std::nullopt;
}

std::string CustomTableDataTypeRaw(CustomTableDataType type) {
    for (const auto& [candidate, name] : rawTypes)
        if (candidate == type)
            return name;
    // Reached only for a value outside the enumerators, since rawTypes lists all of them.
    return "text";
}

VKDCustomTableColumn VKDCustomTableColumn::fromJSON(const json::object& object) {
    VKDCustomTableColumn column;
    auto name = text(object, "name");
    if (!name)
        parsingFailure("Invalid or missing CustomTableColumn \"name\" param");
    auto type = text(object, "type");
    if (!type)
        parsingFailure("Invalid or missing CustomTableColumn \"type\" param");
    // Required even for columns outside the key: a missing isKey is refused, not read as false.
    auto isKey = object.if_contains("isKey");
    if (!isKey || !isKey->is_bool())
        parsingFailure("Invalid or missing CustomTableColumn \"isKey\" param");
    auto parsedType = CustomTableDataTypeFromRaw(std::string(*type));
    if (!parsedType)
        parsingFailure("Unsupported custom table \"type\" type parameter.");
    VKDSQLText::requireIdentifier(*name, "column");
    column.name = std::string(*name);
    column.type = *parsedType;
    column.isKey = isKey->get_bool();
    // An optional member of the wrong kind is ignored, not refused; the field stays unset and
    // jsonRepresentation leaves it out.
    if (auto page = object.if_contains("isPageProperty"); page && page->is_bool())
        column.isPageProperty = page->get_bool();
    // The parser stores a number as uint64 only when it is too large for int64, so both kinds are
    // handled. A parsed 255 arrives as int64 and gives 255; -1, 12.5 or a text leaves maxLength
    // unset.
    if (auto length = object.if_contains("maxLength")) {
        if (length->is_uint64())
            column.maxLength = length->get_uint64();
        else if (length->is_int64() && length->get_int64() >= 0)
            column.maxLength = static_cast<std::uint64_t>(length->get_int64());
    }
    return column;
}

// The optional members are written only when set, so an absent isPageProperty stays distinct from
// a false one in the JSON.
json::object VKDCustomTableColumn::jsonRepresentation() const {
    json::object object{{"name", name}, {"type", CustomTableDataTypeRaw(type)}, {"isKey", isKey}};
    if (maxLength)
        object["maxLength"] = *maxLength;
    if (isPageProperty)
        object["isPageProperty"] = *isPageProperty;
    return object;
}

VKDCustomTable VKDCustomTable::fromJSON(const json::object& object) {
    auto name = text(object, "name");
    if (!name)
        parsingFailure("Invalid or missing CustomTable \"name\" param.");
    auto columns = object.if_contains("columns");
    if (!isArrayOfObjects(columns))
        parsingFailure("Invalid or missing CustomTable \"columns\" param.");
    // The member must be present even when the table has no indices: [] and [["a","b"],["c"]]
    // pass, ["a"] does not. One bad element makes the whole list invalid.
    auto indices = object.if_contains("indices");
    bool indicesValid = indices && indices->is_array();
    if (indicesValid)
        for (const auto& index : indices->get_array())
            indicesValid = indicesValid && isArrayOfTexts(index);
    if (!indicesValid)
        parsingFailure("Invalid or missing CustomTable \"indices\" param.");
    VKDSQLText::requireTableName(*name);
    VKDCustomTable table;
    table.tableName = std::string(*name);
    for (const auto& column : columns->get_array())
        table.tableColumns.push_back(VKDCustomTableColumn::fromJSON(column.get_object()));
    for (const auto& index : indices->get_array()) {
        table.indices.push_back(texts(index.get_array()));
        // Called only for its check, the result is dropped: an entry it refuses stops the read
        // here, before createIndicesQuery builds SQL from it.
        for (const auto& entry : table.indices.back())
            VKDSQLText::indexEntry(entry);
    }
    return table;
}

json::array VKDCustomTable::columnsJSONRepresentation() const {
    json::array array;
    for (const auto& column : tableColumns)
        array.push_back(column.jsonRepresentation());
    return array;
}

json::array VKDCustomTable::indicesJSONRepresentation() const {
    json::array array;
    for (const auto& index : indices) {
        json::array entries;
        for (const auto& entry : index)
            entries.emplace_back(entry);
        // Each index is appended as one nested array, so the entries {a, b} and {c} give
        // [["a","b"],["c"]] and the grouping survives.
        array.emplace_back(std::move(entries));
    }
    return array;
}

// Goes through text on purpose of using one path: the constructor parses it as it parses a stored
// description. The false means not virtual, so applyTemporaryTablesQuery gives the table a source
// table and a view.
std::shared_ptr<const VKDCustomTableInfo> VKDCustomTable::info() const {
    return std::make_shared<const VKDCustomTableInfo>(
        tableName, json::serialize(columnsJSONRepresentation()),
        json::serialize(indicesJSONRepresentation()), false);
}

VKDCustomTableColumnInfo::VKDCustomTableColumnInfo(std::string name, const std::string& type,
                                                   std::optional<std::int64_t> maxLength,
                                                   bool isKey, bool isPageProperty)
    : name_(std::move(name)),
      isKey_(isKey),
      type_(VKDCUDDataTypes::fromString(type)),
      maxLength_(maxLength),
      isPageProperty_(isPageProperty) {
    // Throwing here means that no column object with an undefined type can exist, so the query
    // builder can rely on type().
    if (type_ == VKDCUDDataType::undefined)
        throw VKDClientStoreError::create("Invalid CUD data type: " + type,
                                          VKDClientStoreErrorCode::internalError);
}

// Checks the shape of the JSON and the column types, but not the names; the query builder checks
// column names when it puts them into SQL.
VKDCustomTableInfo::VKDCustomTableInfo(std::string tableName, const std::string& columns,
                                       const std::string& indices, bool isVirtual)
    : tableName_(std::move(tableName)), isVirtual_(isVirtual) {
    auto invalid = [](const std::string& what) {
        throw VKDClientStoreError::create(
            "The data couldn't be read because it isn't in the "
            "correct format: " +
                what,
            VKDClientStoreErrorCode::clientParsingFailure);
    };
    // The error_code form of parse keeps malformed text from throwing a Boost exception, so it is
    // reported as clientParsingFailure like a wrong shape.
    json::error_code error;
    auto parsedColumns = json::parse(columns, error);
    if (error || !isArrayOfObjects(&parsedColumns))
        invalid("columns");
    for (const auto& element : parsedColumns.get_array()) {
        const auto& model = element.get_object();
        auto name = text(model, "name");
        auto type = text(model, "type");
        auto isKey = model.if_contains("isKey");
        if (!name || !type || !isKey || !isKey->is_bool())
            invalid("columns");
        std::optional<std::int64_t> maxLength;
        // The conversion must be exact: 255 and 255.0 both give 255, while 12.5 makes to_number
        // throw.
        if (auto length = model.if_contains("maxLength"); length && length->is_number())
            maxLength = length->to_number<std::int64_t>();
        // An absent or non-boolean isPageProperty becomes false; the unset state of
        // VKDCustomTableColumn is not kept.
        auto page = model.if_contains("isPageProperty");
        columns_.push_back(std::make_shared<const VKDCustomTableColumnInfo>(
            std::string(*name), std::string(*type), maxLength, isKey->get_bool(),
            page && page->is_bool() && page->get_bool()));
    }
    // The empty text stands for no indices and has to be handled before parsing, because it is not
    // valid JSON.
    if (indices.empty())
        return;
    auto parsedIndices = json::parse(indices, error);
    if (error || !parsedIndices.is_array())
        invalid("indices");
    for (const auto& index : parsedIndices.get_array()) {
        if (!isArrayOfTexts(index))
            invalid("indices");
        indices_.push_back(texts(index.get_array()));
    }
}

std::vector<VKDCustomTableColumnInfoPtr> VKDCustomTableInfo::columnsAsKey() const {
    std::vector<VKDCustomTableColumnInfoPtr> keys;
    for (const auto& column : columns_)
        if (column->isKey())
            keys.push_back(column);
    return keys;
}

// Walks the columns in the same order as columnsAsKey, so the two results match entry by entry.
// For id (key), title, lang (key) they are {id, lang} and {0, 2}.
std::vector<std::size_t> VKDCustomTableInfo::keyColumnsIndexes() const {
    std::vector<std::size_t> indexes;
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i]->isKey())
            indexes.push_back(i);
    return indexes;
}

// The order of the result is the order of the placeholders in insertCUDQuery and deleteCUDQuery
// when it is passed to them, so values have to be bound in that order.
std::vector<VKDCustomTableColumnInfoPtr> VKDCustomTableInfo::columnsInfo(
    std::int32_t operationType) const {
    if (operationType == 1)
        return columns_;
    if (operationType == 2)
        return columnsAsKey();
    throw VKDClientStoreError("Error during convert CUD operation. Unexpected operation type.", 1);
}

// Reads a flat object with "tableName" and "ctip", not the nested form that jsonRepresentation
// writes.
VKDCustomTableMetadata VKDCustomTableMetadata::fromJSON(const json::object& object) {
    auto name = text(object, "tableName");
    if (!name)
        parsingFailure("Invalid or missing CustomTableMetadata \"tableName\" param");
    auto ctip = text(object, "ctip");
    if (!ctip)
        parsingFailure("Invalid or missing CustomTableMetadata \"ctip\" param");
    return {std::string(*name), std::string(*ctip)};
}

json::object VKDCustomTableMetadata::jsonRepresentation() const {
    return json::object{{tableName, json::object{{"ctip", ctip}}}};
}

// The outer member names are not used: {"x": {"tableName": "t", "ctip": "5"}} gives an entry for
// t. One member that is not an object fails the whole read.
VKDCustomTablesMetadata VKDCustomTablesMetadata::fromJSON(const json::object& object) {
    VKDCustomTablesMetadata result;
    for (const auto& member : object) {
        if (!member.value().is_object())
            parsingFailure("Invalid or missing VKDCustomTableMetadata");
        result.metadata.push_back(VKDCustomTableMetadata::fromJSON(member.value().get_object()));
    }
    return result;
}

json::object VKDCustomTablesMetadata::jsonRepresentation() const {
    json::object object;
    // Entries are keyed by table name, so of two entries for the same table the later one wins.
    for (const auto& entry : metadata)
        object[entry.tableName] = json::object{{"ctip", entry.ctip}};
    return object;
}
