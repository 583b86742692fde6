/*
 * Turns the current row of an SQLite statement into a JSON object, in one of two ways. The raw
 * parser follows the type of each stored value and keeps numbers as numbers. The formatted parser
 * resolves each result column against the stored table definitions once, in its constructor, and
 * then writes values as strings by declared type. It must therefore parse rows with the same
 * column order as the statement it was built from.
 */
#include "VeltraOffline/Sources/Database/VKDOfflineStorageRowParser.h"

#include <openssl/evp.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <charconv>
#include <cmath>

#include "VeltraMobileSDK/Sources/Core/VKTSQLiteStatement.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"
#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"

namespace json = boost::json;

namespace {

[[noreturn]] void databaseFailure(const std::string& message) {
    throw VKDClientStoreError::create(message, VKDClientStoreErrorCode::clientDatabaseFailure);
}

std::string base64(const std::vector<std::uint8_t>& bytes) {
    // Base64 gives 4 characters for every 3 bytes or part of them: 5 bytes need 4 * ((5 + 2) / 3)
    // = 8. EVP_EncodeBlock also writes a closing zero, which falls on the string's own terminator.
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                 static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::string formatDate(std::int64_t milliseconds, const char* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString(pattern), status);
    // The formatter takes ownership of the zone, so it gets a clone and not ICU's shared GMT
    // object.
    format.adoptTimeZone(icu::TimeZone::getGMT()->clone());
    icu::UnicodeString text;
    // The integer division drops the milliseconds, so the fraction prints as zeros: 3661500
    // becomes 3661000 and gives 01:01:01.000.
    format.format(static_cast<double>(milliseconds / 1000) * 1000.0, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::string shortestReal(double value) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, end);
    // Keeps whole numbers recognisable as reals: 3 becomes "3.0", while "0.5" and "1e+30" stay as
    // they are. Infinity and NaN contain neither character and must not get the suffix.
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

}  // namespace

json::object VKDOfflineStorageRawRowParser::parse(VKTSQLiteStatement& statement) {
    json::object row;
    auto names = statement.columnNames();
    // Types are read again for every row, because SQLite attaches a type to the value and not to
    // the column.
    auto types = statement.columnTypes();
    for (std::size_t i = 0; i < names.size(); ++i) {
        int index = static_cast<int>(i);
        switch (types[i]) {
            case VKTSQLiteDataType::integer:
                row[names[i]] = statement.column<std::int64_t>(index);
                break;
            case VKTSQLiteDataType::floatingPoint:
                row[names[i]] = statement.column<double>(index);
                break;
            case VKTSQLiteDataType::text:
                row[names[i]] = *statement.column<std::optional<std::string>>(index);
                break;
            case VKTSQLiteDataType::blob:
                // SQLite returns a null pointer for an empty blob, so a missing value is encoded
                // as an empty string.
                row[names[i]] = base64(
                    statement.column<std::optional<std::vector<std::uint8_t>>>(index).value_or(
                        std::vector<std::uint8_t>{}));
                break;
            // NULL adds no key, so readers must treat an absent key as NULL.
            case VKTSQLiteDataType::null:
                break;
        }
    }
    return row;
}

// Splits at the first dot and strips one bracket from each end of the column:
// Orders.[Address.City] gives Orders and Address.City. A name that starts with a bracket is not
// split.
std::optional<std::pair<std::string, std::string>>
VKDOfflineStorageFormattedRowParser::splitColumnName(const std::string& name) {
    if (name.empty() || name[0] == '[')
        return std::nullopt;
    auto dot = name.find('.', 1);
    if (dot == std::string::npos)
        return std::nullopt;
    std::string column = name.substr(dot + 1);
    if (!column.empty() && column.front() == '[')
        column.erase(0, 1);
    if (!column.empty() && column.back() == ']')
        column.pop_back();
    return std::pair(name.substr(0, dot), column);
}

std::map<std::string, VKDCustomTableColumnInfoPtr> VKDOfflineStorageFormattedRowParser::columns(
    const std::string& table) {
    // The literal 0 selects the overload that takes a softflag; passing false would select the one
    // that takes isFullSync.
    auto info = daoProvider_->schemaInfo(false)->getTableInfo(table, 0);
    if (!info)
        databaseFailure("Cannot get table info: " + table);
    std::map<std::string, VKDCustomTableColumnInfoPtr> byName;
    for (const auto& column : info->columns())
        byName[column->name()] = column;
    return byName;
}

VKDOfflineStorageFormattedRowParser::VKDOfflineStorageFormattedRowParser(
    VKTSQLiteStatement& statement, const std::string& targetTableName,
    std::shared_ptr<VKDDAOProvider> daoProvider)
    : daoProvider_(std::move(daoProvider)) {
    auto target = columns(targetTableName);
    std::map<std::string, std::map<std::string, VKDCustomTableColumnInfoPtr>> others;
    auto names = statement.columnNames();
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        const auto& name = names[static_cast<std::size_t>(i)];
        // The whole name is tried first, because a column of the target table may contain dots
        // itself and must not be split as table and column.
        if (auto it = target.find(name); it != target.end()) {
            targetTableColumns_[i] = it->second;
            continue;
        }
        auto split = splitColumnName(name);
        if (!split)
            databaseFailure("Invalid column name: " + name);
        auto& [table, column] = *split;
        // Each other table's definition is loaded once and then reused for its remaining columns.
        auto& tableColumns = table == targetTableName ? target
                             : others.count(table)    ? others[table]
                                                      : (others[table] = columns(table));
        auto found = tableColumns.find(column);
        if (found == tableColumns.end())
            databaseFailure("Invalid column name: " + name);
        if (table == targetTableName)
            targetTableColumns_[i] = found->second;
        else
            sourceTableColumns_[table][i] = found->second;
    }
}

