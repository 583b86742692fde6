/*
 * Reads a synchronisation response on the calling thread and applies it on a worker, with a
 * bounded queue between the two. The reader turns frames into operations, and the worker takes
 * them in order, stages them in the store, counts storage commands and informs the delegate.
 * Failures of reading travel through the same queue, so whatever arrived before them is applied
 * first. If applying ends early, it closes the queue and aborts the stream so that the reader
 * stops too. Once both sides are done, the outcome comes from the recorded error or from comparing
 * the counted items with the announced number.
 */
#include "VeltraOffline/Sources/Synchronization/VKDResponseProcessor.h"

#include <algorithm>

#include "Platform/Foundation/BoundedQueue.h"
#include "Platform/Foundation/Dispatch.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraOffline/Sources/Database/VKDCheckpoints.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"
#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"
#include "VeltraOffline/Sources/Database/VKDSoftFlags.h"
#include "VeltraOffline/Sources/Database/VKDSpaceReserve.h"
#include "VeltraOffline/Sources/Synchronization/VKDBatchCUDRecordsReader.h"
#include "VeltraOffline/Sources/Synchronization/VKDBufferedResponseReader.h"
#include "VeltraOffline/Sources/Synchronization/VKDCUDDataFactory.h"
#include "VeltraOffline/Sources/Synchronization/VKDProcessItem.h"
#include "VeltraOffline/Sources/Synchronization/VKDProcessResponseError.h"
#include "VeltraOffline/Sources/Synchronization/VKDSynchronizationStorageManager.h"
#include "VeltraOffline/Sources/Uploads/VKDActionQueue.h"

namespace {

constexpr const char* processorTag = "VKDResponseProcessor";

std::uint32_t itemCount(std::uint64_t numberOfItems) {
    // Checked before the cast below, which would silently cut a larger number down to 32 bits.
    if (numberOfItems > VKDResponseProcessor::maximumNumberOfItems)
        throw VKDClientStoreError::parsingError(
            "Not expected numberOfItems: " + std::to_string(numberOfItems) + ".");
    return static_cast<std::uint32_t>(numberOfItems);
}

// One unit of work handed from reading to applying: a part with its content, one chunk of a
// batchCUD part, the end of a batchCUD part, or the failure that ended reading.
struct PartOperation {
    enum class Kind { part, batchChunk, batchEnd, failure };

    Kind kind = Kind::part;
    // Shared by all chunks of one batchCUD part and its end. A failure has none, so type() must
    // not be called on it.
    std::shared_ptr<const VKDResponsePart> part;
    std::string content;
    // A batchCUD chunk, its values converted for its table.
    VKDBatchCUDChunk chunk;
    VKDCustomTableInfoPtr table;
    ErrorPtr error;

    VKDResponsePartType type() const { return responsePartType(*part); }
    // The pointer leads into the part and lives as long as the operation holds it. Null for every
    // other kind and for binary items, which lets it serve as the test for grouping.
    const VKDSynchronizationItemCommand* textItem() const {
        if (kind != Kind::part)
            return nullptr;
        const auto* item = std::get_if<VKDSynchronizationItemCommand>(part.get());
        return item && !item->isBinary() ? item : nullptr;
    }
    // What it holds in memory, roughly: its texts and a little for each record.
    std::size_t weight() const {
        // The fixed share keeps parts without content from being free, so a long row of them fills
        // the queue too. A text item with 1000 bytes of content weighs 1256.
        std::size_t bytes = 256 + content.size();
        for (const auto& operation : chunk.operations) {
            bytes += 64 + operation.sqlData.size() * sizeof(VKDCUDData);
            for (const auto& value : operation.sqlData)
                if (const auto* text = std::get_if<std::string>(&value.value))
                    bytes += text->size();
            for (const auto& key : operation.jsonPrimaryKey)
                bytes += sizeof(std::string) + key.size();
        }
        return bytes;
    }
};

}  // namespace

