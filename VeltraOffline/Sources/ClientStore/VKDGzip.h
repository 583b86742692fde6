#pragma once
// The gzip member of a synchronisation request's body (zlib's deflate with a gzip wrapper, default
// level), and the UTF-8 decoding of a streamed response that keeps a character split between two
// chunks whole.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Nothing, after an error log line, for an empty input and for every zlib failure.
std::optional<std::vector<std::uint8_t>> VKDGzipped(std::span<const std::uint8_t> input);

class VKDUTF8StringConverter {
  public:
    static constexpr const char* errorDomain = "com.veltra.VKDUTF8StringConverter";

    // The text of the chunk and of the bytes kept from earlier chunks, up to the last complete
    // character; an incomplete character at the end waits for the next chunk. Bytes that are not
    // UTF-8 throw (code 0, "Failed parse data to string. Data is not in utf8.") and stay kept.
    std::string decode(std::span<const std::uint8_t> chunk);

    const std::vector<std::uint8_t>& buffer() const { return buffer_; }

  private:
    std::vector<std::uint8_t> buffer_;
};
