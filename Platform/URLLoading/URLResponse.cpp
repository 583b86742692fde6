#include "Platform/URLLoading/URLResponse.h"
#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/NoDestructor.h"

#include <charconv>
#include <map>

#include "Platform/Foundation/UTF8.h"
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

ContentType parseContentType(std::string_view value) {
    ContentType result;
    // Quoted parameters need the full parser; the usual "type/subtype; charset=x" does not.
    if (value.find('"') != std::string_view::npos) {
        auto parsed = http::parseParameterizedValue(value);
        if (!parsed.value.empty())
            result.mimeType = asciiLowercase(parsed.value);
        if (auto charset = parsed.parameter("charset"))
            result.charset = *charset;
        return result;
    }
    const auto semicolon = value.find(';');
    if (const auto type = http::trim(value.substr(0, semicolon)); !type.empty())
        result.mimeType = asciiLowercase(type);
    // The last charset parameter counts.
    std::string_view rest =
        semicolon == std::string_view::npos ? std::string_view() : value.substr(semicolon + 1);
    while (!rest.empty()) {
        const auto end = rest.find(';');
        const auto parameter = rest.substr(0, end);
        const auto equals = parameter.find('=');
        if (equals != std::string_view::npos &&
            equalsIgnoringCase(http::trim(parameter.substr(0, equals)), "charset"))
            result.charset = std::string(http::trim(parameter.substr(equals + 1)));
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return result;
}

std::int64_t parseContentLength(std::string_view value) {
    std::string_view text = http::trim(value);
    std::int64_t length = -1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (error != std::errc{} || end != text.data() + text.size() || length < 0)
        return -1;
    return length;
}

// The platform's spelling of each name, in place.
void canonicalizeNames(HTTPURLResponse::HeaderLines& lines) {
    for (auto& [name, value] : lines)
        writeCanonicalHTTPHeaderName(name, name.data());
}

// Whether a line's name is `field` (in its canonical spelling): exactly, when the names are
// canonical, else in any letter case.
bool namesField(const std::string& name, std::string_view field, bool canonical) {
    return canonical ? name == field : equalsIgnoringCase(name, field);
}

}  // namespace

HTTPURLResponse::HTTPURLResponse(const URL& url, int statusCode,
                                 std::optional<std::string> httpVersion, HeaderLines headerLines,
                                 std::optional<HTTPHeaderFields> headerFields)
    : URLResponse(url, std::nullopt, -1, std::nullopt),
      statusCode_(statusCode),
      httpVersion_(std::move(httpVersion)),
      headerLines_(std::move(headerLines)) {
    if (headerFields) {
        headerFields_ = std::move(*headerFields);
        std::call_once(headerFieldsMade_, [] {});
    }
    // A repeated Content-Type or Content-Length reads as its values joined, as the platform's.
    // One look at the lines finds both. Fields given as such keep their names as given.
    const bool canonical = !headerFields.has_value();
    const std::string* typeLine = nullptr;
    const std::string* lengthLine = nullptr;
    int typeLines = 0;
    int lengthLines = 0;
    for (const auto& [name, value] : headerLines_) {
        if (namesField(name, "Content-Type", canonical)) {
            typeLine = &value;
            ++typeLines;
        } else if (namesField(name, "Content-Length", canonical)) {
            lengthLine = &value;
            ++lengthLines;
        }
    }
    ContentType type = typeLines == 1  ? parseContentType(*typeLine)
                       : typeLines > 1 ? parseContentType(*value("Content-Type"))
                                       : ContentType{};
    std::int64_t length = -1;
    if (lengthLines == 1)
        length = parseContentLength(*lengthLine);
    else if (lengthLines > 1)
        length = parseContentLength(*value("Content-Length"));
    setContentFields(std::move(type.mimeType), length, std::move(type.charset));
}

std::shared_ptr<const HTTPURLResponse> HTTPURLResponse::make(const URL& url, int statusCode,
                                                             std::optional<std::string> httpVersion,
                                                             const HTTPHeaderFields& headerFields) {
    if (statusCode < 100 || statusCode > 999)
        return nullptr;
    HeaderLines lines(headerFields.begin(), headerFields.end());
    return std::make_shared<const HTTPURLResponse>(url, statusCode, std::move(httpVersion),
                                                   std::move(lines), headerFields);
}

std::shared_ptr<const HTTPURLResponse> HTTPURLResponse::make(const URL& url, int statusCode,
                                                             std::optional<std::string> httpVersion,
                                                             HeaderLines headerLines, Names names) {
    if (statusCode < 100 || statusCode > 999)
        return nullptr;
    if (names == Names::asReceived)
        canonicalizeNames(headerLines);
    return std::make_shared<const HTTPURLResponse>(url, statusCode, std::move(httpVersion),
                                                   std::move(headerLines), std::nullopt);
}

const HTTPHeaderFields& HTTPURLResponse::allHeaderFields() const {
    std::call_once(headerFieldsMade_, [this] {
        for (const auto& [name, value] : headerLines_) {
            auto [existing, inserted] = headerFields_.emplace(name, value);
            if (!inserted)
                existing->second.append(", ").append(value);
        }
    });
    return headerFields_;
}

std::optional<std::string> HTTPURLResponse::value(std::string_view field) const {
    std::optional<std::string> joined;
    for (const auto& [name, value] : headerLines_) {
        if (!equalsIgnoringCase(name, field))
            continue;
        if (joined)
            joined->append(", ").append(value);
        else
            joined = value;
    }
    return joined;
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
    // Never destroyed: a loading thread may still need it while the process exits.
    static const NoDestructor<std::map<int, const char*>> texts(std::map<int, const char*>{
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
        {429, "too many requests"},
        {500, "internal server error"},
        {501, "unimplemented"},
        {502, "bad gateway"},
        {503, "service unavailable"},
        {504, "gateway timed out"},
        {505, "unsupported version"},
    });
    if (auto found = texts->find(statusCode); found != texts->end())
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
        clean.resize(utf8CharacterStart(clean, maxLength));
    }
    if (clean.empty() || clean == "." || clean == "..")
        return std::nullopt;
    return clean;
}