// The state of one response, split between a reading and an applying side. Apart from the queue,
// each side keeps to its own members, which is why they carry no lock.
class VKDResponseProcessor::Run {
  public:
    Run(std::shared_ptr<VKDProcessContext> context,
        std::weak_ptr<VKDResponseProcessorDelegate> delegate, std::function<bool()> cancelled,
        std::function<void()> abortReading)
        : context_(std::move(context)),
          delegate_(std::move(delegate)),
          cancelled_(std::move(cancelled)),
          abortReading_(std::move(abortReading)),
          readerIsFullSync_(context_->syncInfo.isFullSync),
          hasChannelId_(context_->hasChannelId),
          fullSyncUnfinished_(context_->syncInfo.isFullSync) {}

    // Reads on the calling thread and returns only after the worker has finished.
    VKDResponseProcessingResult process(VKDBufferedResponseReader& reader) {
        auto applied = std::make_shared<DispatchSemaphore>(0);
        auto worker = DispatchQueue::make("com.veltra.VeltraOffline.VKDProcessResponseOperation");
        // The worker holds a bare pointer to this object; the wait below is what keeps the object
        // alive long enough.
        worker->async([this, applied] {
            applyAll();
            applied->signal();
        });
        read(reader);
        // Tells the worker that nothing more will come. Without it the worker would go on waiting
        // for operations, and the wait below would not end.
        queue_.close();
        applied->wait();
        // Comes before any look at the error: a stopped run reports neither an error nor a wrong
        // count.
        if (isCancelled())
            return {};
        // A refusal is handed back unchanged and marked by the third value, so the caller can tell
        // it from an ordinary failure.
        if (error_ && refused_)
            return {error_, false, true};
        if (error_) {
            VKTLogError(processorTag, [&] {
                return "Processing synchronization response finished with errors: " +
                       error_->localizedDescription();
            });
            // An error that already is a client store error keeps its own code.
            if (std::dynamic_pointer_cast<const VKDClientStoreError>(error_))
                return {error_, false};
            // The store's own database or files failing (a disk that refuses a write) are no
            // fault of the response.
            if (auto converted = VKDClientStoreError::create(error_);
                converted->errorCode() == VKDClientStoreErrorCode::clientDatabaseFailure)
                return {converted, false};
            // What is left is reported as a parsing failure, with the original description as its
            // text.
            return {std::make_shared<const VKDClientStoreError>(
                        VKDClientStoreError::create(error_->localizedDescription() + " ",
                                                    VKDClientStoreErrorCode::clientParsingFailure)),
                    false};
        }
        return finalCheck();
    }

  private:
    // Asked from the reading thread and from the worker, so the function must bear calls from both
    // at once. Without one the run cannot be cancelled.
    bool isCancelled() const { return cancelled_ && cancelled_(); }

    // --- Reading, on the calling thread.

    void read(VKDBufferedResponseReader& reader) {
        try {
            for (;;) {
                // The closed queue is how the reader learns that applying has ended; without this
                // test it would read on for nobody.
                if (isCancelled() || queue_.isClosed())
                    return;
                const auto size = reader.readSize('{', false);
                // No size means that the stream ended between two parts, the regular end. Whether
                // enough items came is judged later by finalCheck().
                if (!size) {
                    VKTLogDebug(processorTag, "Reading response completed.");
                    return;
                }
                if (*size == 0)
                    throw VKDProcessResponseError(
                        "Unexpected block size: 0. Possible stream corruption.");
                const auto header = reader.readHeader(*size);
                auto part = std::make_shared<const VKDResponsePart>(
                    VKDResponsePartFactory::responsePart(header, hasChannelId_));
                if (!produceOperations(std::move(part), reader))
                    return;
            }
        } catch (...) {
            // Queued and not reported at once, so that the parts read before the failure are still
            // applied.
            produceFailure(VKDErrorFromException(std::current_exception()));
        }
    }

