/*
 * Compresses bodies in memory with zlib, Brotli or Zstandard, picked by the coding's name and run
 * at a fast level. The zlib variants share one streaming loop that pulls its input piece by piece
 * from a callable, so a finished body and a generated run of zeros take the same path. Brotli and
 * Zstandard work in one shot: allocate the worst-case size, compress, then cut the string to the
 * size written.
 */
#include "LoopbackServer/ContentCoding.h"

#include <brotli/encode.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// Deflates what `next` hands out (empty when done); zlib's `windowBits` chooses the wrapper:
// gzip (31), the zlib format that HTTP calls "deflate" (15), or none (-15).
template <class Next>
std::string deflateAll(int windowBits, Next&& next) {
    // Zeroed allocator fields make zlib use its own allocation functions.
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out;
    std::vector<unsigned char> buffer(256 * 1024);
    int flush = Z_NO_FLUSH;
    // An empty piece ends the input, so `next` must not return one early. The loop runs at least
    // once, which gives an empty body a complete stream too.
    while (flush != Z_FINISH) {
        const std::string_view input = next();
        flush = input.empty() ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        stream.avail_in = static_cast<uInt>(input.size());
        // A full buffer may mean that more output is pending, so deflate runs again until it
        // leaves room: 600 KiB of output is appended as 256, 256 and 88.
        do {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            deflate(&stream, flush);
            out.append(reinterpret_cast<const char*>(buffer.data()),
                       buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0 || stream.avail_in > 0);
    }
    deflateEnd(&stream);
    return out;
}

std::string deflated(std::string_view body, int windowBits) {
    bool given = false;
    // The first call hands out the body, the second the empty view that finishes the stream.
    return deflateAll(windowBits, [&]() -> std::string_view {
        return std::exchange(given, true) ? std::string_view() : body;
    });
}

std::string brotli(std::string_view body) {
    std::size_t size = BrotliEncoderMaxCompressedSize(body.size());
    std::string out(size, '\0');
    if (!BrotliEncoderCompress(BROTLI_MIN_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                               body.size(), reinterpret_cast<const std::uint8_t*>(body.data()),
                               &size, reinterpret_cast<std::uint8_t*>(out.data())))
        throw std::runtime_error("BrotliEncoderCompress failed");
    // `size` went in as the capacity and came back as the bytes written.
    out.resize(size);
    return out;
}

std::string zstandard(std::string_view body) {
    std::string out(ZSTD_compressBound(body.size()), '\0');
    const std::size_t size = ZSTD_compress(out.data(), out.size(), body.data(), body.size(), 1);
    if (ZSTD_isError(size))
        throw std::runtime_error("ZSTD_compress failed");
    out.resize(size);
    return out;
}

}  // namespace

std::string encodeContent(std::string_view coding, std::string_view body) {
    if (coding == "gzip")
        return deflated(body, 16 + MAX_WBITS);
    if (coding == "deflate")
        return deflated(body, MAX_WBITS);
    if (coding == "deflate-raw")
        return deflated(body, -MAX_WBITS);
    if (coding == "br")
        return brotli(body);
    if (coding == "zstd")
        return zstandard(body);
    throw std::invalid_argument("unknown content coding: " + std::string(coding));
}

std::string gzipOfZeros(std::size_t size, int layers) {
    static const std::string zeros(1024 * 1024, '\0');
    std::size_t left = size;
    // For 2.5 MiB the pieces are 1, 1 and 0.5 MiB, then an empty one that ends the stream.
    std::string coded = deflateAll(16 + MAX_WBITS, [&]() -> std::string_view {
        const std::size_t piece = std::min(left, zeros.size());
        left -= piece;
        return std::string_view(zeros).substr(0, piece);
    });
    // The first layer exists already, so `layers` = 3 runs this twice, and 0 still yields one
    // layer.
    for (int layer = 1; layer < layers; ++layer)
        coded = encodeContent("gzip", coded);
    return coded;
}
