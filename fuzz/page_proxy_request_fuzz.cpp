// The page proxy's request side: a head as any local process may send it, then a chunked body.
// Whatever the bytes, the parser says incomplete, complete (with a head whose size lies within
// the bytes), malformed or too large, and never reads past what it was given; read as the bytes
// trickle in, a piece at a time, a head is taken as it is at once.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Platform/WebKit/DevTools/RequestHead.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto parsed = webpage::parseRequestHead(bytes, 4096);
    {
        webpage::HeadReader reader(4096);
        const std::size_t piece = 1 + (size > 1 ? data[1] % 97 : 0);
        webpage::ParsedHead trickled;
        for (std::size_t at = 0; trickled.status == webpage::HeadStatus::incomplete;) {
            at = std::min(at + piece, bytes.size());
            trickled = reader.read(bytes.substr(0, at));
            if (at == bytes.size())
                break;
        }
        // A parser may refuse a bad line before the head ends or wait for its end; either way
        // a head is taken whole, and the same, or not at all.
        const bool complete = parsed.status == webpage::HeadStatus::complete;
        if (complete != (trickled.status == webpage::HeadStatus::complete) ||
            (complete &&
             (trickled.size != parsed.size || trickled.head.target != parsed.head.target)))
            std::abort();
    }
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
