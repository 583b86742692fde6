#pragma once
// The decoded text of a synchronisation response and the read position in it. The text is kept
// as UTF-8 while every count is in UTF-16 code units, the unit of the protocol's sizes: a
// character outside the Basic Multilingual Plane counts two, every other one.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "VeltraOffline/Sources/ClientStore/VKDGzip.h"
#include "VeltraOffline/Sources/Synchronization/VKDStreamReader.h"

class VKDStreamBuffer {
  public:
    explicit VKDStreamBuffer(std::shared_ptr<InputStream> stream);

    bool isEmpty() const { return index_ == buffer_.size(); }
    std::string_view unread() const { return std::string_view(buffer_).substr(index_); }
    // The byte offset in unread() of the first `character`, or nothing.
    std::optional<std::size_t> firstIndex(char character) const;
    // At most `units` code units of unread text; the position does not move.
    std::string prefix(std::size_t units) const;
    // The unread text up to byte offset `end` as an unsigned decimal (digits only); on success
    // the position moves past it (and past the separator when `includeSeparator`).
    std::optional<std::uint64_t> tryToReadSize(std::size_t end, bool includeSeparator);
    // The unread code units, counting no further than `limit`.
    std::uint64_t unreadUnits(std::uint64_t limit);
    // The next `units` code units (fewer at the end of the buffer). An end inside a surrogate
    // pair throws code 5 "Invalid or not supported data encoding." and nothing moves.
    std::string read(std::uint64_t units);
    // Appends the next chunk; false at the end of the stream.
    bool tryToPopulateBuffer(std::optional<std::uint64_t> sizeHint);

    const VKDStreamReader& streamReader() const { return streamReader_; }

  private:
    void trim();

    VKDUTF8StringConverter utf8Decoder_;
    VKDStreamReader streamReader_;
    std::size_t index_ = 0;
    std::string buffer_;
    // How far unreadUnits() has counted: the byte offset and the units from index_ to it.
    std::size_t scanOffset_ = 0;
    std::uint64_t scanUnits_ = 0;
};
