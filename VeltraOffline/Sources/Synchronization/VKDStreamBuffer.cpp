/*
 * Buffers decoded stream text and hands it out by lengths counted in UTF-16 units, although the
 * buffer itself holds UTF-8 bytes. Populating drops the consumed bytes and appends the next
 * decoded chunk; the reading methods then advance index_ over it. A second cursor, scanOffset_
 * with scanUnits_, remembers how far the unread text has been measured, so whatever moves index_
 * must also bring that cursor along.
 */
#include "VeltraOffline/Sources/Synchronization/VKDStreamBuffer.h"

#include "Platform/Foundation/NumberText.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"

namespace {

// The buffer holds only whole, well-formed characters (the decoder keeps a split one back), so
// the lead byte tells a character's width in bytes and in UTF-16 units.
struct Width {
    std::size_t bytes;
    std::uint64_t units;
};

Width widthOf(unsigned char lead) {
    if (lead < 0x80)
        return {1, 1};
    if (lead < 0xE0)
        return {2, 1};
    if (lead < 0xF0)
        return {3, 1};
    return {4, 2};
}

}  // namespace

VKDStreamBuffer::VKDStreamBuffer(std::shared_ptr<InputStream> stream)
    : streamReader_(std::move(stream)) {}

std::optional<std::size_t> VKDStreamBuffer::firstIndex(char character) const {
    const auto found = unread().find(character);
    return found == std::string_view::npos ? std::nullopt : std::optional<std::size_t>(found);
}

std::string VKDStreamBuffer::prefix(std::size_t units) const {
    const auto text = unread();
    std::size_t offset = 0;
    std::uint64_t counted = 0;
    while (offset < text.size()) {
        const auto width = widthOf(static_cast<unsigned char>(text[offset]));
        // A four-byte character counts as two units and is never halved: with 3 units, two ASCII
        // letters followed by an emoji give just the letters.
        if (counted + width.units > units)
            break;
        counted += width.units;
        offset += width.bytes;
    }
    return std::string(text.substr(0, offset));
}

// `end` is a byte offset from the first unread byte. Nothing is consumed on failure; on success
// "12" with its separator advances index_ by 3.
std::optional<std::uint64_t> VKDStreamBuffer::tryToReadSize(std::size_t end,
                                                            bool includeSeparator) {
    const auto text = unread().substr(0, end);
    if (text.empty())
        return std::nullopt;
    const auto value = parseDecimal<std::uint64_t>(text);
    if (!value)
        return std::nullopt;
    index_ += end + (includeSeparator ? 1 : 0);
    scanOffset_ = index_;
    scanUnits_ = 0;
    return value;
}

// Resumes where the last call stopped, so waiting for a long text doesn't rescan it after each
// chunk. The result can exceed `limit` by one when the last character takes two units.
std::uint64_t VKDStreamBuffer::unreadUnits(std::uint64_t limit) {
    while (scanUnits_ < limit && scanOffset_ < buffer_.size()) {
        const auto width = widthOf(static_cast<unsigned char>(buffer_[scanOffset_]));
        scanOffset_ += width.bytes;
        scanUnits_ += width.units;
    }
    return scanUnits_;
}

// Returns less than asked if the buffer runs out. The throw, for a length ending inside a
// surrogate pair, comes before index_ moves.
std::string VKDStreamBuffer::read(std::uint64_t units) {
    std::size_t end = index_;
    std::uint64_t counted = 0;
    while (counted < units && end < buffer_.size()) {
        const auto width = widthOf(static_cast<unsigned char>(buffer_[end]));
        if (counted + width.units > units)
            throw VKDClientStoreError::create("Invalid or not supported data encoding.",
                                              VKDClientStoreErrorCode::clientParsingFailure);
        counted += width.units;
        end += width.bytes;
    }
    std::string text = buffer_.substr(index_, end - index_);
    index_ = end;
    scanOffset_ = index_;
    scanUnits_ = 0;
    return text;
}

bool VKDStreamBuffer::tryToPopulateBuffer(std::optional<std::uint64_t> sizeHint) {
    auto chunk = streamReader_.read(sizeHint);
    if (!chunk) {
        // A character cut off by the end of the stream is not UTF-8 either.
        if (!utf8Decoder_.buffer().empty())
            throw Error(VKDUTF8StringConverter::errorDomain, 0,
                        {{NSLocalizedDescriptionKey,
                          std::string("Failed parse data to string. Data is not in utf8.")}});
        return false;
    }
    trim();
    buffer_ += utf8Decoder_.decode(*chunk);
    // True means a chunk arrived, not that the buffer grew: the decoder may be holding back a
    // split character.
    return true;
}

void VKDStreamBuffer::trim() {
    buffer_.erase(0, index_);
    // scanUnits_ stays valid because it counts from index_, and both offsets shift equally: 10 and
    // 14 become 0 and 4.
    scanOffset_ -= index_;
    index_ = 0;
}
