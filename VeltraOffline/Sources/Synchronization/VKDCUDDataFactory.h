#pragma once
// The typed values of batchCUD records: the text of a column value turned into what its column
// type binds. Numbers and reals may carry a leading minus; dates, times and date-times are
// milliseconds since 1970 (GMT), a date cut to its midnight, a time to its time of day.

#include <optional>
#include <string_view>
#include <vector>

#include "VeltraOffline/Sources/Database/VKDCustomTable.h"
#include "VeltraOffline/Sources/Database/VKDSynchronizationRecords.h"
#include "VeltraOffline/Sources/Synchronization/VKDBatchCUDRecordsReader.h"

struct VKDCUDDataFactory {
    // Empty text: NULL for every type. Nothing for an undefined type and for a date, time or
    // date-time that is not milliseconds (more than one "-", another character). A number or
    // real that does not parse binds NULL.
    static std::optional<VKDCUDData> create(VKDCUDDataType type, std::string_view value);
};

// Converts the raw values of `operation` against `columns` (all columns for an upsert, the key
// columns for a delete), fills sqlData and jsonPrimaryKey and drops the raw values. Code 5 for a
// count that differs, a value its column refuses, and a record without key.
void VKDPrepareCUDData(VKDCUDOperation& operation, std::vector<std::string>& recordData,
                       const std::vector<VKDCustomTableColumnInfoPtr>& columns);

// The same for every operation of a chunk, each against the columns of its kind.
void VKDPrepareCUDChunk(VKDBatchCUDChunk& chunk,
                        const std::vector<VKDCustomTableColumnInfoPtr>& upsertColumns,
                        const std::vector<VKDCustomTableColumnInfoPtr>& deleteColumns);
