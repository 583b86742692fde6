/*
 * Translates between the browser's DevTools protocol and the WebKit-style types of the program:
 * URLs, origins, errors, navigation types, window features, request destinations, languages,
 * response headers and cache modes. The functions stand mostly on their own and keep no state
 * beyond two constant tables that are never destroyed. Input that isn't recognized gives a neutral
 * result, such as an unknown error, an empty origin or no value, instead of a failure. schemeOf
 * supplies the lowercase scheme that the scheme tests and comparisons need, and splitFeatures
 * yields the tokens that windowFeatures reads.
 */
#include "Platform/WebKit/DevTools/ProtocolMapping.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <fmt/format.h>
#include <boost/json.hpp>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <string_view>
#include <tuple>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/URLOrigin.h"
#include "Platform/URLLoading/URLError.h"
#include "Platform/WebKit/DevTools/ProtocolValues.h"
#include "Platform/WebKit/WKError.h"

namespace json = boost::json;

namespace protocol {

namespace {

// Headers that describe how a body was transferred and not what it is; describeResponse leaves
// them out. Header names are case-insensitive in HTTP, hence the comparison.
bool isBodyFraming(std::string_view name) {
    return equalsIgnoringCase(name, "Content-Length") ||
           equalsIgnoringCase(name, "Content-Encoding") ||
           equalsIgnoringCase(name, "Transfer-Encoding");
}

}  // namespace

// Gives an empty string for no URL or no scheme, which neither isFetchScheme nor isBrowserScheme
// accepts.
std::string schemeOf(const std::optional<URL>& url) {
    return url && url->scheme() ? asciiLowercase(*url->scheme()) : std::string();
}

// Compares exactly, as does isBrowserScheme, so the scheme must already be lowercase, as schemeOf
// returns it.
bool isFetchScheme(const std::string& scheme) {
    return scheme == "http" || scheme == "https";
}

bool isBrowserScheme(const std::string& scheme) {
    constexpr std::string_view schemes[] = {"http", "https", "about",      "data",
                                            "blob", "file",  "javascript", "chrome-error"};
    return std::ranges::find(schemes, scheme) != std::end(schemes);
}

// Compares everything but the fragment, so a URL and the same URL with "#top" are one document. An
// empty path equals "/", and case is ignored in scheme and host but counts in path and query. User
// names and passwords are not compared.
bool sameDocument(const URL& a, const URL& b) {
    auto key = [](const URL& url) {
        const std::string scheme = schemeOf(url);
        std::string path = url.percentEncodedPath();
        if (path.empty())
            path = "/";
        return std::tuple(scheme, asciiLowercase(url.host().value_or("")),
                          effectivePort(url).value_or(0), path, url.query());
    };
    return key(a) == key(b);
}

// An origin that doesn't parse or has no host, such as the "null" of an opaque origin, becomes an
// empty WKSecurityOrigin.
WKSecurityOrigin securityOrigin(const std::string& origin) {
    auto url = URL::make(origin);
    if (!url || !url->host())
        return {};
    const std::string scheme = schemeOf(url);
    int port = url->port().value_or(0);
    // Port 0 stands for the scheme's default, so an https origin with port 443 written out and one
    // without a port give the same result.
    if (defaultPort(scheme) == port)
        port = 0;
    return {scheme, *url->host(), port};
}

ErrorPtr urlErrorForNetError(const std::string& netError, const std::optional<URL>& url) {
    // Never destroyed, as the other tables the browser's reader thread uses while the process
    // exits.
    static const NoDestructor<std::map<std::string, URLError::Code>> codes(
        std::map<std::string, URLError::Code>{
            {"net::ERR_ABORTED", URLError::cancelled},
            {"net::ERR_NAME_NOT_RESOLVED", URLError::cannotFindHost},
            {"net::ERR_CONNECTION_REFUSED", URLError::cannotConnectToHost},
            {"net::ERR_CONNECTION_RESET", URLError::networkConnectionLost},
            {"net::ERR_CONNECTION_CLOSED", URLError::networkConnectionLost},
            {"net::ERR_EMPTY_RESPONSE", URLError::networkConnectionLost},
            {"net::ERR_TIMED_OUT", URLError::timedOut},
            {"net::ERR_CONNECTION_TIMED_OUT", URLError::timedOut},
            {"net::ERR_INTERNET_DISCONNECTED", URLError::notConnectedToInternet},
            {"net::ERR_UNKNOWN_URL_SCHEME", URLError::unsupportedURL},
            {"net::ERR_INVALID_URL", URLError::badURL},
            {"net::ERR_TOO_MANY_REDIRECTS", URLError::httpTooManyRedirects},
            {"net::ERR_CERT_DATE_INVALID", URLError::serverCertificateHasBadDate},
            {"net::ERR_BAD_SSL_CLIENT_AUTH_CERT", URLError::clientCertificateRejected},
            {"net::ERR_SSL_CLIENT_AUTH_CERT_NEEDED", URLError::clientCertificateRequired},
        });
    // The table goes first, because some of its names also match a prefix below:
    // ERR_CERT_DATE_INVALID has to become the bad date error and not the general untrusted one.
    // Other certificate and TLS errors fall to the prefixes, and the rest stay unknown.
    auto found = codes->find(netError);
    URLError::Code code = URLError::unknown;
    if (found != codes->end())
        code = found->second;
    else if (netError.starts_with("net::ERR_CERT_"))
        code = URLError::serverCertificateUntrusted;
    else if (netError.starts_with("net::ERR_SSL_"))
        code = URLError::secureConnectionFailed;
    return URLError::make(code, url);
}

// The way back from urlErrorForNetError, but with less detail: reset, closed and empty responses
// all became networkConnectionLost and return as "ConnectionReset".
std::string errorReason(const ErrorPtr& error) {
    // Codes have meaning only within their domain, so an error of another domain isn't looked up
    // by number.
    if (!error || error->domain() != NSURLErrorDomain)
        return "Failed";
    switch (error->code()) {
        case URLError::cancelled:
            return "Aborted";
        case URLError::timedOut:
            return "TimedOut";
        case URLError::cannotConnectToHost:
            return "ConnectionRefused";
        case URLError::cannotFindHost:
        case URLError::dnsLookupFailed:
            return "NameNotResolved";
        case URLError::notConnectedToInternet:
            return "InternetDisconnected";
        case URLError::networkConnectionLost:
            return "ConnectionReset";
        default:
            return "Failed";
    }
}

// Reasons not listed, including an empty one, count as `other`.
WKNavigationType navigationTypeForReason(const std::string& reason) {
    if (reason == "anchorClick")
        return WKNavigationType::linkActivated;
    if (reason == "formSubmissionGet" || reason == "formSubmissionPost") {
        return WKNavigationType::formSubmitted;
    }
    if (reason == "reload")
        return WKNavigationType::reload;
    return WKNavigationType::other;
}

// Reads tokens such as "width=400" or "menubar". Features not named keep their defaults, unknown
// names are ignored, and when a name comes twice the last one counts, even if its value isn't a
// number.
WKWindowFeatures windowFeatures(const std::vector<std::string>& tokens) {
    WKWindowFeatures features;
    for (const std::string& token : tokens) {
        // A token without "=" counts as "yes", so "menubar" alone turns the menu bar on. In that
        // case `equals` is npos and the substr above takes the whole token as the name.
        auto equals = token.find('=');
        std::string name = asciiLowercase(token.substr(0, equals));
        std::string value =
            equals == std::string::npos ? "yes" : asciiLowercase(token.substr(equals + 1));
        // Works for blank strings too: the first erase then removes everything, and npos + 1 wraps
        // to 0 in the second.
        auto trim = [](std::string& s) {
            s.erase(0, s.find_first_not_of(" \t"));
            s.erase(s.find_last_not_of(" \t") + 1);
        };
        trim(name);
        trim(value);
        const bool on = value == "yes" || value == "1" || value == "true";
        // stod reads a leading number and ignores what follows, so "400px" gives 400. It throws
        // when there is no number or it is out of range, which leaves the feature unset.
        auto number = [&]() -> std::optional<double> {
            try {
                return std::stod(value);
            } catch (...) {
                return std::nullopt;
            }
        };
        if (name == "menubar")
            features.menuBarVisibility = on;
        if (name == "status")
            features.statusBarVisibility = on;
        if (name == "toolbar")
            features.toolbarsVisibility = on;
        if (name == "resizable")
            features.allowsResizing = on;
        if (name == "left" || name == "screenx")
            features.x = number();
        if (name == "top" || name == "screeny")
            features.y = number();
        if (name == "width")
            features.width = number();
        if (name == "height")
            features.height = number();
    }
    return features;
}

// Splits at commas and drops empty pieces: "width=400,,height=300" gives two tokens, and an empty
// string none. Spaces stay in the tokens, as windowFeatures trims them.
std::vector<std::string> splitFeatures(const std::string& features) {
    std::vector<std::string> tokens;
    std::size_t start = 0;
    // `start` may equal the size, after a trailing comma or for an empty string; that round adds
    // nothing and then ends the loop, since `start` becomes size + 1.
    while (start <= features.size()) {
        auto comma = features.find(',', start);
        if (comma == std::string::npos)
            comma = features.size();
        if (comma > start)
            tokens.push_back(features.substr(start, comma - start));
        start = comma + 1;
    }
    return tokens;
}

// Sorts a host by its spelling alone, without a DNS lookup: a name other than localhost is public,
// whatever address it would resolve to.
AddressSpace addressSpaceOf(const std::string& host) {
    std::string name = asciiLowercase(host);
    // URLs write IPv6 hosts in brackets, which inet_pton doesn't accept.
    if (name.size() > 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    if (name == "localhost" || name.ends_with(".localhost"))
        return AddressSpace::loopback;
    in_addr v4{};
    if (::inet_pton(AF_INET, name.c_str(), &v4) == 1) {
        // In host byte order the first octet is in the top eight bits, so the shifts below compare
        // address prefixes.
        const std::uint32_t a = ntohl(v4.s_addr);
        if ((a >> 24) == 127)
            return AddressSpace::loopback;
        // The private and link-local ranges. 172 << 4 | 1 is 2753, the top twelve bits of each
        // address that starts with 172 and has a second octet from 16 to 31, so 172.20 matches and
        // 172.32 does not.
        const bool local = (a >> 24) == 10 || (a >> 20) == (172u << 4 | 1) ||
                           (a >> 16) == (192u << 8 | 168) || (a >> 16) == (169u << 8 | 254);
        return local ? AddressSpace::local : AddressSpace::publicSpace;
    }
    in6_addr v6{};
    if (::inet_pton(AF_INET6, name.c_str(), &v6) == 1) {
        if (IN6_IS_ADDR_LOOPBACK(&v6))
            return AddressSpace::loopback;
        // The mask drops the lowest bit of the first byte, so both fc and fd match: the unique
        // local addresses.
        const bool local = (v6.s6_addr[0] & 0xfe) == 0xfc || IN6_IS_ADDR_LINKLOCAL(&v6);
        return local ? AddressSpace::local : AddressSpace::publicSpace;
    }
    return AddressSpace::publicSpace;
}

std::optional<std::string> fetchDestination(const std::string& resourceType, bool isMainFrame) {
    static const NoDestructor<std::map<std::string, std::string>> destinations(
        std::map<std::string, std::string>{
            {"Stylesheet", "style"},
            {"Image", "image"},
            {"Media", "video"},
            {"Font", "font"},
            {"Script", "script"},
            {"TextTrack", "track"},
            {"XHR", "empty"},
            {"Fetch", "empty"},
            {"EventSource", "empty"},
            {"Ping", "empty"},
            {"Manifest", "manifest"},
            {"CSPViolationReport", "report"},
        });
    // Documents are handled apart from the table, since their destination also depends on the
    // frame. Types in neither place give no value, so the caller can tell them from "empty".
    if (resourceType == "Document")
        return isMainFrame ? "document" : "iframe";
    auto found = destinations->find(resourceType);
    if (found == destinations->end())
        return std::nullopt;
    return found->second;
}

// Lists each language followed by its bare form, without duplicates: "en-US", "de" becomes
// "en-US,en,de".
std::string preferredLanguages() {
    const auto languages = Bundle::preferredLanguages();
    std::vector<std::string> listed;
    const auto add = [&](const std::string& language) {
        if (!language.empty() && std::ranges::find(listed, language) == listed.end())
            listed.push_back(language);
    };
    for (auto it = languages.begin(); it != languages.end(); ++it) {
        add(*it);
        const std::string alone = it->substr(0, it->find('-'));
        // A bare language that the user lists further down keeps its own, lower place: "en-US",
        // "de", "en" stays in that order and "en" isn't moved up behind "en-US".
        if (std::find(std::next(it), languages.end(), alone) == languages.end())
            add(alone);
    }
    std::string list;
    for (const auto& language : listed)
        list += (list.empty() ? "" : ",") + language;
    return list;
}

// Turns a comma-separated list into an Accept-Language value with falling weights: "en-US, en,de"
// becomes "en-US,en;q=0.9,de;q=0.8". Blank entries are skipped and use up no weight.
std::string acceptLanguageField(std::string_view languages) {
    std::string field;
    int weight = 10;
    for (std::size_t start = 0; start < languages.size();) {
        // find gives npos for the last entry, and min turns that into the end of the string.
        const std::size_t comma = std::min(languages.find(',', start), languages.size());
        std::string_view language = languages.substr(start, comma - start);
        while (!language.empty() && language.front() == ' ')
            language.remove_prefix(1);
        while (!language.empty() && language.back() == ' ')
            language.remove_suffix(1);
        start = comma + 1;
        if (language.empty())
            continue;
        if (weight == 10)
            field = std::string(language);
        else
            field += fmt::format(",{};q=0.{}", language, weight);
        // Stops at 1, so from the tenth language on each gets q=0.1; the weight doesn't reach 0,
        // which in HTTP would mean "not acceptable".
        weight = std::max(weight - 1, 1);
    }
    return field;
}

// Gives the status and headers in the protocol's form. A response that isn't HTTP, or none at all,
// counts as 200, with a Content-Type made from its MIME type and encoding if it has one.
std::pair<int, json::array> describeResponse(const URLResponsePtr& response) {
    json::array headers;
    auto add = [&](std::string_view name, std::string_view value) {
        if (!isBodyFraming(name))
            headers.push_back(json::object{{"name", name}, {"value", value}});
    };
    if (auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response)) {
        // The header lines are preferred, and the field map serves only when there are none.
        if (!http->headerLines().empty()) {
            for (const auto& [name, value] : http->headerLines())
                add(name, value);
        } else {
            for (const auto& [name, value] : http->allHeaderFields())
                add(name, value);
        }
        return {http->statusCode(), std::move(headers)};
    }
    if (response && response->mimeType()) {
        std::string type = *response->mimeType();
        if (response->textEncodingName())
            type += "; charset=" + *response->textEncodingName();
        add("Content-Type", type);
    }
    return {200, std::move(headers)};
}

// The length of the body if the headers state it reliably. With a content coding, Content-Length
// counts the encoded bytes and not the decoded ones, and with a transfer coding it doesn't apply,
// so both give no value.
std::optional<std::uint64_t> announcedBodyLength(const URLResponsePtr& response) {
    auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response);
    if (!http)
        return std::nullopt;
    if (auto coding = http->value("Content-Encoding");
        coding && !coding->empty() && !equalsIgnoringCase(*coding, "identity"))
        return std::nullopt;
    if (http->value("Transfer-Encoding"))
        return std::nullopt;
    const auto length = http->value("Content-Length");
    // Only plain digits pass, so signs, spaces and lists are refused. Eighteen digits always fit
    // in 64 bits, so stoull can't throw here.
    if (!length || length->empty() ||
        length->find_first_not_of("0123456789") != std::string::npos || length->size() > 18)
        return std::nullopt;
    return std::stoull(*length);
}

