#include "VeltraOffline/Sources/ClientStore/VKDGzip.h"

#include <zlib.h>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/UTF8.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

namespace {

constexpr const char* gzipLogTag = "VKDClientStoreCompressionGZIP";
// A 32 KiB window with a gzip header and trailer.
constexpr int gzipWindowBits = 31;
constexpr int memoryLevel = 9;

}  // namespace

std::optional<std::vector<std::uint8_t>> VKDGzipped(std::span<const std::uint8_t> input) {
    if (input.empty()) {
        VKTLogError(gzipLogTag, "Cannot compress, input is empty");
        return std::nullopt;
    }
    z_stream stream{};
    int result = deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzipWindowBits,
                              memoryLevel, Z_DEFAULT_STRATEGY);
    if (result != Z_OK) {
        VKTLogError(gzipLogTag, [&] {
            return "Cannot compress, deflateInit2_ returned " + std::to_string(result);
        });
        return std::nullopt;
    }
    // The bound holds the whole member, so one call finishes it; the bytes are those of a
    // growing buffer.
    std::vector<std::uint8_t> output(deflateBound(&stream, input.size()));
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = output.data();
    stream.avail_out = static_cast<uInt>(output.size());
    while ((result = deflate(&stream, Z_FINISH)) == Z_OK) {
        const auto produced = stream.total_out;
        output.resize(output.size() * 2);
        stream.next_out = output.data() + produced;
        stream.avail_out = static_cast<uInt>(output.size() - produced);
    }
    if (result != Z_STREAM_END) {
        VKTLogError(gzipLogTag,
                    [&] { return "Cannot compress, deflate returned " + std::to_string(result); });
        deflateEnd(&stream);
        return std::nullopt;
    }
    output.resize(stream.total_out);
    result = deflateEnd(&stream);
    if (result != Z_OK) {
        VKTLogError(gzipLogTag, [&] {
            return "Cannot compress, deflateEnd returned " + std::to_string(result);
        });
        return std::nullopt;
    }
    return output;
}

std::string VKDUTF8StringConverter::decode(std::span<const std::uint8_t> chunk) {
    buffer_.insert(buffer_.end(), chunk.begin(), chunk.end());
    // Only the start of a sequence that UTF-8 can still complete waits: a lead byte of the old
    // five- and six-byte forms (F8 to FD) starts none, and fails now.
    const std::string_view bytes(reinterpret_cast<const char*>(buffer_.data()), buffer_.size());
    const std::size_t end = bytes.size() - incompleteUTF8SuffixLength(bytes);
    std::string text(bytes.substr(0, end));
    if (!isValidUTF8(text))
        throw Error(errorDomain, 0,
                    {{NSLocalizedDescriptionKey,
                      std::string("Failed parse data to string. Data is not in utf8.")}});
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(end));
    return text;
}
