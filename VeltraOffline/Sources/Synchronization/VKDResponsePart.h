#pragma once
// The parts of a synchronisation response, one command record per header: five commands that
// steer the run and five storage commands that each count as one processed item.

#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "VeltraOffline/Sources/Database/VKDCustomTable.h"
#include "VeltraOffline/Sources/Database/VKDSearchConfiguration.h"

enum class VKDResponsePartType {
    fullSyncCommand,
    deltaSyncCommand,
    scheduleCommand,
    resetCommand,
    handleServerFailureCommand,
    synchronizationItem,
    createTable,
    batchCUD,
    searchConfiguration,
    truncateTable,
};

// "fullSyncCommand" ... "SearchConfiguration", "TruncateTable".
std::string_view rawValue(VKDResponsePartType type);
std::optional<VKDResponsePartType> VKDResponsePartTypeFromRaw(std::string_view raw);

// A header's unsigned number: a JSON string of digits with an optional "+" ("-" only for "-0").
std::optional<std::uint64_t> VKDHeaderNumber(const boost::json::object& header,
                                             std::string_view key);

struct VKDFullSyncCommand {
    std::uint64_t numberOfItems = 0;
    std::string timestampKey;
    std::uint64_t timestamp = 0;
};

struct VKDDeltaSyncCommand {
    std::uint64_t numberOfItems = 0;
};

struct VKDScheduleCommand {
    std::uint64_t expectedDelay = 0;
};

struct VKDResetCommand {};

struct VKDHandleServerFailureCommand {
    std::string errorMessage;
};

struct VKDSynchronizationItemCommand {
    std::string operation;
    std::string type;
    std::string handle;
    std::optional<std::string> newHandle;
    std::optional<std::string> siip;
    std::uint64_t dataLength = 0;
    std::uint64_t seek = 0;
    // Only [A-Za-z0-9]{1,16}: it becomes part of a file name. Anything else is dropped.
    std::optional<std::string> fileExtension;
    std::optional<std::string> dataStorageFormatValue;
    std::optional<std::string> transmissionFormatValue;

    // "embeddedText" unless the header says otherwise; "binaryFile" keeps the item as a file.
    std::string dataStorageFormat() const {
        return dataStorageFormatValue.value_or("embeddedText");
    }
    // "text" unless the header says otherwise; "base64" marks Base64 content.
    std::string transmissionFormat() const { return transmissionFormatValue.value_or("text"); }
    bool isBinary() const { return dataStorageFormat() == "binaryFile" || operation == "move"; }
    bool isBase64() const { return transmissionFormat() == "base64"; }
};

struct VKDCreateTableCommand {
    VKDCustomTable customTable;
};

struct VKDBatchCUDCommand {
    std::string tableName;
    VKDCustomTableMetadata metadata;
};

struct VKDSearchConfigurationCommand {
    VKDSearchConfiguration searchConfiguration;
};

struct VKDTruncateTableCommand {
    std::string tableName;
};

using VKDResponsePart =
    std::variant<VKDFullSyncCommand, VKDDeltaSyncCommand, VKDScheduleCommand, VKDResetCommand,
                 VKDHandleServerFailureCommand, VKDSynchronizationItemCommand,
                 VKDCreateTableCommand, VKDBatchCUDCommand, VKDSearchConfigurationCommand,
                 VKDTruncateTableCommand>;

VKDResponsePartType responsePartType(const VKDResponsePart& part);
// Storage commands count one processed item each.
bool isStorageCommand(VKDResponsePartType type);

struct VKDResponsePartFactory {
    // Code 5 "Not expected responsePartType." for a missing, non-text or unknown type.
    static VKDResponsePartType responsePartType(const boost::json::object& header);
    // The command of the header; code 5 with the key's message for a missing or invalid
    // required key. `hasChannelId` picks the full synchronisation's stamp key: "smartStamp"
    // with a channel, else "accessGroupVersionTimestamp".
    static VKDResponsePart responsePart(const boost::json::object& header, bool hasChannelId);
};
