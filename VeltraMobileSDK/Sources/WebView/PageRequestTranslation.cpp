/*
 * Translates between the page's requests and answers and the HTTP types, in free functions that
 * keep no state between calls. Outbound, the method is checked and normalised and header fields
 * are read or removed; inbound, an answer is converted to the platform's form or recognised as a
 * redirect. For a redirect, redirectTarget comes first, and its URL together with the status code
 * goes into redirectedRequest. Loops over header fields compare names without regard to case, and
 * lookups return the first match.
 */
#include "VeltraMobileSDK/Sources/WebView/PageRequestTranslation.h"

#include <algorithm>
#include <array>

#include "Platform/Foundation/ASCII.h"

namespace pagerequest {

namespace {

// Accepts ASCII letters, digits and the listed punctuation, so "GE T" fails. The test for empty
// text is needed because all_of is true for an empty range.
bool isToken(std::string_view text) {
    static constexpr std::string_view others = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return isASCIIAlphanumeric(c) || others.find(c) != std::string_view::npos;
    });
}

}  // namespace

void removeHeaderField(VKTHTTPRequest& request, std::string_view name) {
    // The fields are edited in a copy and written back as a whole.
    auto fields = request.headerFields();
    std::erase_if(fields, [&](const auto& field) { return equalsIgnoringCase(field.first, name); });
    request.setHeaderFields(std::move(fields));
}

URLResponsePtr platformResponse(const VKTHTTPResponse& typed) {
    HTTPHeaderFields fields(typed.headerFields().begin(), typed.headerFields().end());
    // The status code is narrowed to int, and the version text is the same for each answer,
    // whatever protocol carried it.
    return HTTPURLResponse::make(typed.url(), static_cast<int>(typed.statusCode()), "HTTP/1.1",
                                 fields);
}

bool applyPageMethod(VKTHTTPRequest& request, const std::string& method) {
    if (!isToken(method))
        return false;
    static constexpr std::array<std::string_view, 6> normalised = {"DELETE",  "GET",  "HEAD",
                                                                   "OPTIONS", "POST", "PUT"};
    // "get" becomes "GET", which is in the list, and is sent that way; "patch" becomes "PATCH",
    // which is not, so the page's own spelling is restored.
    std::string sent = asciiUppercase(method);
    if (std::find(normalised.begin(), normalised.end(), sent) == normalised.end())
        sent = method;
    if (auto standard = VKTHTTPRequest::methodFromRawValue(sent)) {
        request.setMethod(*standard);
        // An extension method set earlier would otherwise remain beside the standard one.
        request.setExtensionMethod(std::nullopt);
    } else {
        request.setExtensionMethod(method);
    }
    return true;
}

std::vector<std::pair<std::string, std::string>> parseCookieHeader(std::string_view header) {
    std::vector<std::pair<std::string, std::string>> cookies;
    while (!header.empty()) {
        const auto end = header.find(';');
        std::string_view pair = header.substr(0, end);
        header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
        // For a piece made of spaces alone, find_first_not_of gives npos; the minimum turns that
        // into the length, so the piece becomes empty instead of the call running past its end.
        pair.remove_prefix(std::min(pair.find_first_not_of(' '), pair.size()));
        while (!pair.empty() && pair.back() == ' ')
            pair.remove_suffix(1);
        const auto equals = pair.find('=');
        // Empty pieces, as in "a=1;;b=2", and pieces without a name before the sign, such as "=x",
        // are skipped.
        if (pair.empty() || equals == 0)
            continue;
        if (equals == std::string_view::npos) {
            // A piece without an equals sign is kept as a value with an empty name: "flag" gives
            // ("", "flag").
            cookies.emplace_back(std::string(), std::string(pair));
        } else {
            // The first equals sign splits the pair, so "t=a=b" gives "t" and "a=b".
            cookies.emplace_back(std::string(pair.substr(0, equals)),
                                 std::string(pair.substr(equals + 1)));
        }
    }
    return cookies;
}

std::optional<std::string> headerValue(const VKTHTTPRequest& request, std::string_view name) {
    for (const auto& [field, value] : request.headerFields()) {
        if (equalsIgnoringCase(field, name))
            return value;
    }
    return std::nullopt;
}

bool carriesBearerToken(const VKTHTTPRequest& request) {
    for (const auto& [name, value] : request.headerFields()) {
        if (equalsIgnoringCase(name, "Authorization") && value.starts_with("Bearer"))
            return true;
    }
    return false;
}

bool isStreamedRequest(const URLRequest& request) {
    static constexpr std::array<std::string_view, 6> readers = {"audio",    "video",  "track",
                                                                "document", "iframe", "frame"};
    const auto destination = request.value("Sec-Fetch-Dest");
    return request.value("Range") || (destination && std::find(readers.begin(), readers.end(),
                                                               *destination) != readers.end());
}

bool takesErrorAnswers(const VKTWebResourceTask& task, const URLRequest& request) {
    if (task.isScriptRequest())
        return true;
    const auto destination = request.value("Sec-Fetch-Dest");
    // Without the field, a request that is not a script's counts as the main document's.
    return destination && *destination != "document";
}

std::optional<std::string> responseField(const VKTHTTPResponse& response, std::string_view name) {
    for (const auto& [field, value] : response.headerFields()) {
        if (equalsIgnoringCase(field, name))
            return value;
    }
    return std::nullopt;
}

std::optional<URL> redirectTarget(const VKTHTTPResponse& response) {
    static constexpr std::array<std::int64_t, 5> redirects = {301, 302, 303, 307, 308};
    if (std::find(redirects.begin(), redirects.end(), response.statusCode()) == redirects.end())
        return std::nullopt;
    const auto location = responseField(response, "Location");
    // A relative Location is resolved against the address that answered.
    auto target = location ? URL::make(*location, response.url()) : std::nullopt;
    if (!target || !target->scheme())
        return std::nullopt;
    // Lower-casing first lets "HTTPS" through; other schemes end the redirect here.
    const std::string scheme = asciiLowercase(*target->scheme());
    if (scheme != "http" && scheme != "https")
        return std::nullopt;
    return target;
}

URLRequest redirectedRequest(const URLRequest& request, std::int64_t status, const URL& target) {
    URLRequest next = request;
    next.setURL(target);
    // The cookies were chosen for the old address and must not travel to the new one.
    next.setValue(std::nullopt, "Cookie");
    const std::string& method = request.httpMethod();
    // A 302 to a POST becomes a GET, a 302 to a PUT stays a PUT, and 307 and 308 keep method and
    // body.
    if ((status == 303 && method != "HEAD") ||
        ((status == 301 || status == 302) && method == "POST")) {
        next.setHTTPMethod("GET");
        next.setHTTPBody(std::nullopt);
        next.setHTTPBodyStream(nullptr);
        // These two fields describe the body that was just dropped.
        next.setValue(std::nullopt, "Content-Type");
        next.setValue(std::nullopt, "Content-Length");
    }
    return next;
}

}  // namespace pagerequest
