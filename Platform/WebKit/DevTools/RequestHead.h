#pragma once
// The head of an HTTP/1.1 request as the browser sends it to the process's loopback endpoints
// (the response relay, the page proxy), read by Boost.Beast's parser (RFC 9112): its request
// line, its fields and its body's framing; and the body of a chunked request.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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
    std::uint64_t length = 0;                                 // the body's, unless chunked
    bool chunked = false;

    // The first field of that name, in any case; empty when there is none.
    std::string field(std::string_view name) const;
    bool has(std::string_view name) const;
    // The body's length; nothing for a chunked body.
    std::optional<std::uint64_t> contentLength() const {
        return chunked ? std::nullopt : std::optional<std::uint64_t>(length);
    }
    bool isChunked() const { return chunked; }
};

enum class HeadStatus {
    incomplete,  // more bytes are needed
    complete,
    malformed,  // a bad line, two differing lengths, a length beside chunked framing...
    tooLarge,
};
struct ParsedHead {
    HeadStatus status = HeadStatus::incomplete;
    RequestHead head;
    std::size_t size = 0;  // of the head, when complete
};
// Reads the head at the start of `bytes`, of at most `limit` bytes.
ParsedHead parseRequestHead(std::string_view bytes, std::size_t limit);

// Reads one head of at most `limit` bytes as its bytes arrive, looking at each byte once until
// the head is whole, however slowly they come: each call is given every byte since the head
// began (the same bytes, grown), and tells what they are so far. Done once it is not incomplete.
class HeadReader {
  public:
    explicit HeadReader(std::size_t limit);
    ~HeadReader();
    HeadReader(const HeadReader&) = delete;
    HeadReader& operator=(const HeadReader&) = delete;

    ParsedHead read(std::string_view bytes);

  private:
    struct Parser;
    std::unique_ptr<Parser> parser_;
    std::size_t limit_;
    std::size_t consumed_ = 0;  // of the bytes, by the parser
};

// Reads up to `count` bytes into `buffer`: the number read, 0 at the end, below 0 on failure.
using ReceiveBytes = std::function<long(char* buffer, std::size_t count)>;

// Reads a head of at most `limit` bytes; what came after it stays in `rest`, which holds on
// entry what was read before. Nothing when the source ended or the head is malformed or too long.
std::optional<RequestHead> readRequestHead(const ReceiveBytes& receive, std::string& rest,
                                           std::size_t limit);

// A chunked body, decoded as its bytes come.
class ChunkedBody {
  public:
    ChunkedBody();
    ~ChunkedBody();
    ChunkedBody(const ChunkedBody&) = delete;
    ChunkedBody& operator=(const ChunkedBody&) = delete;

    // Takes from the start of `input` what it can use, and appends the body's bytes in it to
    // `body`. False when the framing is malformed.
    bool take(std::string& input, std::string& body);
    // The last chunk (and trailer) came.
    bool finished() const;

  private:
    struct Parser;
    std::unique_ptr<Parser> parser_;
};

// The reason phrase of a status line, or empty for a status without a usual one.
std::string reasonPhrase(int status);

}  // namespace webpage
