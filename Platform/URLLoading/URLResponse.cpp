#include "Platform/URLLoading/URLResponse.h"
#include "Platform/Foundation/ASCII.h"

#include <charconv>
#include <map>

#include "Platform/URLLoading/HTTPHeaderParsing.h"

URLResponse::URLResponse(std::optional<URL> url, std::optional<std::string> mimeType,
                         std::int64_t expectedContentLength,
                         std::optional<std::string> textEncodingName)
    : url_(std::move(url)),
      mimeType_(std::move(mimeType)),
      expectedContentLength_(expectedContentLength),
      textEncodingName_(std::move(textEncodingName)) {}

std::optional<std::string> URLResponse::suggestedFilename() const {
    if (!url_)
        return std::nullopt;
    return sanitizedFileName(url_->lastPathComponent());
}

namespace {

struct ContentType {
    std::optional<std::string> mimeType;
    std::optional<std::string> charset;
};

ContentType parseContentType(const std::optional<std::string>& value) {
    ContentType result;
    if (!value)
        return result;
    auto parsed = http::parseParameterizedValue(*value);
    if (!parsed.value.empty())
        result.mimeType = asciiLowercase(parsed.value);
    if (auto charset = parsed.parameter("charset"))
        result.charset = *charset;
    return result;
}

std::int64_t parseContentLength(const std::optional<std::string>& value) {
    if (!value)
        return -1;
    std::string_view text = http::trim(*value);
    std::int64_t length = -1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (error != std::errc{} || end != text.data() + text.size() || length < 0)
        return -1;
    return length;
}

std::optional<std::string> findValue(const HTTPHeaderFields& fields, std::string_view name) {
    auto found = fields.find(name);
    if (found == fields.end())
        return std::nullopt;
    return found->second;
}

}  // namespace

HTTPURLResponse::HTTPURLResponse(const URL& url, int statusCode,
                                 std::optional<std::string> httpVersion,
                                 HTTPHeaderFields headerFields, HeaderLines headerLines)
    : URLResponse(url, parseContentType(findValue(headerFields, "Content-Type")).mimeType,
                  parseContentLength(findValue(headerFields, "Content-Length")),
                  parseContentType(findValue(headerFields, "Content-Type")).charset),
      statusCode_(statusCode),
      httpVersion_(std::move(httpVersion)),
      headerFields_(std::move(headerFields)),
      headerLines_(std::move(headerLines)) {}

std::shared_ptr<const HTTPURLResponse> HTTPURLResponse::make(const URL& url, int statusCode,
                                                             std::optional<std::string> httpVersion,
                                                             const HTTPHeaderFields& headerFields) {
    if (statusCode < 100 || statusCode > 999)
        return nullptr;
    HeaderLines lines(headerFields.begin(), headerFields.end());
    return std::make_shared<const HTTPURLResponse>(url, statusCode, std::move(httpVersion),
                                                   headerFields, std::move(lines));
}

std::shared_ptr<const HTTPURLResponse> HTTPURLResponse::make(const URL& url, int statusCode,
                                                             std::optional<std::string> httpVersion,
                                                             HeaderLines headerLines) {
    if (statusCode < 100 || statusCode > 999)
        return nullptr;
    HTTPHeaderFields fields;
    for (auto& [name, value] : headerLines) {
        name = canonicalHTTPHeaderName(name);
        auto [existing, inserted] = fields.emplace(name, value);
        if (!inserted)
            existing->second.append(", ").append(value);
    }
    return std::make_shared<const HTTPURLResponse>(url, statusCode, std::move(httpVersion),
                                                   std::move(fields), std::move(headerLines));
}

std::optional<std::string> HTTPURLResponse::value(std::string_view field) const {
    return findValue(headerFields_, field);
}

std::vector<std::string> HTTPURLResponse::values(std::string_view field) const {
    std::vector<std::string> result;
    for (const auto& [name, value] : headerLines_) {
        if (equalsIgnoringCase(name, field))
            result.push_back(value);
    }
    return result;
}

std::optional<std::string> HTTPURLResponse::suggestedFilename() const {
    if (auto disposition = value("Content-Disposition")) {
        auto parsed = http::parseParameterizedValue(*disposition);
        if (auto extended = parsed.parameter("filename*")) {
            if (auto decoded = http::decodeExtendedParameter(*extended)) {
                if (auto name = sanitizedFileName(*decoded))
                    return name;
            }
        }
        if (auto plain = parsed.parameter("filename")) {
            if (auto name = sanitizedFileName(*plain))
                return name;
        }
    }
    return URLResponse::suggestedFilename();
}

std::string HTTPURLResponse::localizedString(int statusCode) {
    static const std::map<int, const char*> texts{
        {100, "continue"},
        {101, "switching protocols"},
        {200, "no error"},
        {201, "created"},
        {202, "accepted"},
        {203, "non-authoritative information"},
        {204, "no content"},
        {205, "reset content"},
        {206, "partial content"},
        {300, "multiple choices"},
        {301, "moved permanently"},
        {302, "found"},
        {303, "see other"},
        {304, "not modified"},
        {305, "needs proxy"},
        {307, "redirected"},
        {400, "bad request"},
        {401, "unauthorized"},
        {402, "payment required"},
        {403, "forbidden"},
        {404, "not found"},
        {405, "method not allowed"},
        {406, "unacceptable"},
        {407, "proxy authentication required"},
        {408, "request timed out"},
        {409, "conflict"},
        {410, "no longer exists"},
        {411, "length required"},
        {412, "precondition failed"},
        {413, "request too large"},
        {414, "requested URL too long"},
        {415, "unsupported media type"},
        {416, "requested range not satisfiable"},
        {417, "expectation failed"},
        {500, "internal server error"},
        {501, "unimplemented"},
        {502, "bad gateway"},
        {503, "service unavailable"},
        {504, "gateway timed out"},
        {505, "unsupported version"},
    };
    if (auto found = texts.find(statusCode); found != texts.end())
        return found->second;
    switch (statusCode / 100) {
        case 1:
            return "informational";
        case 2:
            return "success";
        case 3:
            return "redirected";
        case 4:
            return "client error";
        default:
            return "server error";
    }
}

std::optional<std::string> sanitizedFileName(std::string_view name) {
    // Only the last segment of anything that looks like a path survives.
    if (auto slash = name.find_last_of("/\\"); slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    std::string result;
    result.reserve(name.size());
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            continue;
        result.push_back(c);
    }
    std::string_view trimmed = http::trim(result);
    std::string clean(trimmed);
    // Longer names fail to be created on common file systems; keep whole UTF-8 characters.
    constexpr std::size_t maxLength = 255;
    if (clean.size() > maxLength) {
        std::size_t cut = maxLength;
        while (cut > 0 && (static_cast<unsigned char>(clean[cut]) & 0xC0) == 0x80)
            --cut;
        clean.resize(cut);
    }
    if (clean.empty() || clean == "." || clean == "..")
        return std::nullopt;
    return clean;
}
