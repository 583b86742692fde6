#include "VeltraOffline/Sources/Synchronization/VKDResponseProcessor.h"

#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"
#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"
#include "VeltraOffline/Sources/Database/VKDSoftFlags.h"
#include "VeltraOffline/Sources/Synchronization/VKDBatchCUDRecordsReader.h"
#include "VeltraOffline/Sources/Synchronization/VKDBufferedResponseReader.h"
#include "VeltraOffline/Sources/Synchronization/VKDCUDDataFactory.h"
#include "VeltraOffline/Sources/Synchronization/VKDProcessItem.h"
#include "VeltraOffline/Sources/Synchronization/VKDSynchronizationStorageManager.h"
#include "VeltraOffline/Sources/Uploads/VKDActionQueue.h"

namespace {

constexpr const char* processorTag = "VKDResponseProcessor";

// A failure that ends the processing after what was received so far has been applied.
struct ReadFailure {
    ErrorPtr error;
};

boost::json::array indicesJSON(const std::vector<std::vector<std::string>>& indices) {
    boost::json::array array;
    for (const auto& index : indices) {
        boost::json::array entries;
        for (const auto& entry : index)
            entries.emplace_back(entry);
        array.emplace_back(std::move(entries));
    }
    return array;
}

std::uint32_t itemCount(std::uint64_t numberOfItems) {
    if (numberOfItems > VKDResponseProcessor::maximumNumberOfItems)
        throw VKDClientStoreError::parsingError(
            "Not expected numberOfItems: " + std::to_string(numberOfItems) + ".");
    return static_cast<std::uint32_t>(numberOfItems);
}

}  // namespace

VKDResponseProcessor::VKDResponseProcessor(std::shared_ptr<VKDProcessContext> context,
                                           std::weak_ptr<VKDResponseProcessorDelegate> delegate)
    : context_(std::move(context)), delegate_(std::move(delegate)) {}

VKDResponseProcessingResult VKDResponseProcessor::process(VKDBufferedResponseReader& reader,
                                                          const std::function<bool()>& cancelled) {
    cancelled_ = cancelled;
    ErrorPtr error;
    try {
        for (;;) {
            if (cancelled && cancelled())
                return {};
            const auto size = reader.readSize('{', false);
            if (!size) {
                VKTLogDebug(processorTag, "Reading response completed.");
                break;
            }
            if (*size == 0)
                throw VKDProcessResponseError(
                    "Unexpected block size: 0. Possible stream corruption.");
            const auto header = reader.readHeader(*size);
            auto part = VKDResponsePartFactory::responsePart(header, context_->hasChannelId);
            if (apply(part, reader) == Outcome::finish)
                break;
        }
    } catch (const ReadFailure& failure) {
        error = failure.error;
    } catch (...) {
        error = VKDErrorFromException(std::current_exception());
    }
    if (error) {
        VKTLogError(processorTag, [&] {
            return std::string("Processing synchronization response finished with errors: " +
                               error->localizedDescription());
        });
        if (std::dynamic_pointer_cast<const VKDClientStoreError>(error))
            return {error, false};
        return {std::make_shared<const VKDClientStoreError>(
                    VKDClientStoreError::create(error->localizedDescription() + " ",
                                                VKDClientStoreErrorCode::clientParsingFailure)),
                false};
    }
    return finalCheck();
}

bool VKDResponseProcessor::shouldProcessInitialPart() {
    auto& context = *context_;
    context.daoProvider->actionQueue(false)->deleteForwardedActions();
    if (context.actionQueue->isEmpty(*context.fileForwarding, true))
        return true;
    context.syncStorage->rejectSoftTransactions();
    context.actionQueueEmpty = false;
    return false;
}

void VKDResponseProcessor::itemCompleted() {
    auto& info = context_->syncInfo;
    ++info.completedItemNumber;
    VKTLogInfo(processorTag, [&] {
        return std::string(
            "Increasing number of processed items to: " + std::to_string(info.completedItemNumber) +
            ", expected: " + std::to_string(info.expectedItemNumber) + ".");
    });
    if (auto delegate = delegate_.lock())
        delegate->itemProcessed(*context_);
}

