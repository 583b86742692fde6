#pragma once
// The records of a batchCUD part: "U" and all column values, "D" and the key values, "T" at the
// end; each value is "length:" and that many code units. Read in chunks so that a long part is
// never held whole.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "VeltraOffline/Sources/Database/VKDSynchronizationRecords.h"

class VKDBufferedResponseReader;

struct VKDBatchCUDChunk {
    std::vector<VKDCUDOperation> operations;
    // The raw values of each operation, in the same order.
    std::vector<std::vector<std::string>> recordData;
    // The part's "T" was read; the last operation is marked when the chunk has any.
    bool endOfPart = false;
    // Reading failed after the operations above.
    ErrorPtr error;
};

class VKDBatchCUDRecordsReader {
  public:
    static constexpr std::size_t chunkSize = 10'000;
    // A value longer than an item may be is refused before it is read (code 5).
    static constexpr std::uint64_t maximumValueLength = 15 * 1024 * 1024;

    VKDBatchCUDRecordsReader(VKDBufferedResponseReader& responseReader, std::size_t columnsCount,
                             std::size_t keyColumnsCount);

    // One record; nothing for "T". Code 5 for another operation code or a missing length.
    std::optional<std::pair<VKDCUDOperation, std::vector<std::string>>> readOperation();
    // Up to `maxCount` records. A part's last record is marked isLastOperation even when it
    // fills the chunk exactly: the next operation code is read ahead for that.
    VKDBatchCUDChunk readChunk(std::size_t maxCount = chunkSize);

  private:
    char readOperationCode();

    VKDBufferedResponseReader& responseReader_;
    std::size_t columnsCount_;
    std::size_t keyColumnsCount_;
    std::optional<char> pendingCode_;
};
