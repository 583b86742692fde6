/*
 * Compresses a whole body in one call, with encodeContent() picking the library by the coding's
 * name. Each helper sizes its buffer for the worst case, compresses at a fast setting, then cuts
 * the buffer to the length written; a library failure throws std::runtime_error.
 */
#include "TestSupport/ContentCoding.h"

#include <brotli/encode.h>
#include <zlib.h>
#include <zstd.h>

#include <stdexcept>

namespace {

// gzip (windowBits 31) or the zlib format that HTTP calls "deflate" (windowBits 15).
std::string deflated(std::string_view body, int windowBits) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out(deflateBound(&stream, static_cast<uLong>(body.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    stream.avail_in = static_cast<uInt>(body.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // One call is enough because the buffer holds deflateBound() bytes; any result but
    // Z_STREAM_END means the stream is incomplete.
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    // Runs before the result is checked, so the throw below does not leak the stream's memory.
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    return out;
}

std::string brotli(std::string_view body) {
    std::size_t size = BrotliEncoderMaxCompressedSize(body.size());
    std::string out(size, '\0');
    // `size` goes in as the buffer's capacity and comes back as the compressed length.
    if (!BrotliEncoderCompress(BROTLI_MIN_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                               body.size(), reinterpret_cast<const std::uint8_t*>(body.data()),
                               &size, reinterpret_cast<std::uint8_t*>(out.data())))
        throw std::runtime_error("BrotliEncoderCompress failed");
    out.resize(size);
    return out;
}

std::string zstandard(std::string_view body) {
    std::string out(ZSTD_compressBound(body.size()), '\0');
    const std::size_t size = ZSTD_compress(out.data(), out.size(), body.data(), body.size(), 1);
    // An error comes back in the same size_t as a length, so it must be ruled out before resize().
    if (ZSTD_isError(size))
        throw std::runtime_error("ZSTD_compress failed");
    out.resize(size);
    return out;
}

}  // namespace

std::string encodeContent(std::string_view coding, std::string_view body) {
    // Names are compared exactly, so "GZIP" ends in the throw below.
    if (coding == "gzip")
        return deflated(body, 31);
    if (coding == "deflate")
        return deflated(body, 15);
    if (coding == "br")
        return brotli(body);
    if (coding == "zstd")
        return zstandard(body);
    throw std::invalid_argument("unknown content coding: " + std::string(coding));
}
