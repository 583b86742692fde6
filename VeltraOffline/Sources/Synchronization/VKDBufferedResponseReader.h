#pragma once
// The framing of a synchronisation response: part sizes before "{", part headers of an exact
// length, counted values and "length:" prefixes, all counted in UTF-16 code units.

#include <boost/json/object.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Platform/Foundation/Error.h"
#include "VeltraOffline/Sources/Synchronization/VKDStreamBuffer.h"

class VKDBufferedResponseReader {
  public:
    // A header longer than this is refused before it is read (code 5).
    static constexpr std::uint64_t maximumHeaderSize = 1024 * 1024;
    // A size or length has at most this many digits.
    static constexpr std::size_t maximumSizeDigits = 20;

    explicit VKDBufferedResponseReader(std::shared_ptr<InputStream> stream);

    // The decimal before `separator`; nothing when the stream ended cleanly with nothing unread.
    // Throws VKDProcessResponseError for anything else.
    std::optional<std::uint64_t> readSize(char separator, bool includeSeparator);
    // The header object of `size` units; code 3 "Failed to parse response part header: ..."
    // for text that is not a JSON object.
    boost::json::object readHeader(std::uint64_t size);
    // Exactly `size` units; code 2 "Unexpected connection close." when the stream ends first.
    std::string read(std::uint64_t size);
    // The text, or what was received with the error that cut it short.
    std::pair<std::optional<std::string>, ErrorPtr> readAllowingPartial(std::uint64_t size);

    const VKDStreamBuffer& streamBuffer() const { return streamBuffer_; }

  private:
    std::string readCounted(std::uint64_t size);
    [[noreturn]] void throwSizeError(const char* situation, char separator, const char* ending);

    VKDStreamBuffer streamBuffer_;
};
