/*
 * Turns the text of a batchCUD part into operations with their raw string values, drawing on the
 * shared response reader as it goes. readChunk calls readOperation until the chunk is full or the
 * part ends, and may keep one operation code in pendingCode_ for the next call. Callers should
 * stop at endOfPart or an error, because further reads would continue into whatever follows in the
 * response.
 */
#include "VeltraOffline/Sources/Synchronization/VKDBatchCUDRecordsReader.h"

#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"
#include "VeltraOffline/Sources/Synchronization/VKDBufferedResponseReader.h"

VKDBatchCUDRecordsReader::VKDBatchCUDRecordsReader(VKDBufferedResponseReader& responseReader,
                                                   std::size_t columnsCount,
                                                   std::size_t keyColumnsCount)
    : responseReader_(responseReader),
      columnsCount_(columnsCount),
      keyColumnsCount_(keyColumnsCount) {}

char VKDBatchCUDRecordsReader::readOperationCode() {
    if (pendingCode_)
        return *std::exchange(pendingCode_, std::nullopt);
    // Text that is not exactly one byte long becomes '\0', which matches no operation code and is
    // rejected by readOperation.
    const auto code = responseReader_.read(1);
    return code.size() == 1 ? code.front() : '\0';
}

// With two columns, "U3:abc2:42" gives an upsert with the values "abc" and "42". The values are
// returned beside the operation, whose own sqlData and jsonPrimaryKey stay empty.
std::optional<std::pair<VKDCUDOperation, std::vector<std::string>>>
VKDBatchCUDRecordsReader::readOperation() {
    const char code = readOperationCode();
    VKDCUDOperation operation;
    std::size_t count = 0;
    if (code == 'U') {
        operation.type = static_cast<std::int32_t>(VKDCUDOperationType::upsert);
        count = columnsCount_;
    } else if (code == 'D') {
        operation.type = static_cast<std::int32_t>(VKDCUDOperationType::remove);
        count = keyColumnsCount_;
    } else if (code == 'T') {
        return std::nullopt;
    } else {
        throw VKDClientStoreError::parsingError(
            "Not expected batchCUD record operation: " + std::string(1, code) + ".");
    }
    std::vector<std::string> values;
    values.reserve(count);
    for (std::size_t column = 1; column <= count; ++column) {
        std::optional<std::uint64_t> length;
        // A client store error keeps its own code. Any other Error is treated like a missing size
        // and reported with the column number, counted from 1.
        try {
            length = responseReader_.readSize(':', true);
        } catch (const VKDClientStoreError&) {
            throw;
        } catch (const Error&) {
            length.reset();
        }
        if (!length)
            throw VKDClientStoreError::parsingError("Failed to read batchCUD size for column: " +
                                                    std::to_string(column));
        // The limit is 15,728,640, and a value of exactly that length is still read.
        if (*length > maximumValueLength)
            throw VKDClientStoreError::parsingError(
                "batchCUD value length " + std::to_string(*length) + " of column " +
                std::to_string(column) + " exceeds the limit of " +
                std::to_string(maximumValueLength) + ".");
        values.push_back(responseReader_.read(*length));
    }
    return std::pair{std::move(operation), std::move(values)};
}

VKDBatchCUDChunk VKDBatchCUDRecordsReader::readChunk(std::size_t maxCount) {
    VKDBatchCUDChunk chunk;
    try {
        while (chunk.operations.size() < maxCount) {
            auto record = readOperation();
            if (!record) {
                chunk.endOfPart = true;
                break;
            }
            chunk.operations.push_back(std::move(record->first));
            chunk.recordData.push_back(std::move(record->second));
        }
        // Runs only when the chunk is full. After 10,000 records a "T" ends the part at once; a
        // "U" is kept and opens the next chunk.
        if (!chunk.endOfPart) {
            pendingCode_ = readOperationCode();
            chunk.endOfPart = *pendingCode_ == 'T';
        }
        if (chunk.endOfPart && !chunk.operations.empty())
            chunk.operations.back().isLastOperation = true;
    } catch (...) {
        // Complete records read before the failure stay in the chunk, so the caller can still use
        // them.
        chunk.endOfPart = false;
        chunk.error = VKDErrorFromException(std::current_exception());
    }
    return chunk;
}
