/*
 * Parses request heads and decodes chunked bodies with Boost.Beast's parsers. readRequestHead()
 * receives into a growing buffer and shows the whole of it to one HeadReader after each receive,
 * until the head is complete, malformed or too large. What follows the head goes back to the
 * caller, who can feed a chunked body to ChunkedBody::take(). Both parsers keep their state
 * between calls, so one object serves one head or one body.
 */
#include "Platform/WebKit/DevTools/RequestHead.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include <map>

#include <boost/beast/http.hpp>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/URLLoading/HTTPHeaderFields.h"

namespace webpage {

// Returns the first match. An absent field and an empty one both read as empty; has() tells them
// apart.
std::string RequestHead::field(std::string_view name) const {
    for (const auto& [fieldName, value] : fields) {
        if (equalsIgnoringCase(fieldName, name))
            return value;
    }
    return {};
}

bool RequestHead::has(std::string_view name) const {
    for (const auto& [fieldName, _] : fields) {
        if (equalsIgnoringCase(fieldName, name))
            return true;
    }
    return false;
}

namespace {

namespace http = boost::beast::http;

// A head that the parser reads alone: whatever body follows is the caller's.
struct HeadParser : http::basic_parser<true> {
    RequestHead head;
    // Notes that the field was there at all, whatever codings it names; read() compares this with
    // the parser's own finding of "chunked".
    bool transferEncoded = false;

