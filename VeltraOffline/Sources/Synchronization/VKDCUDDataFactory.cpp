/*
 * Turns the raw text of record columns into typed values for binding. Each conversion has three
 * outcomes: a value, an empty value that binds NULL, or nothing at all, which means the column
 * refuses the text. A record is converted column by column, and a refusal becomes a parsing error
 * that quotes the whole record. A chunk repeats this for its operations, choosing the columns by
 * operation kind.
 */
#include "VeltraOffline/Sources/Synchronization/VKDCUDDataFactory.h"

#include "Platform/Foundation/NumberText.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"

namespace {

// 24 * 60 * 60 * 1000.
constexpr std::int64_t millisecondsPerDay = 86'400'000;

// Empty text passes, so callers that need at least one character test for it themselves.
bool allOf(std::string_view text, std::string_view allowed) {
    return text.find_first_not_of(allowed) == std::string_view::npos;
}

// An optional leading minus and then only `allowed` characters.
std::string_view unsigned_part(std::string_view text) {
    // Strips one minus only: "--5" leaves "-5", which the digit checks then refuse.
    return !text.empty() && text.front() == '-' ? text.substr(1) : text;
}

// The sign is removed just for the character check; the parser gets the full text, so "-42" gives
// -42. A lone "-" and "12a" bind NULL.
VKDCUDData number(std::string_view text) {
    const auto digits = unsigned_part(text);
    const auto value = parseDecimal<std::int64_t>(text);
    if (digits.empty() || !allOf(digits, "0123456789") || !value)
        return {};
    return {*value};
}

VKDCUDData real(std::string_view text) {
    const auto digits = unsigned_part(text);
    // The character check comes before the parser and keeps out forms such as "1e5" or "inf". Text
    // like "1.2.3" passes it and is left to the parser.
    if (digits.empty() || !allOf(digits, "0123456789."))
        return {};
    const auto value = parseDouble(text);
    return value ? VKDCUDData{*value} : VKDCUDData{};
}

std::optional<VKDCUDData> formattedDate(VKDCUDDataType type, std::string_view text) {
    // A calendar date such as "2024-01-15" has two minus signs and is refused, as is "1.5" for its
    // point.
    if (std::count(text.begin(), text.end(), '-') > 1 || !allOf(text, "-0123456789"))
        return std::nullopt;
    const auto parsed = parseDouble(text);
    // The range is checked before the cast, because converting a double that does not fit into 64
    // bits is undefined behaviour. Such a value binds NULL and is not refused.
    if (!parsed || *parsed < -9.2e18 || *parsed > 9.2e18)
        return VKDCUDData{};
    const auto milliseconds = static_cast<std::int64_t>(*parsed);
    auto timeOfDay = milliseconds % millisecondsPerDay;
    // The remainder takes the sign of the dividend. For -1 it is -1, corrected to 86399999, so the
    // date becomes -86400000, the midnight before, and not 0.
    if (timeOfDay < 0)
        timeOfDay += millisecondsPerDay;
    switch (type) {
        // For 90000000 the time of day is 3600000 and the date 86400000.
        case VKDCUDDataType::date:
            return VKDCUDData{milliseconds - timeOfDay};
        case VKDCUDDataType::time:
            return VKDCUDData{timeOfDay};
        default:
            return VKDCUDData{milliseconds};
    }
}

std::string quotedList(const std::vector<std::string>& values) {
    std::string list = "[";
    for (std::size_t i = 0; i < values.size(); ++i)
        list += (i ? ", \"" : "\"") + values[i] + "\"";
    return list + "]";
}

}  // namespace

std::optional<VKDCUDData> VKDCUDDataFactory::create(VKDCUDDataType type, std::string_view value) {
    // Tested ahead of the type, so empty text binds NULL even for an undefined type.
    if (value.empty())
        return VKDCUDData{};
    switch (type) {
        case VKDCUDDataType::text:
            return VKDCUDData{std::string(value)};
        case VKDCUDDataType::number:
            return number(value);
        case VKDCUDDataType::real:
            return real(value);
        // Only the first character counts; text that starts with neither digit, such as "true",
        // binds NULL.
        case VKDCUDDataType::boolean:
            if (value.front() == '1')
                return VKDCUDData{std::int64_t{1}};
            if (value.front() == '0')
                return VKDCUDData{std::int64_t{0}};
            return VKDCUDData{};
        case VKDCUDDataType::time:
        case VKDCUDDataType::date:
        case VKDCUDDataType::datetime:
            return formattedDate(type, value);
        case VKDCUDDataType::undefined:
            break;
    }
    return std::nullopt;
}

void VKDPrepareCUDData(VKDCUDOperation& operation, std::vector<std::string>& recordData,
                       const std::vector<VKDCustomTableColumnInfoPtr>& columns) {
    // Equal counts are what lets the loop index both vectors with the same position.
    if (columns.size() != recordData.size())
        throw VKDClientStoreError::parsingError("CUD operation with incorrect number of data.");
    operation.sqlData.reserve(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        auto value = VKDCUDDataFactory::create(columns[i]->type(), recordData[i]);
        if (!value)
            throw VKDClientStoreError::parsingError(
                "    CUD operation with incorrect data at " + columns[i]->name() + " = " +
                recordData[i] +
                ".\n    Full set of values that contains faulty data: " + quotedList(recordData));
        operation.sqlData.push_back(std::move(*value));
        // The key keeps the raw text, not the typed value.
        if (columns[i]->isKey())
            operation.jsonPrimaryKey.push_back(recordData[i]);
    }
    // The raw values are dropped only after the loop, since the key and the error text are taken
    // from them.
    recordData.clear();
    if (operation.jsonPrimaryKey.empty())
        throw VKDClientStoreError::parsingError(
            "CUD operation for table without primary key is not allowed.");
}

void VKDPrepareCUDChunk(VKDBatchCUDChunk& chunk,
                        const std::vector<VKDCustomTableColumnInfoPtr>& upsertColumns,
                        const std::vector<VKDCustomTableColumnInfoPtr>& deleteColumns) {
    // Operations and raw records are parallel, matched by index. A record that throws ends the
    // loop, leaving the earlier operations converted and the later ones raw.
    for (std::size_t i = 0; i < chunk.operations.size(); ++i) {
        auto& operation = chunk.operations[i];
        // Every type other than upsert is matched against the delete columns.
        VKDPrepareCUDData(operation, chunk.recordData[i],
                          operation.type == static_cast<std::int32_t>(VKDCUDOperationType::upsert)
                              ? upsertColumns
                              : deleteColumns);
    }
}
