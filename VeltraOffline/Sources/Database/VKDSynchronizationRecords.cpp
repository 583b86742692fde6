/*
 * Backs the record types with duplicate detection, type-name parsing, SQLite column types and
 * value binding for the database layer. The duplicate detector depends on call order: live items
 * go in through addRecord first, and addNewRecord then checks each staged item against them.
 * Unknown input is handled in two ways here: parsing an operation name throws, while parsing a
 * data type or a raw action number returns a value that the caller has to check.
 */
#include "VeltraOffline/Sources/Database/VKDSynchronizationRecords.h"

#include <fmt/format.h>

#include <string_view>
#include <utility>

#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteStatement.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"
#include "VeltraOffline/Sources/Database/VKDSoftFlags.h"

// Both maps use this text as their key, so a live and a staged item meet when type and handle are
// equal.
std::string VKDSynchronizationDuplicates::key(const std::string& type, const std::string& handle) {
    return "type=" + type + ", handle=" + handle;
}

void VKDSynchronizationDuplicates::addRecord(const std::string& type, const std::string& handle,
                                             const std::string& siip) {
    records_[key(type, handle)] = VKDSynchronizationItem{type, handle, {}, siip, {}, {}};
}

// Compares with the live records only and does not add the staged item to them. A staged item
// without a live counterpart leaves no trace.
void VKDSynchronizationDuplicates::addNewRecord(const std::string& type, const std::string& handle,
                                                const std::string& siip) {
    auto k = key(type, handle);
    if (records_.count(k))
        duplicates_[k] = VKDSynchronizationItem{type, handle, {}, siip, {}, {}};
}

void VKDSynchronizationDuplicates::log() const {
    for (const auto& [k, item] : duplicates_) {
        VKTLogError([&] {
            return fmt::format(
                "Packaging error! Duplicated item type='{}', handle='{}' found in "
                "synchronization response. It already exists in clientstore.",
                item.type, item.handle);
        });
    }
}

VKDCUDDataType VKDCUDDataTypes::fromString(const std::string& text) {
    // A constant table, not a static map: a synchronisation may still read it while the process
    // exits and destroys its statics.
    static constexpr std::pair<std::string_view, VKDCUDDataType> types[]{
        {"text", VKDCUDDataType::text},         {"number", VKDCUDDataType::number},
        {"time", VKDCUDDataType::time},         {"date", VKDCUDDataType::date},
        {"datetime", VKDCUDDataType::datetime}, {"boolean", VKDCUDDataType::boolean},
        {"real", VKDCUDDataType::real}};
    for (const auto& [name, type] : types) {
        if (name == text)
            return type;
    }
    // The comparison is exact, so "Text" also ends up here.
    return VKDCUDDataType::undefined;
}

std::string VKDCUDDataTypes::sqliteType(VKDCUDDataType type,
                                        std::optional<std::int64_t> maxLength) {
    switch (type) {
        case VKDCUDDataType::text:
            // Only text uses the length: 40 gives VARCHAR(40), while no length, 0 or a negative
            // one gives TEXT.
            return maxLength && *maxLength > 0 ? fmt::format("VARCHAR({})", *maxLength) : "TEXT";
        case VKDCUDDataType::number:
        case VKDCUDDataType::boolean:
            return "INTEGER";
        case VKDCUDDataType::time:
        case VKDCUDDataType::date:
        case VKDCUDDataType::datetime:
            return "DATETIME";
        case VKDCUDDataType::real:
            return "REAL";
        default:
            return "UNDEFINED";
    }
}

void VKDCUDData::bind(VKTSQLiteStatement& statement, int index) const {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // An empty variant is bound as std::nullopt; the other alternatives reach the bind
            // overload of their own type.
            if constexpr (std::is_same_v<T, std::monostate>)
                statement.bind(std::nullopt, index);
            else
                statement.bind(v, index);
        },
        value);
}

VKDTransactionItemAction VKDTransactionItemActionFromOperation(const std::string& operation) {
    if (operation == "add")
        return VKDTransactionItemAction::add;
    if (operation == "remove")
        return VKDTransactionItemAction::remove;
    if (operation == "move")
        return VKDTransactionItemAction::move;
    throw VKDClientStoreError::create("Incorrect string: " + operation,
                                      VKDClientStoreErrorCode::clientParsingFailure);
}

std::optional<VKDTransactionItemAction> VKDTransactionItemActionFromRaw(std::int32_t raw) {
    // The range check has to precede the cast, which would accept any number: 3 is converted, 0
    // and 4 give nothing.
    if (raw < 1 || raw > 3)
        return std::nullopt;
    return static_cast<VKDTransactionItemAction>(raw);
}
