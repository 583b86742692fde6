#include "TestSupport/ContentCoding.h"

#include <brotli/encode.h>
#include <zlib.h>
#include <zstd.h>

#include <stdexcept>
#include <vector>

namespace contentcoding {

namespace {

// Deflates what `next` hands out (empty when done) with zlib's `windowBits` choosing the wrapper.
template <class Next>
std::string deflateAll(int level, int windowBits, Next&& next) {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out;
    std::vector<unsigned char> buffer(256 * 1024);
    int flush = Z_NO_FLUSH;
    while (flush != Z_FINISH) {
        const std::string_view input = next();
        flush = input.empty() ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        stream.avail_in = static_cast<uInt>(input.size());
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

std::string deflateBody(std::string_view body, int windowBits) {
    bool given = false;
    return deflateAll(Z_BEST_COMPRESSION, windowBits, [&]() -> std::string_view {
        if (given)
            return {};
        given = true;
        return body.empty() ? std::string_view() : body;
    });
}

}  // namespace

std::string encode(std::string_view body, std::string_view coding) {
    if (coding == "gzip")
        return deflateBody(body, 16 + MAX_WBITS);
    if (coding == "deflate")
        return deflateBody(body, MAX_WBITS);
    if (coding == "deflate-raw")
        return deflateBody(body, -MAX_WBITS);
    if (coding == "br") {
        std::string out(BrotliEncoderMaxCompressedSize(body.size()) + 64, '\0');
        std::size_t size = out.size();
        if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW,
                                   BROTLI_MODE_GENERIC, body.size(),
                                   reinterpret_cast<const std::uint8_t*>(body.data()), &size,
                                   reinterpret_cast<std::uint8_t*>(out.data())))
            throw std::runtime_error("BrotliEncoderCompress failed");
        out.resize(size);
        return out;
    }
    if (coding == "zstd") {
        std::string out(ZSTD_compressBound(body.size()), '\0');
        const std::size_t size = ZSTD_compress(out.data(), out.size(), body.data(), body.size(), 3);
        if (ZSTD_isError(size))
            throw std::runtime_error("ZSTD_compress failed");
        out.resize(size);
        return out;
    }
    throw std::invalid_argument("unknown content coding " + std::string(coding));
}

std::string gzipOfZeros(std::size_t size, int layers) {
    static const std::string zeros(1024 * 1024, '\0');
    std::size_t left = size;
    // The fastest level expands as far (zeros compress alike at every level) in a fraction of
    // the time.
    std::string coded = deflateAll(Z_BEST_SPEED, 16 + MAX_WBITS, [&]() -> std::string_view {
        const std::size_t piece = std::min(left, zeros.size());
        left -= piece;
        return std::string_view(zeros).substr(0, piece);
    });
    for (int layer = 1; layer < layers; ++layer)
        coded = encode(coded, "gzip");
    return coded;
}

}  // namespace contentcoding
