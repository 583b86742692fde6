// libFuzzer target for the synchronisation stream, read as the response processor reads it: part
// sizes and headers, each header's command, the counted content of items, and the records of
// batchCUD parts, whose values are converted for the columns that the stream's own createTable
// part defined. Every input either reads to its end or stops at one of the library's errors; any
// other exception escaping, a crash or a sanitizer report is a finding.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/URLLoading/Stream.h"
#include "VeltraOffline/Sources/Synchronization/VKDBatchCUDRecordsReader.h"
#include "VeltraOffline/Sources/Synchronization/VKDBufferedResponseReader.h"
#include "VeltraOffline/Sources/Synchronization/VKDCUDDataFactory.h"
#include "VeltraOffline/Sources/Synchronization/VKDResponsePart.h"

namespace {

// False once the records ended with an error or the part's table is not one the stream defined
// (the processor would ask the database, which a fuzzer has not).
bool readRecords(VKDBufferedResponseReader& reader, const VKDBatchCUDCommand& command,
                 const std::map<std::string, VKDCustomTable>& tables) {
    const auto created = tables.find(command.tableName);
    if (created == tables.end())
        return false;
    const auto table = created->second.info();
    const auto upsertColumns =
        table->columnsInfo(static_cast<std::int32_t>(VKDCUDOperationType::upsert));
    const auto deleteColumns =
        table->columnsInfo(static_cast<std::int32_t>(VKDCUDOperationType::remove));
    VKDBatchCUDRecordsReader records(reader, upsertColumns.size(), deleteColumns.size());
    for (;;) {
        auto chunk = records.readChunk(64);
        VKDPrepareCUDChunk(chunk, upsertColumns, deleteColumns);
        if (chunk.error)
            return false;
        if (chunk.endOfPart)
            return true;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    VKDBufferedResponseReader reader(InputStream::make(Bytes(data, data + size)));
    std::map<std::string, VKDCustomTable> tables;
    try {
        while (const auto partSize = reader.readSize('{', false)) {
            if (*partSize == 0)
                return 0;
            const auto part =
                VKDResponsePartFactory::responsePart(reader.readHeader(*partSize), false);
            if (const auto* table = std::get_if<VKDCreateTableCommand>(&part)) {
                tables[table->customTable.tableName] = table->customTable;
            } else if (const auto* item = std::get_if<VKDSynchronizationItemCommand>(&part)) {
                if (reader.readAllowingPartial(item->dataLength).second)
                    return 0;
            } else if (const auto* batch = std::get_if<VKDBatchCUDCommand>(&part)) {
                if (!readRecords(reader, *batch, tables))
                    return 0;
            }
        }
    } catch (const Error&) {
        // refused with one of the library's errors: fine
    }
    return 0;
}
