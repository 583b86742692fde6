// The page proxy's request side: a head as any local process may send it, then a chunked body.
// Whatever the bytes, the parser says incomplete, complete (with a head whose size lies within
// the bytes), malformed or too large, and never reads past what it was given.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Platform/WebKit/DevTools/RequestHead.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto parsed = webpage::parseRequestHead(bytes, 4096);
    if (parsed.status == webpage::HeadStatus::complete) {
        if (parsed.size == 0 || parsed.size > bytes.size() || parsed.head.method.empty())
            std::abort();
        if (parsed.head.chunked) {
            // The body, fed in pieces of every size the input's first byte picks.
            webpage::ChunkedBody body;
            std::string rest(bytes.substr(parsed.size));
            std::string decoded;
            const std::size_t piece = 1 + (size > 0 ? data[0] % 64 : 0);
            std::string input;
            for (std::size_t at = 0; at < rest.size() && !body.finished(); at += piece) {
                input += rest.substr(at, piece);
                if (!body.take(input, decoded))
                    break;
            }
            if (decoded.size() > rest.size())
                std::abort();
        }
    }
    return 0;
}