// Applies a fetch cache mode to the request. Modes not named here, "default" among them, leave it
// unchanged.
void applyCacheMode(URLRequest& request, const std::string& mode) {
    using Policy = URLRequest::CachePolicy;
    // A header the request already has is kept; only missing ones are added. Note that setValue
    // takes the value before the name.
    auto add = [&](const char* name, const char* value) {
        if (!request.value(name))
            request.setValue(value, name);
    };
    if (mode == "no-store" || mode == "reload") {
        // No stored answer is used; "no-store" leaves the store as it was, too.
        request.setCachePolicy(mode == "no-store" ? Policy::reloadIgnoringLocalAndRemoteCacheData
                                                  : Policy::reloadIgnoringLocalCacheData);
        add("Pragma", "no-cache");
        add("Cache-Control", "no-cache");
    } else if (mode == "no-cache") {
        request.setCachePolicy(Policy::reloadRevalidatingCacheData);
        add("Cache-Control", "max-age=0");
    } else if (mode == "force-cache") {
        request.setCachePolicy(Policy::returnCacheDataElseLoad);
    } else if (mode == "only-if-cached") {
        request.setCachePolicy(Policy::returnCacheDataDontLoad);
    }
}

// Builds the message from the best source there is: the first line of the exception's description,
// which leaves out the stack, then the thrown value, then the general text. A thrown string is
// used as it is and other values as JSON, so 42 without a description reads "42".
ErrorPtr exceptionError(const json::object& details) {
    UserInfo info;
    std::string message = text(details, "text");
    if (auto exception = child(details, "exception")) {
        if (auto description = text(*exception, "description"); !description.empty()) {
            message = description.substr(0, description.find('\n'));
        } else if (auto value = exception->if_contains("value")) {
            message =
                value->is_string() ? std::string(value->get_string()) : json::serialize(*value);
        }
    }
    info[WKJavaScriptExceptionMessage] = message;
    info[WKJavaScriptExceptionLineNumber] = integer(details, "lineNumber").value_or(0) + 1;
    info[WKJavaScriptExceptionColumnNumber] = integer(details, "columnNumber").value_or(0) + 1;
    if (auto url = text(details, "url"); !url.empty())
        info[WKJavaScriptExceptionSourceURL] = url;
    return makeWKError(WKErrorCode::javaScriptExceptionOccurred, std::move(info));
}

}  // namespace protocol
