/*
 * Builds cookies from property maps or from Set-Cookie values, decides which URLs they go to, and
 * writes them out again as a Cookie header or as properties. Both ways in end in CookieParser,
 * which gives null for input it refuses, so that the callers here only ever collect whole cookies.
 * Two conventions tie the parser to the methods below it: a `domain_` with a leading dot also
 * covers subdomains while one without it names a single host, and a cookie without `expiresDate_`
 * lasts for the session. The helpers at the top turn loosely typed values into text, numbers,
 * flags and dates, and report what they cannot read as absent.
 */
#include "Platform/URLLoading/HTTPCookie.h"
#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/URLOrigin.h"

#include <date/date.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "Platform/URLLoading/HTTPHeaderParsing.h"
#include "Platform/URLLoading/PublicSuffixList.h"

namespace {

// Bounds of a cookie, as browsers keep them: name and value together, and each attribute's value
// (a longer attribute is ignored).
constexpr std::size_t maximumCookieSize = 4096;
constexpr std::size_t maximumAttributeValueSize = 1024;
// The platform's reference date for dates given as numbers.
constexpr auto referenceDate = date::sys_days{date::year{2001} / 1 / 1};

// A colon can only come from an IPv6 literal here, and a host of nothing but digits and dots is
// taken for IPv4 without checking its ranges. domainMatches() needs this because the labels of an
// address form no hierarchy.
bool isIPAddress(std::string_view host) {
    if (host.find(':') != std::string_view::npos)
        return true;
    return !host.empty() && std::all_of(host.begin(), host.end(),
                                        [](char c) { return isASCIIDigit(c) || c == '.'; });
}

bool isValidName(std::string_view name) {
    if (name.empty())
        return false;
    // The cast matters where char is signed: bytes from 0x80 up would compare as negative, fall
    // under the 0x20 bound and be refused. With it, UTF-8 names pass.
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f || c == '=' || c == ';' || c == ',';
    });
}

// Looser than a name: empty values, spaces, tabs, commas and "=" pass. A ";" would end the pair
// early in the Cookie header, and the other control characters include the line breaks that would
// end the header line.
bool isValidValue(std::string_view value) {
    return std::none_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\t') || byte == 0x7f || c == ';';
    });
}

// The pointer form of any_cast gives null on a type mismatch instead of throwing, so each type is
// tried in turn. A value of any other type counts as absent, just like a missing key.
std::optional<std::string> textValue(const HTTPCookieProperties& properties, const char* key) {
    auto found = properties.find(key);
    if (found == properties.end())
        return std::nullopt;
    if (auto text = std::any_cast<std::string>(&found->second))
        return *text;
    if (auto text = std::any_cast<const char*>(&found->second))
        return std::string(*text);
    if (auto url = std::any_cast<URL>(&found->second))
        return url->absoluteString();
    return std::nullopt;
}

// any_cast matches the stored type exactly and converts nothing, hence one test per type. A bool
// is not among them, so truthValue() has to test for it first.
std::optional<double> numberValue(const std::any& value) {
    if (auto v = std::any_cast<double>(&value))
        return *v;
    if (auto v = std::any_cast<float>(&value))
        return *v;
    if (auto v = std::any_cast<int>(&value))
        return *v;
    if (auto v = std::any_cast<long>(&value))
        return static_cast<double>(*v);
    if (auto v = std::any_cast<long long>(&value))
        return static_cast<double>(*v);
    if (auto v = std::any_cast<unsigned long>(&value))
        return static_cast<double>(*v);
    if (auto v = std::any_cast<unsigned long long>(&value))
        return static_cast<double>(*v);
    return std::nullopt;
}

// A number loses its fraction (3.9 gives 3). Text must be an integer from end to end once trimmed:
// " 60 " gives 60, "60s" gives nothing.
std::optional<long long> integerValue(const HTTPCookieProperties& properties, const char* key) {
    auto found = properties.find(key);
    if (found == properties.end())
        return std::nullopt;
    if (auto number = numberValue(found->second))
        return static_cast<long long>(*number);
    if (auto text = textValue(properties, key)) {
        std::string_view trimmed = http::trim(*text);
        long long value = 0;
        auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
        if (error == std::errc{} && end == trimmed.data() + trimmed.size())
            return value;
    }
    return std::nullopt;
}

