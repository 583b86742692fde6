#pragma once
// The head of an HTTP/1.1 request as the browser sends it to the process's loopback endpoints
// (the response relay and the page proxy): its request line and its fields, read from a byte
// source that may be a socket or a TLS session over one.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace webpage {

struct RequestHead {
    std::string method;
    std::string target;  // as sent: a path, an absolute URL (to a proxy) or host:port (CONNECT)
    std::vector<std::pair<std::string, std::string>> fields;  // in order, names as sent

    // The first field of that name, in any case; empty when there is none.
    std::string field(std::string_view name) const;
    bool has(std::string_view name) const;
    // The body's length, from "Content-Length"; 0 without one, nothing when it is unusable.
    std::optional<std::uint64_t> contentLength() const;
    bool isChunked() const;
};

// Reads up to `count` bytes into `buffer`: the number read, 0 at the end, below 0 on failure.
using ReceiveBytes = std::function<long(char* buffer, std::size_t count)>;

// Reads a head of at most `limit` bytes; what came after it stays in `rest`, which holds on
// entry what was read before. Nothing when the source ended or the head is malformed or too long.
std::optional<RequestHead> readRequestHead(const ReceiveBytes& receive, std::string& rest,
                                           std::size_t limit);

// The reason phrase of a status line, or empty for a status without a usual one.
std::string reasonPhrase(int status);

}  // namespace webpage
