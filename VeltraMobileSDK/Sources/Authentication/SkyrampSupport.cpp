#include "VeltraMobileSDK/Sources/Authentication/SkyrampSupport.h"

#include <boost/json.hpp>

#include <algorithm>
#include <charconv>
#include <vector>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/URLOrigin.h"
#include "Platform/Foundation/UTF8.h"
#include "Platform/URLLoading/URLError.h"
#include "Platform/WebKit/WKError.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTDataAdditions.h"

namespace skyramp {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The value of a refresh instruction starting at `at` (just after `content="`), when the text
// there has the instruction's form: white space, digits, white space, ";", white space, "URL=",
// the value up to the closing quote on the same line, trailing white space left out.
std::optional<std::string_view> refreshValue(std::string_view html, std::size_t at) {
    auto skipSpace = [&] {
        while (at < html.size() && isSpace(html[at]))
            ++at;
    };
    skipSpace();
    const std::size_t digits = at;
    while (at < html.size() && isASCIIDigit(html[at]))
        ++at;
    if (at == digits)
        return std::nullopt;
    skipSpace();
    if (at >= html.size() || html[at] != ';')
        return std::nullopt;
    ++at;
    skipSpace();
    if (html.substr(at, 4) != "URL=")
        return std::nullopt;
    at += 4;
    const std::size_t start = at;
    while (at < html.size() && html[at] != '"' && html[at] != '\n' && html[at] != '\r')
        ++at;
    if (at >= html.size() || html[at] != '"')
        return std::nullopt;
    std::size_t end = at;
    while (end > start && isSpace(html[end - 1]))
        --end;
    return html.substr(start, end - start);
}

}  // namespace

bool isEndpoint(const URL& url, const URL& endpoint) {
    return isSameOrigin(url, endpoint) && url.path() == endpoint.path();
}

std::optional<std::string> firstQueryValue(const URL& url, std::string_view name) {
    const auto items = URLComponents(url).queryItems();
    if (!items)
        return std::nullopt;
    const auto found = std::find_if(items->begin(), items->end(),
                                    [&](const URLQueryItem& item) { return item.name == name; });
    if (found == items->end())
        return std::nullopt;
    return found->value;
}

std::optional<std::string> subClaim(std::string_view cookieValue) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= cookieValue.size()) {
        const std::size_t dot = std::min(cookieValue.find('.', start), cookieValue.size());
        if (dot > start)
            pieces.push_back(cookieValue.substr(start, dot - start));
        start = dot + 1;
    }
    if (pieces.size() < 2)
        return std::nullopt;
    const auto bytes = base64URLDecoded(pieces[1]);
    if (!bytes)
        return std::nullopt;
    boost::system::error_code error;
    const auto value = boost::json::parse(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), error);
    if (error || !value.is_object())
        return std::nullopt;
    const auto* sub = value.get_object().if_contains("sub");
    if (!sub || !sub->is_string())
        return std::nullopt;
    return std::string(sub->get_string());
}

std::string decodingCharacterReferences(std::string_view text) {
    static constexpr std::pair<std::string_view, char> named[] = {
        {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] != '&') {
            out += text[at++];
            continue;
        }
        const std::string_view rest = text.substr(at + 1);
        bool decoded = false;
        for (const auto& [name, c] : named) {
            if (rest.starts_with(name)) {
                out += c;
                at += 1 + name.size();
                decoded = true;
                break;
            }
        }
        if (!decoded && rest.starts_with("#")) {
            const bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
            const std::size_t digits = hex ? 2 : 1;
            const std::size_t semicolon = rest.find(';', digits);
            std::uint32_t code = 0;
            if (semicolon != std::string_view::npos && semicolon > digits && semicolon < 12) {
                const auto number = rest.substr(digits, semicolon - digits);
                const auto [end, status] = std::from_chars(
                    number.data(), number.data() + number.size(), code, hex ? 16 : 10);
                if (status == std::errc() && end == number.data() + number.size() && code > 0 &&
                    code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                    appendUTF8(out, static_cast<char32_t>(code));
                    at += 1 + semicolon + 1;
                    decoded = true;
                }
            }
        }
        if (!decoded)
            out += text[at++];
    }
    return out;
}

std::optional<URL> metaRefreshURL(std::string_view html) {
    static constexpr std::string_view marker = "content=\"";
    for (std::size_t at = html.find(marker); at != std::string_view::npos;
         at = html.find(marker, at + 1)) {
        if (auto value = refreshValue(html, at + marker.size()))
            return URL::make(decodingCharacterReferences(*value));
    }
    return std::nullopt;
}

std::optional<URL> postLogoutRedirectURI(const URL& logoutURL) {
    const auto value = firstQueryValue(logoutURL, "post_logout_redirect_uri");
    if (!value)
        return std::nullopt;
    auto url = URL::make(*value);
    if (!url || !url->scheme())
        return std::nullopt;
    return url;
}

bool isSupersededNavigation(const ErrorPtr& error) {
    if (!error)
        return false;
    return (error->domain() == NSURLErrorDomain &&
            error->code() == static_cast<std::int64_t>(URLError::cancelled)) ||
           (error->domain() == WebKitErrorDomain &&
            error->code() ==
                static_cast<std::int64_t>(WebKitErrorCode::frameLoadInterruptedByPolicyChange));
}

VKTAuthenticationErrorPtr internalFailureError() {
    return makeLocalizedAuthenticationError(VKTAuthenticationError::Code::authorizationFailed,
                                            "Internal error");
}

}  // namespace skyramp
