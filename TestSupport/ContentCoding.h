#pragma once
// Content codings as servers apply them, for tests of clients that decode them: gzip, deflate
// (zlib-wrapped, and the raw form some servers send), br and zstd, and gzip bombs (a body of
// zeros that expands a thousandfold) made without ever holding the expanded body.

#include <cstddef>
#include <string>
#include <string_view>

namespace contentcoding {

// `body` in the coding named as in Content-Encoding ("gzip", "deflate", "br", "zstd"), or
// "deflate-raw" for a deflate stream without its zlib wrapper. Throws for another name.
std::string encode(std::string_view body, std::string_view coding);
// The gzip coding of `size` zero bytes, applied `layers` times over ("gzip, gzip, ...").
std::string gzipOfZeros(std::size_t size, int layers = 1);

}  // namespace contentcoding
