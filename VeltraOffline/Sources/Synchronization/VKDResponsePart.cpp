/*
 * Turns the JSON header of a response part into one typed command, or refuses it with a parsing
 * error that names the bad parameter. The factory first maps the header's type text to the enum,
 * then reads the keys that type needs through small helpers which treat a value of the wrong JSON
 * type like a missing one. The enum, the table of raw values and the alternatives of the variant
 * share one order, and conversions between them are plain index casts. A new kind of part has to
 * be put at the same place in all three.
 */
#include "VeltraOffline/Sources/Synchronization/VKDResponsePart.h"

#include <algorithm>
#include <array>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/NumberText.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"
#include "VeltraOffline/Sources/Database/VKDSQLText.h"

namespace json = boost::json;

namespace {

// Indexed by the enum's value, so the order must follow the enum. Matching is exact, and the last
// two entries start with a capital letter.
constexpr std::array<std::string_view, 10> rawValues{"fullSyncCommand",
                                                     "deltaSyncCommand",
                                                     "scheduleCommand",
                                                     "resetCommand",
                                                     "handleServerFailureCommand",
                                                     "synchronizationItem",
                                                     "createTable",
                                                     "batchCUD",
                                                     "SearchConfiguration",
                                                     "TruncateTable"};

[[noreturn]] void invalid(const std::string& message) {
    throw VKDClientStoreError::parsingError(message);
}

// An absent key and a value that is not a string give the same empty result; an empty string
// counts as present.
std::optional<std::string> headerText(const json::object& header, std::string_view key) {
    const auto* value = header.if_contains(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return std::string(value->get_string());
}

std::string requiredHeaderText(const json::object& header, std::string_view key,
                               const std::string& message) {
    auto value = headerText(header, key);
    if (!value)
        invalid(message);
    return std::move(*value);
}

std::uint64_t requiredHeaderNumber(const json::object& header, std::string_view key,
                                   const std::string& message) {
    const auto value = VKDHeaderNumber(header, key);
    if (!value)
        invalid(message);
    return *value;
}

// The length and character test keeps dots and path separators out of the file name that is built
// from it.
bool isSafeExtension(std::string_view extension) {
    if (extension.empty() || extension.size() > 16)
        return false;
    return std::all_of(extension.begin(), extension.end(), isASCIIAlphanumeric);
}

VKDSynchronizationItemCommand synchronizationItem(const json::object& header) {
    constexpr const char* prefix = "Invalid or missing SynchronizationItem \"";
    VKDSynchronizationItemCommand command;
    command.operation =
        requiredHeaderText(header, "operation", std::string(prefix) + "operation\" param");
    command.type = requiredHeaderText(header, "type", std::string(prefix) + "type\" param");
    command.handle = requiredHeaderText(header, "handle", std::string(prefix) + "handle\" param");
    command.newHandle = headerText(header, "newHandle");
    // Only a move insists on a new handle; for other operations it is carried along when present.
    if (command.operation == "move" && !command.newHandle)
        invalid("SynchronizationItem \"newHandle\" is mandatory for move operation");
    command.siip = headerText(header, "siip");
    // A missing or malformed length or seek is read as 0 and not refused, unlike the texts above.
    command.dataLength = VKDHeaderNumber(header, "dataLength").value_or(0);
    command.seek = VKDHeaderNumber(header, "seek").value_or(0);
    command.fileExtension = headerText(header, "fileExtension");
    if (command.fileExtension && !isSafeExtension(*command.fileExtension)) {
        VKTLogWarning("VKDResponsePartFactory", [&] {
            return std::string("Dropped the file extension of item " + command.handle +
                               ": only 1 to 16 letters and digits are kept.");
        });
        // The item itself is kept: its file merely gets a name without an extension.
        command.fileExtension.reset();
    }
    command.dataStorageFormatValue = headerText(header, "dataStorageFormat");
    command.transmissionFormatValue = headerText(header, "transmissionFormat");
    return command;
}

}  // namespace

std::string_view rawValue(VKDResponsePartType type) {
    return rawValues[static_cast<std::size_t>(type)];
}

// Compares byte for byte, so a different capitalisation is an unknown type.
std::optional<VKDResponsePartType> VKDResponsePartTypeFromRaw(std::string_view raw) {
    for (std::size_t i = 0; i < rawValues.size(); ++i)
        if (rawValues[i] == raw)
            return static_cast<VKDResponsePartType>(i);
    return std::nullopt;
}

std::optional<std::uint64_t> VKDHeaderNumber(const json::object& header, std::string_view key) {
    const auto* value = header.if_contains(key);
    // A bare JSON number is refused as well: the digits must come inside a string.
    if (!value || !value->is_string())
        return std::nullopt;
    std::string_view text = value->get_string();
    bool negative = false;
    // One sign at most is taken off: "+12" gives 12 and "-0" gives 0, while "-5" parses to 5 and
    // is then refused for its sign.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Demanding a digit here refuses an empty text, a lone sign and a second sign such as "+-5"
    // before the parser sees them.
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    const auto number = parseDecimal<std::uint64_t>(text);
    if (!number || (negative && *number != 0))
        return std::nullopt;
    return number;
}

// The variant's index is the enum value, which holds only while both list the kinds in the same
// order.
VKDResponsePartType responsePartType(const VKDResponsePart& part) {
    return static_cast<VKDResponsePartType>(part.index());
}

// Relies on the enum's order: the steering commands come before synchronizationItem and the
// storage commands from there on. A steering command added at the end would be taken for a storage
// command.
bool isStorageCommand(VKDResponsePartType type) {
    return static_cast<int>(type) >= static_cast<int>(VKDResponsePartType::synchronizationItem);
}

VKDResponsePartType VKDResponsePartFactory::responsePartType(const json::object& header) {
    const auto raw = headerText(header, "responsePartType");
    const auto type = raw ? VKDResponsePartTypeFromRaw(*raw) : std::nullopt;
    if (!type)
        invalid("Not expected responsePartType.");
    VKTLogVerbose("VKDResponsePartFactory", [&] {
        // The case name: the raw value with a lower-case first letter.
        std::string name(rawValue(*type));
        // Only "SearchConfiguration" and "TruncateTable" change here; the other raw values already
        // start in lower case.
        name.front() = asciiLower(name.front());
        return "Retrieving " + name + " response part type";
    });
    return *type;
}

// Reads the header only. Content that follows an item or a batchCUD header is left in the stream
// for the caller.
VKDResponsePart VKDResponsePartFactory::responsePart(const json::object& header,
                                                     bool hasChannelId) {
    switch (responsePartType(header)) {
        case VKDResponsePartType::fullSyncCommand: {
            VKDFullSyncCommand command;
            command.numberOfItems =
                requiredHeaderNumber(header, "numberOfItems",
                                     "Invalid or missing FullSyncCommand \"numberOfItems\" param");
            command.timestampKey = hasChannelId ? "smartStamp" : "accessGroupVersionTimestamp";
            // A missing stamp becomes 0, whereas a missing numberOfItems refuses the part: the
            // number is what the finished run is checked against.
            command.timestamp = VKDHeaderNumber(header, command.timestampKey).value_or(0);
            return command;
        }
        case VKDResponsePartType::deltaSyncCommand:
            return VKDDeltaSyncCommand{requiredHeaderNumber(
                header, "numberOfItems",
                "Invalid or missing DeltaSyncCommand \"numberOfItems\" param")};
        case VKDResponsePartType::scheduleCommand:
            // Any unsigned number passes here; the upper bound is tested when the command is
            // applied.
            return VKDScheduleCommand{
                requiredHeaderNumber(header, "expectedDelay",
                                     "Invalid or missing ScheduleCommand \"expectedDelay\" param")};
        case VKDResponsePartType::resetCommand:
            return VKDResetCommand{};
        case VKDResponsePartType::handleServerFailureCommand:
            // A missing message does not refuse the part, so the server's failure is still
            // reported as a failure, with an empty text.
            return VKDHandleServerFailureCommand{headerText(header, "errorMessage").value_or("")};
        case VKDResponsePartType::synchronizationItem:
            return synchronizationItem(header);
        case VKDResponsePartType::createTable:
            return VKDCreateTableCommand{VKDCustomTable::fromJSON(header)};
        case VKDResponsePartType::batchCUD: {
            auto tableName = requiredHeaderText(
                header, "tableName", "Invalid or missing BatchCUDCommand \"tableName\" param.");
            auto ctip = requiredHeaderText(header, "ctip",
                                           "Invalid or missing BatchCUDCommand \"ctip\" param.");
            // The name is checked before a command exists, so a refused name does not get as far
            // as the table operations.
            VKDSQLText::requireTableName(tableName);
            return VKDBatchCUDCommand{tableName, VKDCustomTableMetadata{tableName, ctip}};
        }
        case VKDResponsePartType::searchConfiguration:
            return VKDSearchConfigurationCommand{VKDSearchConfiguration::fromJSON(header)};
        case VKDResponsePartType::truncateTable: {
            auto tableName = requiredHeaderText(
                header, "tableName", "Invalid or missing TruncateTable \"tableName\" param");
            VKDSQLText::requireTableName(tableName);
            return VKDTruncateTableCommand{std::move(tableName)};
        }
    }
    // Reached only by a value outside the cases above; since invalid() does not return, no result
    // is needed after it.
    invalid("Not expected responsePartType.");
}