    // False once reading must end (applying ended, or a content read failed).
    bool produceOperations(std::shared_ptr<const VKDResponsePart> part,
                           VKDBufferedResponseReader& reader) {
        // The reader runs ahead of the worker, so syncInfo may not show the current kind of run
        // yet. This copy follows the headers instead; a delta leaves it unchanged, just as
        // applying one leaves isFullSync unchanged.
        if (const auto* full = std::get_if<VKDFullSyncCommand>(part.get()); full)
            readerIsFullSync_ = true;
        else if (std::holds_alternative<VKDResetCommand>(*part))
            readerIsFullSync_ = false;
        // Noted while reading, so that a batchCUD part further on finds the columns of a table
        // which the worker may not have created yet.
        if (const auto* table = std::get_if<VKDCreateTableCommand>(part.get()))
            context_->customTables[table->customTable.tableName] = table->customTable;
        if (const auto* item = std::get_if<VKDSynchronizationItemCommand>(part.get()))
            return produceItem(std::move(part), *item, reader);
        if (std::holds_alternative<VKDBatchCUDCommand>(*part))
            return produceBatchCUD(std::move(part), reader);
        PartOperation operation;
        operation.part = std::move(part);
        return produce(std::move(operation));
    }

    bool produceItem(std::shared_ptr<const VKDResponsePart> part,
                     const VKDSynchronizationItemCommand& command,
                     VKDBufferedResponseReader& reader) {
        // Has to precede the read, so that an item of impossible size is refused before its
        // content is taken into memory.
        VKDProcessItem::checkAnnouncedSize(command);
        auto [content, readError] = reader.readAllowingPartial(command.dataLength);
        // What arrived of an item cut short is applied first, then its failure ends the
        // response; a stream cut by a stop applies nothing: the run no longer owns the store.
        if (readError && isCancelled())
            return false;
        // If 30 of 50 announced units arrive, the 30 are queued first and the failure after them.
        // The worker stores the item as partial at 30, where a later response can continue it.
        if (content) {
            PartOperation operation;
            operation.part = std::move(part);
            operation.content = std::move(*content);
            if (!produce(std::move(operation)))
                return false;
        }
        if (readError) {
            produceFailure(std::move(readError));
            return false;
        }
        return true;
    }

    bool produceBatchCUD(std::shared_ptr<const VKDResponsePart> part,
                         VKDBufferedResponseReader& reader) {
        // The reference stays valid while `part` is held; `part` itself is moved away only after
        // the last use of `command`.
        const auto& command = std::get<VKDBatchCUDCommand>(*part);
        VKTLogDebug(processorTag, [&] {
            return std::string("Started reading CUD operations for " + command.tableName + ".");
        });
        VKDCustomTableInfoPtr table;
        if (auto created = context_->customTables.find(command.tableName);
            created != context_->customTables.end()) {
            // As the createTable part stores it, which may not have been applied yet.
            table = created->second.info();
        } else {
            // Committed before this response: the read-only connection sees it.
            table = context_->daoProvider->schemaInfo(true)->getTableInfo(command.tableName,
                                                                          readerIsFullSync_);
        }
        const auto upsertColumns =
            table->columnsInfo(static_cast<std::int32_t>(VKDCUDOperationType::upsert));
        const auto deleteColumns =
            table->columnsInfo(static_cast<std::int32_t>(VKDCUDOperationType::remove));
        // The records are read by position, so the reader needs to know how many values an upsert
        // and a delete carry.
        VKDBatchCUDRecordsReader records(reader, upsertColumns.size(), deleteColumns.size());
        for (;;) {
            auto chunk = records.readChunk();
            if (chunk.error && isCancelled())
                return false;
            // The error and the end mark are taken out first, because the chunk is moved into its
            // operation before they are looked at.
            auto error = std::move(chunk.error);
            const bool end = chunk.endOfPart;
            // Records that arrived ahead of an error are queued before the error is. Empty chunks
            // are not queued, and applyBatchChunk() relies on that when it looks at the last
            // operation.
            if (!chunk.operations.empty()) {
                // Converted here, so that applying only binds: a value its column refuses fails
                // the chunk before any of it is applied.
                try {
                    VKDPrepareCUDChunk(chunk, upsertColumns, deleteColumns);
                } catch (...) {
                    produceFailure(VKDErrorFromException(std::current_exception()));
                    return false;
                }
                // The raw records are no longer needed after conversion, and weight() does not
                // count them, so keeping them would hold memory that the queue's limit does not
                // see.
                chunk.recordData.clear();
                PartOperation operation;
                operation.kind = PartOperation::Kind::batchChunk;
                // Copied, not moved: further chunks and the end operation need the same part.
                operation.part = part;
                operation.table = table;
                operation.chunk = std::move(chunk);
                if (!produce(std::move(operation)))
                    return false;
            }
            if (error) {
                produceFailure(std::move(error));
                return false;
            }
            if (end)
                break;
        }
        VKTLogDebug(processorTag, [&] {
            return std::string("Finished reading CUD operations for " + command.tableName + ".");
        });
        // Sent even when the part had no records, since the part still counts as one processed
        // item.
        PartOperation end;
        end.kind = PartOperation::Kind::batchEnd;
        end.part = std::move(part);
        return produce(std::move(end));
    }

