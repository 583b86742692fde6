/*
 * Turns one received item and its content into a staged row and, for a binary item, into bytes of
 * a store file. process() takes the resume state from the context's syncInfo, checks the command
 * against it, joins or appends the content and hands the outcome to store(), which stages the row
 * and moves the resume state on. A continued item must therefore run against the syncInfo that its
 * earlier part left behind. A binary item's row is staged before its file is written and again
 * afterwards, so an offset is recorded only once its bytes are written.
 */
#include "VeltraOffline/Sources/Synchronization/VKDProcessItem.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Platform/Foundation/UTF8.h"
#include "VeltraOffline/Sources/Database/VKDCheckpoints.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreFileSystem.h"
#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"
#include "VeltraOffline/Sources/Database/VKDRandomDataGenerator.h"
#include "VeltraOffline/Sources/Database/VKDSoftFlags.h"
#include "VeltraOffline/Sources/Synchronization/VKDProcessContext.h"
#include "VeltraOffline/Sources/Synchronization/VKDSynchronizationStorageManager.h"

namespace {

// The one message a caller gets for an operation that is not "add", "remove" or "move".
VKDTransactionItemAction actionOf(const std::string& operation) {
    try {
        // The error of the lookup is replaced, so that the caller sees a parsing error that names
        // the operation the server sent.
        return VKDTransactionItemActionFromOperation(operation);
    } catch (const VKDClientStoreError&) {
        throw VKDClientStoreError::parsingError("Incorrect sync operation: " + operation);
    }
}

// Cuts a file back to the point that the store recorded: bytes written after the last commit
// (a kill between write and commit) must not be kept twice.
void truncateTo(VKDClientStoreFileSystem& fileSystem, const std::string& name,
                std::uint64_t bytes) {
    std::error_code error;
    const auto size = std::filesystem::file_size(fileSystem.fileURL(name), error);
    // Killed before the first bytes were written.
    if (error && bytes == 0)
        return;
    if (error)
        throw VKDClientStoreError::create("Cannot read the length of " + name,
                                          VKDClientStoreErrorCode::internalError);
    // Cutting cannot repair a file shorter than the recorded offset: bytes the store counted are
    // gone, and writing on would leave a gap.
    if (size < bytes)
        throw VKDClientStoreError::parsingError("Item seek value is bigger than saved item length");
    if (size > bytes)
        fileSystem.truncateFile(name, bytes);
}

// The byte length of the first `units` UTF-16 code units of a text file.
std::uint64_t textFileOffset(const std::filesystem::path& path, std::uint64_t units) {
    // Returns before the file is opened, since an item registered without bytes may have no file
    // yet.
    if (units == 0)
        return 0;
    std::ifstream file(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    if (utf16Length(text) < units)
        throw VKDClientStoreError::parsingError("Item seek value is bigger than saved item length");
    return utf8OffsetOfUTF16Index(text, units);
}

}  // namespace

VKDProcessItem::VKDProcessItem(const VKDSynchronizationItemCommand& command,
                               VKDProcessContext& context, std::string content,
                               std::vector<VKDTransactionItem>* batch)
    : command_(command), context_(context), content_(std::move(content)), batch_(batch) {}

void VKDProcessItem::checkAnnouncedSize(const VKDSynchronizationItemCommand& command) {
    const auto limit = command.isBinary() ? VKDProcessBinaryItem::partSizeLimit : itemSizeLimit;
    // The order of the tests keeps the subtraction from wrapping: a text length over the limit has
    // already decided the result. The text limit is 15,728,640 units, so with a dataLength of
    // 728,640 a seek of 15,000,000 passes and 15,000,001 does not. A binary item is limited per
    // part only, so its seek is not looked at.
    const bool tooLong = command.dataLength > limit ||
                         (!command.isBinary() && command.seek > itemSizeLimit - command.dataLength);
    if (tooLong)
        throw VKDClientStoreError::parsingError(
            "Item sent by server: (type: " + command.type + ", handle:" + command.handle +
            ")\nexceeds item size limit: " + std::to_string(limit));
}

// A non-zero seek is not enough: syncInfo must also name an item in progress. store() sets that
// pair for a partial item and clears it for a complete one.
bool VKDProcessItem::isResuming() const {
    return command_.seek != 0 && context_.syncInfo.currentType && context_.syncInfo.currentHandle;
}

void VKDProcessItem::validateResumedItem() const {
    const auto& info = context_.syncInfo;
    if (command_.handle != info.currentHandle || command_.type != info.currentType)
        throw VKDClientStoreError::parsingError(
            "Item sent by server: (type: " + command_.type + ", handle:" + command_.handle +
            ")\ndoes not match with last synchronized item:\n(type: " +
            info.currentType.value_or("") + ",\nhandle:" + info.currentHandle.value_or("") + ")");
}

// Dereferences both optionals, so call it only after isResuming(), or a match of handle and type,
// has shown that they are set.
VKDSynchronizationItem VKDProcessItem::savedItem() const {
    return context_.daoProvider->offlineStorage(false)->getSoftRecord(
        *context_.syncInfo.currentType, *context_.syncInfo.currentHandle,
        context_.syncInfo.isFullSync);
}

// Measures the joined text as it really is, whereas checkAnnouncedSize() judges only the numbers
// in the header.
void VKDProcessItem::checkSizeLimit(std::uint64_t length) const {
    if (length > itemSizeLimit)
        throw VKDClientStoreError::parsingError(
            "Item sent by server: (type: " + command_.type + ", handle:" + command_.handle +
            ")\nexceeds item size limit: " + std::to_string(itemSizeLimit));
}

void VKDProcessItem::store(bool partial, bool isUpdate, std::int64_t readBytes,
                           std::optional<std::string> content,
                           std::optional<std::string> referencedFileName) {
    // The number given here does not count this item yet: the processor raises it after process()
    // returns false.
    VKDTransactionItem item{
        actionOf(command_.operation),
        VKDSynchronizationItem{command_.type, command_.handle, command_.newHandle, command_.siip,
                               std::move(content), std::move(referencedFileName)},
        context_.syncInfo.completedItemNumber,
        readBytes,
        partial,
        isUpdate};
    if (batch_)
        batch_->push_back(std::move(item));
    else
        context_.syncStorage->softTransaction({item}, context_.syncInfo.isFullSync);
    // The state in memory moves on even when the row only waits in the batch, so the next item of
    // the same batch already sees it.
    auto& info = context_.syncInfo;
    if (partial) {
        info.currentReadBytes = static_cast<std::uint64_t>(readBytes);
        info.currentHandle = command_.handle;
        info.currentType = command_.type;
    } else {
        // All three are cleared together; a handle and type left behind would make a later item
        // look like a continuation of this one.
        info.currentReadBytes = 0;
        info.currentHandle.reset();
        info.currentType.reset();
    }
}

bool VKDProcessItem::process() {
    std::string text;
    const bool resuming = isResuming();
    std::uint64_t expected = command_.dataLength;
    if (resuming) {
        validateResumedItem();
        const auto saved = savedItem();
        if (!saved.content)
            throw VKDClientStoreError::create("Tried to read content for item with no content.",
                                              VKDClientStoreErrorCode::clientDatabaseFailure);
        if (utf16Length(*saved.content) < command_.seek)
            throw VKDClientStoreError::parsingError(
                "Item seek value is bigger than saved item length");
        // Anything saved beyond seek is dropped and sent again. With 100 units saved, seek 80 and
        // dataLength 50, the first 80 stay and 130 are expected; if only 30 arrive, the item is
        // stored as partial at 110.
        text = saved.content->substr(0, utf8OffsetOfUTF16Index(*saved.content, command_.seek));
        expected += command_.seek;
    }
    // The stream's decoder checked the content, the store holds only what it checked.
    const auto prefixLength = utf16LengthOfValidUTF8(text);
    const auto length = prefixLength + utf16LengthOfValidUTF8(content_);
    if (text.empty())
        text = std::move(content_);
    else
        text += content_;
    checkSizeLimit(length);
    // True when content was announced but none came. With seek 80, dataLength 50 and nothing
    // received, length is 80 and expected 130, so the saved row and the resume position stay
    // untouched. An item announced with dataLength 0 is not caught, because expected equals seek:
    // it is stored as complete. A removal always goes on to store().
    const bool nothingNew = command_.operation != "remove" &&
                            (length <= command_.seek || text.empty()) &&
                            expected != command_.seek && prefixLength == command_.seek;
    if (nothingNew)
        return false;
    const bool partial = length < expected;
    store(partial, resuming, static_cast<std::int64_t>(length), std::move(text), std::nullopt);
    return partial;
}

bool VKDProcessBinaryItem::process() {
    const auto action = actionOf(command_.operation);
    if (action == VKDTransactionItemAction::move) {
        // A move carries no content: only the handles change, and no file is touched.
        store(false, true, 0, std::nullopt, std::nullopt);
        return false;
    }
    if (action != VKDTransactionItemAction::add)
        throw VKDClientStoreError::parsingError("Incorrect sync operation: " + command_.operation);
    auto& fileSystem = *context_.fileSystem;
    const bool base64 = command_.isBase64();
    std::string fileName;
    std::uint64_t offset = 0;
    // An item registered with no bytes saved yet (the process ended before its first write was
    // committed) comes again from the start: its row and file are taken up again, not added twice.
    const auto& info = context_.syncInfo;
    // The state that the first store() call below leaves: handle and type set, zero bytes read.
    // isResuming() misses it because seek is 0.
    const bool registered = command_.seek == 0 && info.currentHandle == command_.handle &&
                            info.currentType == command_.type;
    if (isResuming() || registered) {
        validateResumedItem();
        const auto saved = savedItem();
        if (!saved.referencedFileName)
            throw VKDClientStoreError::create(
                "Tried to resume binary item with no referenced file name: " + command_.handle,
                VKDClientStoreErrorCode::internalError);
        fileName = *saved.referencedFileName;
        // The recorded offset, not the file's length: a write may have outlived its commit.
        offset = context_.syncInfo.currentReadBytes;
        // The two must be equal, not merely close: a lower seek would repeat bytes and a higher
        // one would leave a hole.
        if (command_.seek != offset)
            throw VKDClientStoreError::parsingError(
                "Item seek value " + std::to_string(command_.seek) +
                " does not match the saved length " + std::to_string(offset) + ": " +
                command_.handle);
        const auto path = fileSystem.fileURL(fileName);
        // The offset counts transmitted units, not file bytes. Four Base64 characters decode to
        // three bytes, so offset 400 means 300 bytes; for text the file itself is measured, since
        // one unit can take several bytes.
        truncateTo(fileSystem, fileName, base64 ? offset / 4 * 3 : textFileOffset(path, offset));
    } else {
        // The name holds nothing from the server but the extension, which the part factory limits
        // to letters and digits.
        fileName = VKDRandomDataGenerator::randomString(32) +
                   (command_.fileExtension ? "." + *command_.fileExtension : "");
        // Registers the row with zero bytes before the file is written, so that a run ending in
        // between still finds the file name and takes it up again.
        store(true, false, 0, std::nullopt, fileName);
    }
    auto units = utf16Length(content_);
    // Base64 content cut short keeps whole groups only, so that the next part continues on a
    // group boundary.
    if (base64 && units < command_.dataLength && units % 4 != 0) {
        // With 1000 units announced and 403 received, 400 are kept and the next part starts at
        // seek 400. The resize counts bytes, which works because Base64 text has one byte per
        // unit.
        units -= units % 4;
        content_.resize(units);
    }
    if (base64)
        fileSystem.writeEncodedData(content_, offset, fileName);
    else
        fileSystem.writeData(content_,
                             offset == 0 ? 0 : textFileOffset(fileSystem.fileURL(fileName), offset),
                             fileName);
    // A process ending here leaves a file longer than its recorded offset, which truncateTo() cuts
    // back on the next attempt.
    VKDCheckpoint("binaryWrite");
    const bool partial = units < command_.dataLength;
    // An update in either case: the row was found above or has just been registered.
    store(partial, true, static_cast<std::int64_t>(offset + units), std::nullopt, fileName);
    return partial;
}