void VKDResponseProcessor::applyBatchCUD(const VKDBatchCUDCommand& command,
                                         VKDBufferedResponseReader& reader) {
    auto& context = *context_;
    VKTLogInfo(processorTag, [&] {
        return std::string("Started reading CUD operations for " + command.tableName + ".");
    });
    VKDCustomTableInfoPtr table = context.daoProvider->schemaInfo(false)->getTableInfo(
        command.tableName, context.syncInfo.isFullSync);
    VKDBatchCUDRecordsReader records(reader, table->columns().size(), table->columnsAsKey().size());
    std::uint64_t upserts = 0, deletes = 0, received = 0;
    for (;;) {
        auto chunk = records.readChunk();
        if (chunk.error && cancelled_ && cancelled_())
            throw ReadFailure{chunk.error};
        if (!chunk.operations.empty()) {
            for (std::size_t i = 0; i < chunk.operations.size(); ++i) {
                auto& operation = chunk.operations[i];
                VKDPrepareCUDData(operation, chunk.recordData[i],
                                  table->columnsInfo(operation.type));
                operation.type == static_cast<std::int32_t>(VKDCUDOperationType::upsert)
                    ? ++upserts
                    : ++deletes;
            }
            context.syncStorage->softTableTransaction(*table, chunk.operations,
                                                      context.tablesTemporaryState);
            received += chunk.operations.size();
            VKTLogDebug(processorTag, [&] {
                return std::string("Processed " + std::to_string(received) +
                                   " CUD operations for " + command.tableName + " table.");
            });
            if (chunk.operations.back().isLastOperation)
                context.syncInfo.currentCUDKey.reset();
        }
        if (chunk.error)
            throw ReadFailure{chunk.error};
        if (chunk.endOfPart)
            break;
    }
    context.daoProvider->customTables(false)->upsertMetadata(command.metadata);
    VKTLogDebug(processorTag, [&] {
        return std::string("Processed " + command.tableName + ". Applied " +
                           std::to_string(received) +
                           " CUD operations: " + std::to_string(upserts) + " upserts, " +
                           std::to_string(deletes) + " deletes.");
    });
    VKTLogInfo(processorTag, [&] {
        return std::string("Finished reading CUD operations for " + command.tableName + ".");
    });
}