    bool produce(PartOperation operation) {
        // Taken in a statement of its own: within the call below, the operation might be moved
        // from before it is weighed.
        const auto weight = operation.weight();
        return queue_.push(std::move(operation), weight);
    }

    void produceFailure(ErrorPtr error) {
        PartOperation failure;
        failure.kind = PartOperation::Kind::failure;
        failure.error = std::move(error);
        // The result is ignored: a closed queue means that the run has already ended for another
        // reason.
        produce(std::move(failure));
    }

    // --- Applying, on the worker.

    void applyAll() {
        while (auto operation = queue_.pop()) {
            // After the end, whatever is still queued is taken out and dropped without being
            // applied.
            if (ended_)
                continue;
            if (isCancelled()) {
                // Ends without an error; process() asks for the cancellation itself.
                end(nullptr);
                continue;
            }
            try {
                apply(*operation);
                VKDCheckpoint("betweenParts");
            } catch (...) {
                // No exception may leave this loop: the worker would not signal, and process()
                // waits for that signal without a limit.
                end(VKDErrorFromException(std::current_exception()));
            }
        }
    }

    // Applying ends before the stream does: nothing more is read or applied.
    void end(ErrorPtr error) {
        if (error)
            VKDSpaceReserve::releaseTheStoresIfDiskIsFull();
        ended_ = true;
        error_ = std::move(error);
        queue_.close();
        // Closing the queue stops a reader only between its steps; one that is waiting for bytes
        // of the stream has to be released by this call.
        if (abortReading_)
            abortReading_();
    }

    // Locked anew for each use, since the delegate may go away during the run; its calls are then
    // left out.
    std::shared_ptr<VKDResponseProcessorDelegate> delegate() const { return delegate_.lock(); }

    void noteFirstPart() {
        // The exchange makes the announcement happen once per run. For a request with only actions
        // the test stops before it, so nothing is announced.
        if (context_->actionsOnly || std::exchange(firstResponsePartReceived_, true))
            return;
        if (auto delegate = this->delegate())
            delegate->responseIncoming();
    }

    // One line for the items of one transaction: a line per item would cost more than the item.
    void itemsCompleted(std::uint32_t count) {
        if (count == 0)
            return;
        const auto& info = context_->syncInfo;
        VKTLogDebug(processorTag, [&] {
            return "Increasing number of processed items to: " +
                   std::to_string(info.completedItemNumber) +
                   ", expected: " + std::to_string(info.expectedItemNumber) + ".";
        });
        // Called once for a whole group of items; the delegate finds the count reached so far in
        // the context.
        if (auto delegate = this->delegate())
            delegate->itemProcessed(*context_);
    }

    // Counts one storage command; the counters are 32-bit.
    void countItem() {
        auto& completed = context_->syncInfo.completedItemNumber;
        // Tested before the increment, so that the counter cannot wrap round to 0 and match a
        // wrong expectation.
        if (completed == maximumNumberOfItems)
            throw VKDClientStoreError::parsingError("Too many storage commands in the response.");
        ++completed;
    }

