#include "Platform/WebKit/DevTools/RequestHead.h"

#include <cstdint>

#include <map>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/URLLoading/HTTPHeaderFields.h"

namespace webpage {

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

std::optional<std::uint64_t> RequestHead::contentLength() const {
    if (!has("Content-Length"))
        return 0;
    const std::string length = field("Content-Length");
    if (length.empty() || length.size() > 18 ||
        length.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoull(length);
}

bool RequestHead::isChunked() const {
    return asciiLowercase(field("Transfer-Encoding")).find("chunked") != std::string::npos;
}

std::optional<RequestHead> readRequestHead(const ReceiveBytes& receive, std::string& rest,
                                           std::size_t limit) {
    std::string buffer = std::move(rest);
    rest.clear();
    char chunk[4096];
    std::size_t end;
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
        if (buffer.size() > limit)
            return std::nullopt;
        const long n = receive(chunk, sizeof chunk);
        if (n <= 0)
            return std::nullopt;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
    if (end > limit)
        return std::nullopt;
    rest = buffer.substr(end + 4);
    RequestHead head;
    std::string_view text(buffer.data(), end);
    const auto lineEnd = text.find("\r\n");
    const std::string_view requestLine = text.substr(0, lineEnd);
    const auto firstSpace = requestLine.find(' ');
    const auto lastSpace = requestLine.rfind(' ');
    if (firstSpace == std::string_view::npos || lastSpace <= firstSpace)
        return std::nullopt;
    head.method = requestLine.substr(0, firstSpace);
    head.target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    text = lineEnd == std::string_view::npos ? std::string_view() : text.substr(lineEnd + 2);
    while (!text.empty()) {
        const auto next = text.find("\r\n");
        const std::string_view line = text.substr(0, next);
        text = next == std::string_view::npos ? std::string_view() : text.substr(next + 2);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0)
            continue;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.remove_suffix(1);
        head.fields.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    return head;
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
                                   {404, "Not Found"},
                                   {409, "Conflict"},
                                   {411, "Length Required"},
                                   {500, "Internal Server Error"},
                                   {502, "Bad Gateway"},
                                   {503, "Service Unavailable"}});
    auto found = phrases->find(status);
    return found == phrases->end() ? std::string() : found->second;
}

}  // namespace webpage
