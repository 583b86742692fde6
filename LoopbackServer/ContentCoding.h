#pragma once
// Bodies in the content codings an HTTP client may accept ("gzip", "deflate", "br", "zstd"), made
// by the codings' own libraries, for servers that answer with a coded body; and gzip bombs (a
// body of zeros that expands a thousandfold) made without ever holding the expanded body.

#include <cstddef>
#include <string>
#include <string_view>

// `body` in `coding`, or in "deflate-raw" (a deflate stream without the zlib wrapper that some
// servers send as "deflate"); throws std::invalid_argument for a coding it does not know.
std::string encodeContent(std::string_view coding, std::string_view body);

// The gzip coding of `size` zero bytes, applied `layers` times over ("gzip, gzip, ...").
std::string gzipOfZeros(std::size_t size, int layers = 1);