    void itemCompleted() {
        countItem();
        itemsCompleted(1);
    }

    void apply(PartOperation& operation) {
        switch (operation.kind) {
            case PartOperation::Kind::failure:
                // Handled ahead of the code below, which reads operation.part: a failure has no
                // part.
                return end(operation.error);
            case PartOperation::Kind::batchChunk:
                return applyBatchChunk(operation);
            case PartOperation::Kind::batchEnd:
                return applyBatchEnd(operation);
            case PartOperation::Kind::part:
                break;
        }
        // Items in text form are taken out here, so an item that reaches the check below is a
        // binary one.
        if (operation.textItem())
            return applyTextItems(std::move(operation));
        VKTLogDebug(processorTag, [&] {
            return "Executing operation " + std::string(rawValue(operation.type()));
        });
        if (const auto* item = std::get_if<VKDSynchronizationItemCommand>(operation.part.get()))
            return applyBinaryItem(*item, std::move(operation.content));
        applyPart(*operation.part);
    }

    // Forwarded actions are deleted before the queue is looked at, so that only actions still
    // waiting can stop the response. If there are some, the staged changes are rejected and the
    // flag is cleared, which makes finalCheck() end the run without an error and without comparing
    // counts.
    bool shouldProcessInitialPart() {
        auto& context = *context_;
        context.daoProvider->actionQueue(false)->deleteForwardedActions();
        if (context.actionQueue->isEmpty(*context.fileForwarding, true))
            return true;
        context.syncStorage->rejectSoftTransactions();
        context.actionQueueEmpty = false;
        return false;
    }