    void on_request_impl(http::verb, boost::beast::string_view method,
                         boost::beast::string_view target, int,
                         boost::beast::error_code&) override {
        // The parser takes HTTP/1.0 and 1.1 only.
        head.method = std::string(method);
        head.target = std::string(target);
    }
    void on_response_impl(int, boost::beast::string_view, int, boost::beast::error_code&) override {
    }
    void on_field_impl(http::field name, boost::beast::string_view nameText,
                       boost::beast::string_view value, boost::beast::error_code&) override {
        if (name == http::field::transfer_encoding)
            transferEncoded = true;
        // Fields keep their order and the spelling of their names, and a repeated field stays as
        // separate entries.
        head.fields.emplace_back(std::string(nameText), std::string(value));
    }
    void on_header_impl(boost::beast::error_code&) override {}
    void on_body_init_impl(const boost::optional<std::uint64_t>&,
                           boost::beast::error_code&) override {}
    std::size_t on_body_impl(boost::beast::string_view body, boost::beast::error_code&) override {
        // The count returned tells the parser how much was taken; the bytes themselves are not
        // kept.
        return body.size();
    }
    void on_chunk_header_impl(std::uint64_t, boost::beast::string_view,
                              boost::beast::error_code&) override {}
    std::size_t on_chunk_body_impl(std::uint64_t, boost::beast::string_view body,
                                   boost::beast::error_code&) override {
        return body.size();
    }
    void on_finish_impl(boost::beast::error_code&) override {}
};

}  // namespace

struct HeadReader::Parser {
    HeadParser parser;
};

HeadReader::HeadReader(std::size_t limit) : parser_(std::make_unique<Parser>()), limit_(limit) {
    auto& parser = parser_->parser;
    // Not eager, the parser stops after the blank line that ends the head, so the count it returns
    // marks where the body begins.
    parser.eager(false);
    // Beast takes the limit in 32 bits. Without the cap a larger one would wrap: 4294967296 would
    // become 0.
    parser.header_limit(static_cast<std::uint32_t>(std::min<std::size_t>(limit, UINT32_MAX)));
    // Beast's default body limit would otherwise refuse a head for announcing a long body, though
    // no body is read here.
    parser.body_limit(boost::none);
}

HeadReader::~HeadReader() = default;

// `bytes` must hold the head from its first byte on each call, with new bytes added at the end,
// because consumed_ is an offset into it. If 60 of 100 bytes were taken, the next call with 150
// parses from byte 60. A complete head is moved out, so the reader is then used up.
ParsedHead HeadReader::read(std::string_view bytes) {
    auto& parser = parser_->parser;
    boost::beast::error_code ec;
    // The parser takes the request line and each field once whole, and looks for the end of
    // the rest only in bytes it has not seen.
    const std::string_view unread = bytes.substr(std::min(consumed_, bytes.size()));
    consumed_ += parser.put(boost::asio::buffer(unread.data(), unread.size()), ec);
    ParsedHead parsed;
    if (ec == http::error::need_more) {
        // Measured on the whole buffer, since an unfinished line isn't in consumed_ yet: with a
        // limit of 8192, 8193 bytes without an end are too large.
        parsed.status = bytes.size() > limit_ ? HeadStatus::tooLarge : HeadStatus::incomplete;
        return parsed;
    }
    if (ec == http::error::header_limit || consumed_ > limit_) {
        parsed.status = HeadStatus::tooLarge;
        return parsed;
    }
    // A transfer coding other than chunked last leaves a request's length unknown: RFC 9112
    // section 6.3 has it refused.
    if (ec || !parser.is_header_done() || (parser.transferEncoded && !parser.chunked())) {
        parsed.status = HeadStatus::malformed;
        return parsed;
    }
    parsed.status = HeadStatus::complete;
    parsed.head = std::move(parser.head);
    parsed.head.chunked = parser.chunked();
    // A length of 0 says "no body" only when `chunked` is false; for a chunked body the length
    // isn't known yet. A request that announces neither has no body.
    parsed.head.length = parser.chunked() ? 0 : parser.content_length().value_or(0);
    parsed.size = consumed_;
    return parsed;
}

// For bytes at hand in one piece: the reader is dropped afterwards, so a later call starts from
// the first byte again.
ParsedHead parseRequestHead(std::string_view bytes, std::size_t limit) {
    return HeadReader(limit).read(bytes);
}

std::optional<RequestHead> readRequestHead(const ReceiveBytes& receive, std::string& rest,
                                           std::size_t limit) {
    std::string buffer = std::move(rest);
    // A moved-from string has no definite content, so it is emptied explicitly. On failure `rest`
    // stays empty and the bytes received are gone.
    rest.clear();
    char chunk[4096];
    HeadReader reader(limit);
    for (;;) {
        // Parsing comes before the first receive because `rest` may already hold a whole head;
        // waiting for more could then block for good.
        auto parsed = reader.read(buffer);
        if (parsed.status == HeadStatus::complete) {
            // What came after the head belongs to the body or the next request: of 4096 bytes with
            // a head of 500, 3596 are handed back.
            rest = buffer.substr(parsed.size);
            return std::move(parsed.head);
        }
        if (parsed.status != HeadStatus::incomplete)
            return std::nullopt;
        const long n = receive(chunk, sizeof chunk);
        if (n <= 0)
            return std::nullopt;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

// The parser of a chunked body, started on a head of its own that says nothing but the framing.
struct ChunkedBody::Parser {
    // With buffer_body the decoded bytes go into memory that take() lends for each step, so the
    // parser itself doesn't gather the body.
    http::request_parser<http::buffer_body> parser;
    bool failed = false;
};

ChunkedBody::ChunkedBody() : parser_(std::make_unique<Parser>()) {
    auto& parser = parser_->parser;
    // Eager, the parser goes on through several chunks in one call instead of stopping after each
    // part.
    parser.eager(true);
    // Lifts Beast's default limit, which would end a long body with an error.
    parser.body_limit(boost::none);
    constexpr std::string_view head = "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
    boost::beast::error_code ec;
    parser.put(boost::asio::buffer(head.data(), head.size()), ec);
    parser_->failed = !parser.is_header_done();
}

ChunkedBody::~ChunkedBody() = default;

// Moves decoded bytes from `input` to the end of `body`. "5", "hello" and "0", each with its line
// end, and a final blank line append "hello" and finish the body. An incomplete piece of framing
// stays in `input` for the next call, as does whatever follows the body's end. Once it has failed,
// it returns false from then on.
bool ChunkedBody::take(std::string& input, std::string& body) {
    auto& parser = parser_->parser;
    char buffer[64 * 1024];
    while (!parser_->failed && !parser.is_done() && !input.empty()) {
        // The parser moves these two along as it writes, so the full buffer is offered again each
        // round.
        parser.get().body().data = buffer;
        parser.get().body().size = sizeof buffer;
        boost::beast::error_code ec;
        const std::size_t used = parser.put(boost::asio::buffer(input.data(), input.size()), ec);
        // `size` now holds the room left: 65000 of 65536 means that 536 bytes were produced.
        const std::size_t produced = sizeof buffer - parser.get().body().size;
        body.append(buffer, produced);
        input.erase(0, used);
        // The buffer is full but the body goes on; its content was appended above, so the next
        // round can reuse it.
        if (ec == http::error::need_buffer)
            continue;
        if (ec == http::error::need_more)
            break;
        if (ec) {
            parser_->failed = true;
            break;
        }
        // No progress and no error: without this exit the loop would spin on the same input.
        if (used == 0 && produced == 0)
            break;
    }
    return !parser_->failed;
}

// True once the last chunk and the trailer are read. take() returning true says no more than that
// nothing was malformed, so a caller needs both answers.
bool ChunkedBody::finished() const {
    return parser_->parser.is_done();
}

std::string reasonPhrase(int status) {
    // Never destroyed: the relay's threads may answer while the process exits.
    static const NoDestructor<std::map<int, const char*>> phrases(
        std::map<int, const char*>{{200, "OK"},
                                   {201, "Created"},
                                   {202, "Accepted"},
                                   {204, "No Content"},
                                   {206, "Partial Content"},
                                   {301, "Moved Permanently"},
                                   {302, "Found"},
                                   {303, "See Other"},
                                   {307, "Temporary Redirect"},
                                   {308, "Permanent Redirect"},
                                   {304, "Not Modified"},
                                   {400, "Bad Request"},
                                   {401, "Unauthorized"},
                                   {403, "Forbidden"},
                                   {407, "Proxy Authentication Required"},
                                   {404, "Not Found"},
                                   {409, "Conflict"},
                                   {411, "Length Required"},
                                   {431, "Request Header Fields Too Large"},
                                   {500, "Internal Server Error"},
                                   {502, "Bad Gateway"},
                                   {503, "Service Unavailable"}});
    // find() rather than operator[], which would add an entry to a map that several threads read
    // without a lock.
    auto found = phrases->find(status);
    return found == phrases->end() ? std::string() : found->second;
}

}  // namespace webpage