// An absent key is false. Text is true unless it is blank, "false", "no" or "0" in any case, which
// makes the "TRUE" that properties() writes read back as true.
bool truthValue(const HTTPCookieProperties& properties, const char* key) {
    auto found = properties.find(key);
    if (found == properties.end())
        return false;
    if (auto flag = std::any_cast<bool>(&found->second))
        return *flag;
    if (auto number = numberValue(found->second))
        return *number != 0;
    if (auto text = textValue(properties, key)) {
        const std::string lower = asciiLowercase(http::trim(*text));
        return !lower.empty() && lower != "false" && lower != "no" && lower != "0";
    }
    return false;
}

std::optional<Clock::Date> dateValue(const HTTPCookieProperties& properties, const char* key) {
    auto found = properties.find(key);
    if (found == properties.end())
        return std::nullopt;
    if (auto date = std::any_cast<Clock::Date>(&found->second))
        return *date;
    // A number counts seconds from the reference date, so 86400 is 2 January 2001. Infinity and
    // NaN are dropped first because converting them to the clock's integer ticks has no defined
    // result.
    if (auto number = numberValue(found->second)) {
        if (!std::isfinite(*number))
            return std::nullopt;
        return std::chrono::time_point_cast<Clock::Date::duration>(
            referenceDate + std::chrono::duration<double>(*number));
    }
    if (auto text = textValue(properties, key))
        return parseCookieDate(*text);
    return std::nullopt;
}

// Keeps the elements that are whole numbers from 1 to 65535 and drops the others one by one. An
// empty result puts no port limit on the cookie in matches().
std::vector<int> parsePortList(std::string_view text) {
    std::vector<int> ports;
    for (const std::string& element : http::splitList(text)) {
        int port = 0;
        auto [end, error] = std::from_chars(element.data(), element.data() + element.size(), port);
        if (error == std::errc{} && end == element.data() + element.size() && port > 0 &&
            port < 65536) {
            ports.push_back(port);
        }
    }
    return ports;
}

// An unknown policy gives no value rather than an error: the cookie is kept and simply has no
// policy.
std::optional<std::string> sameSiteValue(std::string_view text) {
    const std::string lower = asciiLowercase(http::trim(text));
    if (lower == HTTPCookieSameSiteLax || lower == HTTPCookieSameSiteStrict ||
        lower == HTTPCookieSameSiteNone)
        return lower;
    return std::nullopt;
}

Clock::Date expiryAfter(long long seconds, Clock::Date now) {
    // Far-future values saturate instead of overflowing the clock.
    constexpr long long limit = 100LL * 365 * 24 * 3600;
    // The limit is 36,500 days, or 3,153,600,000 seconds. A Max-Age too large for a long long
    // reaches this as the largest long long and so ends up about a century ahead.
    return now + std::chrono::seconds(std::min(seconds, limit));
}

// Not empty whatever the URL, which defaultPath() relies on when it looks at the first character.
std::string requestPath(const URL& url) {
    std::string path = url.percentEncodedPath();
    return path.empty() ? "/" : path;
}