void VKDOfflineStorageFormattedRowParser::storeValue(VKTSQLiteStatement& statement, int index,
                                                     const VKDCustomTableColumnInfo& column,
                                                     json::object& into) {
    json::object* destination = &into;
    std::string key = column.name();
    // A page property's name is a path: address.city is stored as city inside an object named
    // address. Empty parts are dropped, so a..b equals a.b.
    if (column.isPageProperty()) {
        std::vector<std::string> parts;
        std::size_t start = 0;
        while (start <= key.size()) {
            auto dot = key.find('.', start);
            auto part =
                key.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            if (!part.empty())
                parts.push_back(part);
            if (dot == std::string::npos)
                break;
            start = dot + 1;
        }
        if (parts.empty())
            throw VKDClientStoreError::create("WTH", VKDClientStoreErrorCode::internalError);
        for (std::size_t p = 0; p + 1 < parts.size(); ++p) {
            auto& slot = (*destination)[parts[p]];
            // A plain value already stored at this step of the path is replaced by an object and
            // lost.
            if (!slot.is_object())
                slot = json::object();
            destination = &slot.get_object();
        }
        key = parts.back();
    }
    // Despite its name, this also reads the plain integers of number and boolean columns.
    auto milliseconds = [&] { return statement.column<std::int64_t>(index); };
    switch (column.type()) {
        case VKDCUDDataType::text:
            // NULL text removes the key, including a value that an earlier column stored under it.
            if (auto text = statement.column<std::optional<std::string>>(index))
                (*destination)[key] = *text;
            else
                destination->erase(key);
            break;
        case VKDCUDDataType::number:
            (*destination)[key] = std::to_string(milliseconds());
            break;
        case VKDCUDDataType::time:
            (*destination)[key] = formatDate(milliseconds(), "HH:mm:ss.SSS");
            break;
        case VKDCUDDataType::date:
            (*destination)[key] = formatDate(milliseconds(), "yyyy-MM-dd");
            break;
        case VKDCUDDataType::datetime:
            (*destination)[key] = formatDate(milliseconds(), "yyyy-MM-dd'T'HH:mm:ss.SSS z");
            break;
        // Only 1 is true; any other integer gives "false".
        case VKDCUDDataType::boolean:
            (*destination)[key] = milliseconds() == 1 ? "true" : "false";
            break;
        case VKDCUDDataType::real:
            (*destination)[key] = shortestReal(statement.column<double>(index));
            break;
        default:
            databaseFailure("Unrecognized type of column");
    }
}

// Columns of the target table go to the top level, and those of other tables go under qxPages by
// table name. Tables without values are left out, and so is qxPages when it would be empty.
json::object VKDOfflineStorageFormattedRowParser::parse(VKTSQLiteStatement& statement) {
    json::object result;
    for (const auto& [index, column] : targetTableColumns_)
        storeValue(statement, index, *column, result);
    json::object pages;
    for (const auto& [table, tableColumns] : sourceTableColumns_) {
        json::object values;
        for (const auto& [index, column] : tableColumns)
            storeValue(statement, index, *column, values);
        if (!values.empty())
            pages[table] = std::move(values);
    }
    if (!pages.empty())
        result["qxPages"] = std::move(pages);
    return result;
}