VKDResponseProcessor::Outcome VKDResponseProcessor::apply(VKDResponsePart& part,
                                                          VKDBufferedResponseReader& reader) {
    auto& context = *context_;
    auto& info = context.syncInfo;
    const auto type = responsePartType(part);
    VKTLogInfo(processorTag,
               [&] { return std::string("Executing operation " + std::string(rawValue(type))); });
    auto delegate = delegate_.lock();
    auto noteFirstPart = [&] {
        if (!context.actionsOnly && !std::exchange(firstResponsePartReceived_, true) && delegate)
            delegate->responseIncoming();
    };
    switch (type) {
        case VKDResponsePartType::fullSyncCommand:
        case VKDResponsePartType::deltaSyncCommand: {
            const bool full = type == VKDResponsePartType::fullSyncCommand;
            const auto expected =
                itemCount(full ? std::get<VKDFullSyncCommand>(part).numberOfItems
                               : std::get<VKDDeltaSyncCommand>(part).numberOfItems);
            if (!shouldProcessInitialPart()) {
                noteFirstPart();
                return Outcome::finish;
            }
            if (full) {
                info.isFullSync = true;
                info.smartStamp = std::get<VKDFullSyncCommand>(part).timestamp;
            } else {
                info.smartStamp = 0;
            }
            info.expectedItemNumber = expected;
            // The start of the response and its tables commit together.
            context.syncStorage->inTransaction([&] {
                context.daoProvider->synchronizationInfo()->setStartParams(
                    expected, info.isFullSync, info.smartStamp);
                if (full) {
                    auto temporary = context.daoProvider->temporaryTables();
                    temporary->dropTemporaryTables();
                    temporary->createTemporaryTables();
                }
            });
            noteFirstPart();
            info.completedItemNumber = 0;
            if (delegate)
                delegate->replicationStarted();
            return Outcome::next;
        }
        case VKDResponsePartType::scheduleCommand: {
            const auto delay = std::get<VKDScheduleCommand>(part).expectedDelay;
            if (delay > maximumScheduleDelay)
                throw VKDClientStoreError::parsingError(
                    "Invalid or missing ScheduleCommand \"expectedDelay\" param");
            context.daoProvider->actionQueue(false)->deleteForwardedActions();
            context.syncStorage->rejectSoftTransactions();
            noteFirstPart();
            if (delegate) {
                delegate->succeedChunkSending(context);
                try {
                    delegate->scheduleAfter(delay);
                } catch (...) {
                    throw VKDClientStoreError::create("Scheduling synchronization failed: " +
                                                          VKDDescribe(std::current_exception()),
                                                      VKDClientStoreErrorCode::internalError);
                }
            }
            context.synchronizationScheduled = true;
            return Outcome::next;
        }
        case VKDResponsePartType::resetCommand:
            context.daoProvider->actionQueue(false)->unlockActions();
            context.syncStorage->rejectSoftTransactions();
            noteFirstPart();
            info.completedItemNumber = 0;
            info.expectedItemNumber = 0;
            return Outcome::next;
        case VKDResponsePartType::handleServerFailureCommand:
            noteFirstPart();
            throw VKDClientStoreError::create(
                std::get<VKDHandleServerFailureCommand>(part).errorMessage,
                VKDClientStoreErrorCode::serverFailure);
        case VKDResponsePartType::synchronizationItem: {
            const auto& command = std::get<VKDSynchronizationItemCommand>(part);
            VKDProcessItem::checkAnnouncedSize(command);
            auto [content, readError] = reader.readAllowingPartial(command.dataLength);
            // A stream cut by a stop leaves its part unapplied: the run no longer owns the store.
            if (!content || (readError && cancelled_ && cancelled_()))
                throw ReadFailure{readError};
            bool partial = false;
            if (command.isBinary())
                partial = VKDProcessBinaryItem(command, context, std::move(*content)).process();
            else
                partial = VKDProcessItem(command, context, std::move(*content)).process();
            noteFirstPart();
            if (readError)
                throw ReadFailure{readError};
            if (!partial)
                itemCompleted();
            return Outcome::next;
        }
        case VKDResponsePartType::createTable: {
            const auto& table = std::get<VKDCreateTableCommand>(part).customTable;
            context.customTables[table.tableName] = table;
            context.daoProvider->temporaryTables()->createTemporaryTable(
                table.tableName, table.columnsJSONRepresentation(), indicesJSON(table.indices));
            break;
        }
        case VKDResponsePartType::batchCUD:
            applyBatchCUD(std::get<VKDBatchCUDCommand>(part), reader);
            break;
        case VKDResponsePartType::searchConfiguration: {
            const auto& configuration =
                std::get<VKDSearchConfigurationCommand>(part).searchConfiguration;
            context.syncStorage->inTransaction([&] {
                context.daoProvider->searchIndex()->stage(configuration);
                context.daoProvider->synchronizationInfo()->incrementCurrentItemNumber();
            });
            break;
        }
        case VKDResponsePartType::truncateTable:
            context.daoProvider->temporaryTables()->truncateTable(
                kSourceTablePrefix, std::get<VKDTruncateTableCommand>(part).tableName);
            break;
    }
    noteFirstPart();
    itemCompleted();
    return Outcome::next;
}

VKDResponseProcessingResult VKDResponseProcessor::finalCheck() const {
    const auto& context = *context_;
    if (!context.actionQueueEmpty || context.synchronizationScheduled)
        return {nullptr, true};
    const auto expected = context.syncInfo.expectedItemNumber;
    const auto completed = context.syncInfo.completedItemNumber;
    VKTLogInfo(processorTag, [&] {
        return std::string("Finished processing " + std::to_string(completed) +
                           " items, expected: " + std::to_string(expected) + ".");
    });
    if (completed == expected)
        return {};
    if (completed < expected)
        return {std::make_shared<const VKDClientStoreError>(VKDClientStoreError::create(
                    "Empty or not fully received response. NetworkError when processing "
                    "response from server: Expected " +
                        std::to_string(expected) + " items, got " + std::to_string(completed),
                    VKDClientStoreErrorCode::networkFailure)),
                false};
    return {std::make_shared<const VKDClientStoreError>(VKDClientStoreError::create(
                "Expected to get: " + std::to_string(expected) +
                    " storage commands and got: " + std::to_string(completed),
                VKDClientStoreErrorCode::serverFailure)),
            false};
}