// RFC 6265 5.1.4: the folder of the request path.
std::string defaultPath(const URL& url) {
    const std::string path = requestPath(url);
    if (path.front() != '/')
        return "/";
    // "/docs/web/a.html" gives "/docs/web" and "/docs/" gives "/docs". With the only slash at the
    // front, as in "/a", cutting there would leave nothing, so the root is returned.
    const auto slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool domainMatches(std::string_view host, std::string_view domain) {
    if (host == domain)
        return true;
    return host.size() > domain.size() && host.ends_with(domain) &&
           host[host.size() - domain.size() - 1] == '.' && !isIPAddress(host);
}

// Splits Set-Cookie values that were joined with ", " without breaking "Expires=Sun, 06 ...".
std::vector<std::string> splitJoinedSetCookie(std::string_view joined) {
    std::vector<std::string> pieces;
    std::string current;
    std::size_t start = 0;
    // The bound includes the size itself: after a trailing comma `start` equals it, substr() gives
    // an empty piece, and the loop ends on the missing next comma.
    while (start <= joined.size()) {
        auto comma = joined.find(',', start);
        std::string_view piece = joined.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        // `current` is non-empty here only when the last comma turned out to lie inside a date, so
        // that comma is put back.
        if (!current.empty())
            current.push_back(',');
        current.append(piece);
        // A comma right after "expires=<weekday>" belongs to the date.
        auto lastAttribute = http::trim(std::string_view(current).substr(
            current.rfind(';') == std::string::npos ? 0 : current.rfind(';') + 1));
        const std::string lower = asciiLowercase(lastAttribute);
        // In "a=1; Expires=Sun, 06 Nov 1994 08:49:37 GMT, b=2" the first piece ends in
        // "expires=sun", which has no digit yet, so the next piece is joined to it. Now the
        // attribute has digits, the cookie is complete, and "b=2" starts a new one. At the end of
        // the text whatever was gathered is given out, even an unfinished date.
        const bool insideDate =
            lower.starts_with("expires=") && lower.find_first_of("0123456789") == std::string::npos;
        if (!insideDate || comma == std::string_view::npos) {
            if (auto trimmed = http::trim(current); !trimmed.empty())
                pieces.emplace_back(trimmed);
            current.clear();
        }
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return pieces;
}

}  // namespace

// Fills the fields of a new cookie directly and hands it out only once every check has passed. The
// time comes in from the caller, so that cookies of one response can share a creation date and a
// base for Max-Age.
struct CookieParser {
    static HTTPCookiePtr fromProperties(const HTTPCookieProperties& properties, Clock::Date now) {
        auto name = textValue(properties, HTTPCookiePropertyKey::name);
        auto value = textValue(properties, HTTPCookiePropertyKey::value);
        if (!name || !value || !isValidName(*name) || !isValidValue(*value))
            return nullptr;
        if (name->size() + value->size() > maximumCookieSize)
            return nullptr;

        auto cookie = std::make_shared<HTTPCookie>();
        cookie->name_ = std::move(*name);
        cookie->value_ = std::move(*value);
        cookie->creationDate_ = now;

        std::optional<URL> origin;
        if (auto text = textValue(properties, HTTPCookiePropertyKey::originURL))
            origin = URL::make(*text);
        // An explicit domain wins over the host of the origin URL, and it is stored with its
        // leading dot if it has one, since the dot is what lets matches() accept subdomains. With
        // neither there is nothing to match against, so no cookie is made.
        if (auto domain = textValue(properties, HTTPCookiePropertyKey::domain);
            domain && !domain->empty()) {
            cookie->domain_ = asciiLowercase(*domain);
        } else if (origin && origin->host() && !origin->host()->empty()) {
            cookie->domain_ = asciiLowercase(*origin->host());
        } else {
            return nullptr;
        }
        if (auto path = textValue(properties, HTTPCookiePropertyKey::path);
            path && !path->empty()) {
            cookie->path_ = *path;
        }

        if (auto version = integerValue(properties, HTTPCookiePropertyKey::version)) {
            cookie->version_ = static_cast<int>(*version);
        }
        // Maximum age takes precedence over an expiry date, which is read only when the age is
        // absent or unreadable. The discard flag comes after both because it overrides them and
        // makes this a session cookie.
        if (auto maxAge = integerValue(properties, HTTPCookiePropertyKey::maximumAge)) {
            cookie->expiresDate_ = expiryAfter(*maxAge, now);
        } else {
            cookie->expiresDate_ = dateValue(properties, HTTPCookiePropertyKey::expires);
        }
        if (truthValue(properties, HTTPCookiePropertyKey::discard))
            cookie->expiresDate_.reset();

        cookie->isSecure_ = truthValue(properties, HTTPCookiePropertyKey::secure);
        cookie->isHTTPOnly_ = truthValue(properties, HTTPCookiePropertyKey::httpOnly);
        if (auto port = properties.find(HTTPCookiePropertyKey::port); port != properties.end()) {
            // The number has to be tried before the text, since textValue() knows no numeric types
            // and would report such a port as absent.
            if (auto number = numberValue(port->second)) {
                cookie->portList_ = {static_cast<int>(*number)};
            } else if (auto text = textValue(properties, HTTPCookiePropertyKey::port)) {
                cookie->portList_ = parsePortList(*text);
            }
        }
        cookie->comment_ = textValue(properties, HTTPCookiePropertyKey::comment);
        if (auto text = textValue(properties, HTTPCookiePropertyKey::commentURL)) {
            cookie->commentURL_ = URL::make(*text);
        }
        if (auto text = textValue(properties, HTTPCookiePropertyKey::sameSitePolicy)) {
            cookie->sameSitePolicy_ = sameSiteValue(*text);
        }
        return cookie;
    }

    // RFC 6265 5.2 and 5.3 for one Set-Cookie value received from `url`.
    static HTTPCookiePtr fromSetCookie(std::string_view text, const URL& url, Clock::Date now) {
        const auto host = url.host();
        if (!host || host->empty())
            return nullptr;
        const std::string requestHost = asciiLowercase(*host);

        auto semicolon = text.find(';');
        // Without a semicolon `semicolon` is npos and substr() takes the whole text. Only the
        // first "=" divides the pair: "id=a=b; Path=/" gives the name "id" and the value "a=b".
        std::string_view pair = text.substr(0, semicolon);
        auto equals = pair.find('=');
        if (equals == std::string_view::npos)
            return nullptr;
        auto cookie = std::make_shared<HTTPCookie>();
        cookie->name_ = std::string(http::trim(pair.substr(0, equals)));
        cookie->value_ = std::string(http::trim(pair.substr(equals + 1)));
        if (!isValidName(cookie->name_) || !isValidValue(cookie->value_))
            return nullptr;
        if (cookie->name_.size() + cookie->value_.size() > maximumCookieSize)
            return nullptr;
        cookie->creationDate_ = now;

        // Attributes that depend on one another are gathered first and applied after the loop, so
        // their order in the header does not matter. When one is repeated, the last usable value
        // wins; an unreadable date or a relative path leaves the earlier one in place.
        std::optional<Clock::Date> expires;
        std::optional<long long> maxAge;
        std::optional<std::string> domainAttribute;
        std::optional<std::string> pathAttribute;
        std::string_view rest =
            semicolon == std::string_view::npos ? std::string_view{} : text.substr(semicolon + 1);
        while (!rest.empty()) {
            auto next = rest.find(';');
            std::string_view attribute = rest.substr(0, next);
            rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
            // An attribute without "=" has npos here, so the whole of it becomes the name and the
            // value is empty, as for "Secure" and "HttpOnly".
            auto eq = attribute.find('=');
            const std::string name = asciiLowercase(http::trim(attribute.substr(0, eq)));
            const std::string_view value = eq == std::string_view::npos
                                               ? std::string_view{}
                                               : http::trim(attribute.substr(eq + 1));
            if (value.size() > maximumAttributeValueSize)
                continue;
            if (name == "expires") {
                if (auto date = parseCookieDate(value))
                    expires = date;
            } else if (name == "max-age") {
                long long seconds = 0;
                const bool negative = value.starts_with('-');
                std::string_view digits = negative ? value.substr(1) : value;
                auto [end, error] =
                    std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
                // The digits must run to the end, so "3600s" is ignored. On overflow from_chars()
                // still moves `end` past all the digits but leaves `seconds` alone, which is why
                // the maximum is filled in by hand. Negating that maximum stays within a long
                // long.
                if (!digits.empty() && end == digits.data() + digits.size() &&
                    (error == std::errc{} || error == std::errc::result_out_of_range)) {
                    if (error == std::errc::result_out_of_range)
                        seconds = std::numeric_limits<long long>::max();
                    maxAge = negative ? -seconds : seconds;
                }
            } else if (name == "domain") {
                std::string_view domain = value;
                // ".example.com" and "example.com" mean the same here. The dot is taken off so
                // that the comparison with the request host works on bare names, and put back when
                // the cookie is stored for a wider domain.
                if (domain.starts_with('.'))
                    domain.remove_prefix(1);
                if (!domain.empty())
                    domainAttribute = asciiLowercase(domain);
            } else if (name == "path") {
                if (value.starts_with('/'))
                    pathAttribute = std::string(value);
            } else if (name == "secure") {
                cookie->isSecure_ = true;
            } else if (name == "httponly") {
                cookie->isHTTPOnly_ = true;
            } else if (name == "samesite") {
                cookie->sameSitePolicy_ = sameSiteValue(value);
            } else if (name == "comment") {
                cookie->comment_ = std::string(value);
            } else if (name == "version") {
                // An unreadable version keeps the default of 0 (a Netscape cookie).
                int version = 0;
                const auto [end, error] =
                    std::from_chars(value.data(), value.data() + value.size(), version);
                if (error == std::errc{} && end == value.data() + value.size())
                    cookie->version_ = version;
            } else if (name == "port") {
                cookie->portList_ = parsePortList(value);
            }
        }

        // Max-Age beats Expires wherever each stood. Zero or less gives the clock's epoch, a date
        // long past, and not an empty one: no date would mean a session cookie instead of one that
        // has already ended.
        if (maxAge) {
            cookie->expiresDate_ = *maxAge <= 0 ? Clock::Date{} : expiryAfter(*maxAge, now);
        } else {
            cookie->expiresDate_ = expires;
        }

        if (domainAttribute && *domainAttribute != requestHost) {
            // A domain must cover the host, be more than one bare label, and not be a public
            // suffix ("co.uk", "github.io"), which would share the cookie with every site
            // under it.
            if (!domainMatches(requestHost, *domainAttribute) ||
                domainAttribute->find('.') == std::string::npos ||
                !publicsuffix::isCookieDomainAcceptable(requestHost, *domainAttribute)) {
                return nullptr;
            }
            cookie->domain_ = "." + *domainAttribute;
        } else {
            cookie->domain_ = requestHost;
        }
        cookie->path_ = pathAttribute.value_or(defaultPath(url));

        // RFC 6265bis: a "secure" protocol is the user agent's to define; browsers count loopback
        // servers as secure, so a local server's Secure and prefixed cookies work over http.
        if (cookie->isSecure_ && !isPotentiallyTrustworthy(url))
            return nullptr;
        // Looking at the flag is enough for this prefix, because the check above has already
        // refused a Secure cookie from a URL that does not qualify. The prefixes are compared with
        // case.
        if (cookie->name_.starts_with("__Secure-") && !cookie->isSecure_)
            return nullptr;
        // Tests whether a Domain attribute was given, not what `domain_` became: one that merely
        // repeats the request host leaves no dot in `domain_` but still breaks the prefix's rule.
        // The path must come out as exactly "/", whether stated or taken from the URL.
        if (cookie->name_.starts_with("__Host-") &&
            (!cookie->isSecure_ || domainAttribute || cookie->path_ != "/")) {
            return nullptr;
        }
        return cookie;
    }
};

HTTPCookiePtr HTTPCookie::make(const HTTPCookieProperties& properties) {
    return CookieParser::fromProperties(properties, Clock::currentDate());
}

std::vector<HTTPCookiePtr> HTTPCookie::cookies(const std::vector<std::string>& setCookieValues,
                                               const URL& url) {
    if (setCookieValues.empty())
        return {};
    const Clock::Date now = Clock::currentDate();
    std::vector<HTTPCookiePtr> result;
    // Refused values are skipped, so the result may be shorter than the input and its positions
    // need not line up with it. Cookies of the same identity are all kept, in the order received.
    for (const std::string& value : setCookieValues) {
        if (auto cookie = CookieParser::fromSetCookie(value, url, now))
            result.push_back(std::move(cookie));
    }
    return result;
}

std::vector<HTTPCookiePtr> HTTPCookie::cookies(const HTTPHeaderFields& headerFields,
                                               const URL& url) {
    auto found = headerFields.find("Set-Cookie");
    if (found == headerFields.end())
        return {};
    // A map of fields has one value for the name, so several Set-Cookie lines arrive joined and
    // must be taken apart before parsing.
    return cookies(splitJoinedSetCookie(found->second), url);
}

HTTPHeaderFields HTTPCookie::requestHeaderFields(const std::vector<HTTPCookiePtr>& cookies) {
    std::string header;
    for (const auto& cookie : cookies) {
        // Counts the "; " before every pair but the first. With "a=1" written, adding "b=2" gives
        // 3 + 2 + 1 + 1 + 1 = 8, the length of "a=1; b=2". A pair that does not fit is passed over
        // rather than ending the loop, so a smaller one after it may still go out.
        const std::size_t separator = header.empty() ? 0 : 2;
        // A server that set many large cookies must not make every request as large.
        if (header.size() + separator + cookie->name().size() + 1 + cookie->value().size() >
            maximumRequestHeaderSize)
            continue;
        if (separator)
            header.append("; ");
        header.append(cookie->name()).append("=").append(cookie->value());
    }
    if (header.empty())
        return {};
    return {{"Cookie", header}};
}

// Writes what fromProperties() can read back: the version as digits, flags as "TRUE", ports as a
// comma-separated list. Either an expiry date or the discard flag is present, not both. The
// creation date is not included, so a cookie rebuilt through make() is dated from that moment.
HTTPCookieProperties HTTPCookie::properties() const {
    HTTPCookieProperties properties{
        {HTTPCookiePropertyKey::name, name_},
        {HTTPCookiePropertyKey::value, value_},
        {HTTPCookiePropertyKey::domain, domain_},
        {HTTPCookiePropertyKey::path, path_},
        {HTTPCookiePropertyKey::version, std::to_string(version_)},
    };
    if (expiresDate_) {
        properties.emplace(HTTPCookiePropertyKey::expires, *expiresDate_);
    } else {
        properties.emplace(HTTPCookiePropertyKey::discard, std::string("TRUE"));
    }
    if (isSecure_)
        properties.emplace(HTTPCookiePropertyKey::secure, std::string("TRUE"));
    if (isHTTPOnly_)
        properties.emplace(HTTPCookiePropertyKey::httpOnly, std::string("TRUE"));
    if (!portList_.empty()) {
        std::string ports;
        for (int port : portList_) {
            if (!ports.empty())
                ports.push_back(',');
            ports += std::to_string(port);
        }
        properties.emplace(HTTPCookiePropertyKey::port, ports);
    }
    if (comment_)
        properties.emplace(HTTPCookiePropertyKey::comment, *comment_);
    if (commentURL_)
        properties.emplace(HTTPCookiePropertyKey::commentURL, commentURL_->absoluteString());
    if (sameSitePolicy_)
        properties.emplace(HTTPCookiePropertyKey::sameSitePolicy, *sameSitePolicy_);
    return properties;
}

// Tests host, security, port and path, and nothing else: expiry and the same-site policy are left
// to the caller.
bool HTTPCookie::matches(const URL& url) const {
    const auto host = url.host();
    if (!host || host->empty())
        return false;
    const std::string requestHost = asciiLowercase(*host);
    const bool domainOK = domain_.starts_with('.')
                              ? domainMatches(requestHost, std::string_view(domain_).substr(1))
                              : requestHost == domain_;
    if (!domainOK)
        return false;
    if (isSecure_ && !isPotentiallyTrustworthy(url))
        return false;
    // An empty list allows every port. A URL for which no port can be determined is compared as
    // port 80.
    if (!portList_.empty() && std::find(portList_.begin(), portList_.end(),
                                        effectivePort(url).value_or(80)) == portList_.end()) {
        return false;
    }
    const std::string path = requestPath(url);
    if (path == path_)
        return true;
    // A plain prefix is not enough: "/docs" covers "/docs/web", where index 5 is a slash, but not
    // "/docsearch". Equal paths have returned already, so a path that starts with `path_` is
    // longer and the index is within it.
    return path.starts_with(path_) && (path_.ends_with('/') || path[path_.size()] == '/');
}

// What makes one cookie a replacement for another; value, dates and flags play no part. Names
// compare with case, domains without, and the leading dot counts, so ".example.com" and
// "example.com" are different cookies.
bool HTTPCookie::hasSameIdentity(const HTTPCookie& other) const {
    return name_ == other.name_ && equalsIgnoringCase(domain_, other.domain_) &&
           path_ == other.path_;
}

// Splits the text at delimiters and lets each token fill the first free field it fits, so the
// layout hardly matters. In "Sun, 06 Nov 1994 08:49:37 GMT", "Sun" fits nothing, "06" is the day,
// "Nov" the month, "1994" is too long for a day and becomes the year, and "GMT" is ignored. The
// result is read as UTC whatever zone is named.
std::optional<Clock::Date> parseCookieDate(std::string_view text) {
    auto isDelimiter = [](char c) {
        const auto b = static_cast<unsigned char>(c);
        // The ranges leave out 0x3A, the colon, so a time stays in one token. The hyphen is a
        // delimiter, which makes "06-Nov-94" three tokens.
        return b == 0x09 || (b >= 0x20 && b <= 0x2F) || (b >= 0x3B && b <= 0x40) ||
               (b >= 0x5B && b <= 0x60) || (b >= 0x7B && b <= 0x7E);
    };
    auto leadingDigits = [](std::string_view token, std::size_t min, std::size_t max,
                            int& value) -> std::size_t {
        std::size_t count = 0;
        // Reads one digit more than allowed so that a longer run is noticed: with a maximum of 2,
        // "1994" counts to 3 and is refused instead of being read as 19. A result of 0 means no
        // match; text after the digits is accepted.
        while (count < token.size() && count < max + 1 && isASCIIDigit(token[count]))
            ++count;
        if (count < min || count > max)
            return 0;
        // At most four digits: the conversion cannot overflow, but say so rather than assume.
        if (std::from_chars(token.data(), token.data() + count, value).ec != std::errc{})
            return 0;
        return count;
    };
    std::optional<int> hour, minute, second, day, month, year;
    std::size_t position = 0;
    while (position < text.size()) {
        while (position < text.size() && isDelimiter(text[position]))
            ++position;
        std::size_t end = position;
        while (end < text.size() && !isDelimiter(text[end]))
            ++end;
        std::string_view token = text.substr(position, end - position);
        position = end;
        if (token.empty())
            continue;

        // The time has to be tried before the day, because the day takes leading digits and would
        // read "08:49:37" as 8. The three parts are set together, so checking `hour` alone covers
        // the minute and second.
        if (!hour) {
            int h = 0, m = 0, s = 0;
            std::size_t a = leadingDigits(token, 1, 2, h);
            if (a && a < token.size() && token[a] == ':') {
                std::string_view restM = token.substr(a + 1);
                std::size_t b = leadingDigits(restM, 1, 2, m);
                if (b && b < restM.size() && restM[b] == ':') {
                    std::string_view restS = restM.substr(b + 1);
                    if (leadingDigits(restS, 1, 2, s)) {
                        hour = h, minute = m, second = s;
                        continue;
                    }
                }
            }
        }
        if (!day) {
            int d = 0;
            if (leadingDigits(token, 1, 2, d)) {
                day = d;
                continue;
            }
        }
        if (!month && token.size() >= 3) {
            static constexpr std::string_view months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                          "jul", "aug", "sep", "oct", "nov", "dec"};
            const std::string prefix = asciiLowercase(token.substr(0, 3));
            auto found = std::find(std::begin(months), std::end(months), prefix);
            if (found != std::end(months)) {
                month = static_cast<int>(found - std::begin(months)) + 1;
                continue;
            }
        }
        // Comes last, so a two-digit number is a year only once the day has been filled: in "06
        // Nov 94" the 94 gets here, as 06 was taken before it.
        if (!year) {
            int y = 0;
            if (leadingDigits(token, 2, 4, y)) {
                year = y;
                continue;
            }
        }
    }
    if (!hour || !day || !month || !year)
        return std::nullopt;
    int y = *year;
    // Two-digit years turn at 70: 94 becomes 1994 and 37 becomes 2037. A value raised by the first
    // test is out of range for the second.
    if (y >= 70 && y <= 99)
        y += 1900;
    if (y >= 0 && y <= 69)
        y += 2000;
    if (y < 1601 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    const date::year_month_day ymd{date::year{y}, date::month{static_cast<unsigned>(*month)},
                                   date::day{static_cast<unsigned>(*day)}};
    // Catches days that the month does not have, such as 30 February, which passed the plain limit
    // of 31.
    if (!ymd.ok())
        return std::nullopt;
    return std::chrono::time_point_cast<Clock::Date::duration>(
        date::sys_days{ymd} + std::chrono::hours{*hour} + std::chrono::minutes{*minute} +
        std::chrono::seconds{*second});
}