    void applyPart(const VKDResponsePart& part) {
        auto& context = *context_;
        auto& info = context.syncInfo;
        auto delegate = this->delegate();
        switch (responsePartType(part)) {
            case VKDResponsePartType::fullSyncCommand:
            case VKDResponsePartType::deltaSyncCommand: {
                const auto* full = std::get_if<VKDFullSyncCommand>(&part);
                // The number is checked before the first change, so a refused count leaves the
                // store and the context as they were.
                const auto expected = itemCount(
                    full ? full->numberOfItems : std::get<VKDDeltaSyncCommand>(part).numberOfItems);
                // For example, a full synchronisation that was begun, reset and then followed by a
                // delta is refused here: the reset clears info.isFullSync but not
                // fullSyncUnfinished_.
                if (!full && (fullSyncUnfinished_ || !context.daoProvider->synchronizationInfo()
                                                          ->holdsCommittedFullSynchronization())) {
                    // The run's full synchronisation, reset or not, never became the store's,
                    // or the store never committed one: a delta would apply to a state the
                    // store does not hold (a server that lost the run, or plans from a stamp
                    // it sent). Refused before anything changes.
                    noteFirstPart();
                    refused_ = true;
                    return end(
                        std::make_shared<const VKDClientStoreError>(VKDClientStoreError::create(
                            "The server answered with a delta, but the client store holds no "
                            "finished full synchronization",
                            VKDClientStoreErrorCode::serverFailure)));
                }
                if (!shouldProcessInitialPart()) {
                    noteFirstPart();
                    // Not a failure, hence no error; the flag set by shouldProcessInitialPart()
                    // tells finalCheck() what happened.
                    return end(nullptr);
                }
                if (full) {
                    fullSyncUnfinished_ = true;
                    info.isFullSync = true;
                    info.smartStamp = full->timestamp;
                } else {
                    // isFullSync needs no change: this class sets it only together with
                    // fullSyncUnfinished_, and with that set the delta was refused above.
                    info.smartStamp = 0;
                }
                info.expectedItemNumber = expected;
                // The start of the response and its tables commit together.
                context.syncStorage->inTransaction([&] {
                    VKDCheckpoint("startParams");
                    context.daoProvider->synchronizationInfo()->setStartParams(
                        expected, info.isFullSync, info.smartStamp);
                    if (full) {
                        // Tables left by an earlier, unfinished full synchronisation are dropped,
                        // so the new one starts with empty ones.
                        auto temporary = context.daoProvider->temporaryTables();
                        temporary->dropTemporaryTables();
                        temporary->createTemporaryTables();
                    }
                });
                noteFirstPart();
                // Follows the commit; if the transaction throws, the count in memory keeps its old
                // value.
                info.completedItemNumber = 0;
                if (delegate)
                    delegate->replicationStarted();
                return;
            }
            case VKDResponsePartType::scheduleCommand: {
                const auto delay = std::get<VKDScheduleCommand>(part).expectedDelay;
                // Tested first, so that an excessive delay is refused before actions or staged
                // changes are dropped.
                if (delay > maximumScheduleDelay)
                    throw VKDClientStoreError::parsingError(
                        "Invalid or missing ScheduleCommand \"expectedDelay\" param");
                context.daoProvider->actionQueue(false)->deleteForwardedActions();
                context.syncStorage->rejectSoftTransactions();
                noteFirstPart();
                if (delegate) {
                    // The delegate hears that the chunk was accepted before it is asked to plan
                    // the next run.
                    delegate->succeedChunkSending(context);
                    try {
                        delegate->scheduleAfter(delay);
                    } catch (...) {
                        // Whatever the delegate throws is reported as an internal error with its
                        // description, since the response is not at fault.
                        throw VKDClientStoreError::create("Scheduling synchronization failed: " +
                                                              VKDDescribe(std::current_exception()),
                                                          VKDClientStoreErrorCode::internalError);
                    }
                }
                // Set only after planning succeeded. finalCheck() then skips the comparison of
                // counts, as such a response announces no items.
                context.synchronizationScheduled = true;
                return;
            }
            case VKDResponsePartType::resetCommand:
                // A reset gives back the locked actions and discards what the run has staged,
                // before the counters are cleared.
                context.daoProvider->actionQueue(false)->unlockActions();
                context.syncStorage->resetSoftTransactions();
                noteFirstPart();
                // The run starts over: the command that follows says what it is.
                info.completedItemNumber = 0;
                info.expectedItemNumber = 0;
                info.isFullSync = false;
                return;
            case VKDResponsePartType::handleServerFailureCommand:
                // Announced before the throw, so the delegate still learns that the server
                // answered.
                noteFirstPart();
                throw VKDClientStoreError::create(
                    std::get<VKDHandleServerFailureCommand>(part).errorMessage,
                    VKDClientStoreErrorCode::serverFailure);
            case VKDResponsePartType::synchronizationItem:
            case VKDResponsePartType::batchCUD:
                // With their content: apply() hands them on.
                return;
            case VKDResponsePartType::createTable: {
                const auto& table = std::get<VKDCreateTableCommand>(part).customTable;
                context.daoProvider->temporaryTables()->createTemporaryTable(
                    table.tableName, table.columnsJSONRepresentation(),
                    table.indicesJSONRepresentation());
                break;
            }
            case VKDResponsePartType::searchConfiguration: {
                const auto& configuration =
                    std::get<VKDSearchConfigurationCommand>(part).searchConfiguration;
                // The staged configuration and the raised item number commit together; apart, a
                // process ending between them would leave the stored count wrong.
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
        // Reached only from the cases that break, which are storage commands; the steering
        // commands have returned or thrown, so they are not counted.
        noteFirstPart();
        itemCompleted();
    }

    // The text item and the text items queued right behind it, staged in one transaction.
    void applyTextItems(PartOperation first) {
        std::vector<PartOperation> group;
        std::size_t bytes = first.content.size();
        group.push_back(std::move(first));
        // The limits are tested before the next item is taken, so the last one may carry the group
        // past the byte limit. Only items already queued are taken: a slow stream does not hold
        // back those at hand.
        while (group.size() < itemsPerTransaction && bytes < bytesPerTransaction) {
            auto next = queue_.tryPopIf(
                [](const PartOperation& operation) { return operation.textItem(); });
            if (!next)
                break;
            bytes += next->content.size();
            group.push_back(std::move(*next));
        }
        VKTLogDebug(processorTag, [&] {
            return "Executing operation synchronizationItem (" + std::to_string(group.size()) +
                   (group.size() == 1 ? " item)" : " items)");
        });
        auto& info = context_->syncInfo;
        std::vector<VKDTransactionItem> batch;
        batch.reserve(group.size());
        std::uint32_t completed = 0;
        for (auto& operation : group) {
            // The command is read through the part, which the group keeps alive, so moving the
            // content away does not disturb it. If process() throws for one item, none of the
            // group is staged.
            const bool partial = VKDProcessItem(*operation.textItem(), *context_,
                                                std::move(operation.content), &batch)
                                     .process();
            if (!partial) {
                countItem();
                ++completed;
            }
        }
        // Each item carries the count before it, and the call gets the count after all of them.
        // Starting at 10, three complete items carry 10, 11 and 12, and the transaction gets 13.
        if (!batch.empty())
            context_->syncStorage->softTransaction(batch, info.isFullSync,
                                                   info.completedItemNumber);
        else if (completed != 0)
            // Items that brought nothing new still count: the stored progress follows them.
            persistProgress();
        noteFirstPart();
        itemsCompleted(completed);
    }

    void applyBinaryItem(const VKDSynchronizationItemCommand& command, std::string content) {
        // No batch is passed, so the item stages its own rows: the file's name must be in the
        // store before the file is written.
        const bool partial = VKDProcessBinaryItem(command, *context_, std::move(content)).process();
        noteFirstPart();
        // An item cut short is not counted; the part that completes it is.
        if (!partial)
            itemCompleted();
    }

    void applyBatchChunk(PartOperation& operation) {
        const auto& command = std::get<VKDBatchCUDCommand>(*operation.part);
        auto& chunk = operation.chunk;
        // Only upserts are searched for; the remaining operations of the chunk are deletes.
        const auto upserts = static_cast<std::uint64_t>(
            std::count_if(chunk.operations.begin(), chunk.operations.end(), [](const auto& cud) {
                return cud.type == static_cast<std::int32_t>(VKDCUDOperationType::upsert);
            }));
        // The map of table states belongs to the context, so what is noted for one chunk is there
        // for the next.
        context_->syncStorage->softTableTransaction(
            *operation.table, chunk.operations, context_->tablesTemporaryState, &command.metadata);
        auto& statistic = statistics_[command.tableName];
        statistic.received += chunk.operations.size();
        statistic.upserts += upserts;
        statistic.deletes += chunk.operations.size() - upserts;
        VKTLogDebug(processorTag, [&] {
            return "Processed " + std::to_string(statistic.received) + " CUD operations for " +
                   command.tableName + " table.";
        });
        // Looking at the last operation needs a chunk that is not empty, which produceBatchCUD()
        // ensures by queuing no others.
        if (chunk.operations.back().isLastOperation) {
            context_->syncInfo.currentCUDKey.reset();
            batchCounted_ = true;
        }
    }

    // The stored progress after the items counted so far, none of them in progress.
    void persistProgress() {
        // Both writes share a transaction, so no stored state pairs the new count with an old
        // position.
        context_->syncStorage->inTransaction([&] {
            auto info = context_->daoProvider->synchronizationInfo();
            info->setCurrentCUDKey(std::nullopt);
            info->updateCurrentValues(context_->syncInfo.completedItemNumber, 0, std::nullopt,
                                      std::nullopt);
        });
    }

    void applyBatchEnd(const PartOperation& operation) {
        const auto& command = std::get<VKDBatchCUDCommand>(*operation.part);
        VKTLogDebug(processorTag,
                    [&] { return "Executing operation batchCUD for table " + command.tableName; });
        // Copied before the entry is erased. A part without chunks gets a fresh entry here and is
        // logged with zeros.
        const auto statistic = statistics_[command.tableName];
        statistics_.erase(command.tableName);
        VKTLogDebug(processorTag, [&] {
            return "Processed " + command.tableName + ". Applied " +
                   std::to_string(statistic.received) +
                   " CUD operations: " + std::to_string(statistic.upserts) + " upserts, " +
                   std::to_string(statistic.deletes) + " deletes.";
        });
        // The marked last chunk staged the part's metadata with the progress that counts the
        // part. A part without one (no records, or a continuation that had only the end of its
        // records left) does both now, together: a process ending between them would leave the
        // part counted without its metadata.
        const bool counted = std::exchange(batchCounted_, false);
        // Counted before the transaction, so that the number stored there includes this part.
        countItem();
        if (!counted)
            context_->syncStorage->inTransaction([&] {
                context_->daoProvider->customTables(false)->stageMetadata(command.metadata);
                auto info = context_->daoProvider->synchronizationInfo();
                info->setCurrentCUDKey(std::nullopt);
                info->updateCurrentValues(context_->syncInfo.completedItemNumber, 0, std::nullopt,
                                          std::nullopt);
            });
        noteFirstPart();
        itemsCompleted(1);
    }

    VKDResponseProcessingResult finalCheck() const {
        const auto& context = *context_;
        // Both cases end a response early on purpose, so a count that falls short is no error in
        // them.
        if (!context.actionQueueEmpty || context.synchronizationScheduled)
            return {nullptr, true};
        const auto expected = context.syncInfo.expectedItemNumber;
        const auto completed = context.syncInfo.completedItemNumber;
        VKTLogDebug(processorTag, [&] {
            return "Finished processing " + std::to_string(completed) +
                   " items, expected: " + std::to_string(expected) + ".";
        });
        if (completed == expected)
            return {};
        // With 10 announced, 7 completed is taken for a response that broke off, a network
        // failure; 11 means that the server sent more than it announced, a server failure. An item
        // left partial is not counted and so ends up in the first case.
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

    // Numbers per table for the log lines only; no decision rests on them.
    struct Statistic {
        std::uint64_t received = 0;
        std::uint64_t upserts = 0;
        std::uint64_t deletes = 0;
    };

    std::shared_ptr<VKDProcessContext> context_;
    std::weak_ptr<VKDResponseProcessorDelegate> delegate_;
    std::function<bool()> cancelled_;
    std::function<void()> abortReading_;
    // Limits by weight how far reading may run ahead of applying, which bounds the memory that
    // waiting parts take up.
    BoundedQueue<PartOperation> queue_{readAheadBytes};
    // The reading side's own.
    bool readerIsFullSync_;
    bool hasChannelId_;
    // The applying side's own; error_ is read once both sides ended.
    bool ended_ = false;
    ErrorPtr error_;
    bool firstResponsePartReceived_ = false;
    std::map<std::string, Statistic> statistics_;
    // The running batchCUD part's marked chunk advanced the stored progress.
    bool batchCounted_ = false;
    // The run began a full synchronisation that is not committed yet; a reset leaves it so.
    bool fullSyncUnfinished_;
    // error_ refuses the response.
    bool refused_ = false;
};

VKDResponseProcessor::VKDResponseProcessor(std::shared_ptr<VKDProcessContext> context,
                                           std::weak_ptr<VKDResponseProcessorDelegate> delegate)
    : context_(std::move(context)), delegate_(std::move(delegate)) {}

VKDResponseProcessor::~VKDResponseProcessor() = default;

// Blocks until reading and applying have both ended.
VKDResponseProcessingResult VKDResponseProcessor::process(VKDBufferedResponseReader& reader,
                                                          std::function<bool()> cancelled,
                                                          std::function<void()> abortReading) {
    // A fresh Run for each call keeps errors, marks and statistics of one response out of the
    // next; only the context carries state on.
    Run run(context_, delegate_, std::move(cancelled), std::move(abortReading));
    return run.process(reader);
}
