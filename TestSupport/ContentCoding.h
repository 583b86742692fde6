#pragma once
// Bodies in the content codings an HTTP client may accept ("gzip", "deflate", "br", "zstd"), made
// by the codings' own libraries, for servers that answer with a coded body.

#include <string>
#include <string_view>

// `body` in `coding`; throws std::invalid_argument for a coding it does not know.
std::string encodeContent(std::string_view coding, std::string_view body);
