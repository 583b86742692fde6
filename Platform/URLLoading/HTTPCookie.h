#pragma once
// An HTTP cookie: immutable, shared as std::shared_ptr<const HTTPCookie>. Made from the platform's
// property dictionary or from Set-Cookie header fields (RFC 6265), turned back into properties
// and into a Cookie request header. A domain that starts with "." matches its subdomains; any
// other domain matches exactly that host.

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/URL.h"
#include "Platform/URLLoading/HTTPHeaderFields.h"

// Keys of a cookie's property dictionary, with the platform's texts.
struct HTTPCookiePropertyKey {
    static constexpr const char* name = "Name";
    static constexpr const char* value = "Value";
    static constexpr const char* domain = "Domain";
    static constexpr const char* path = "Path";
    // A Clock::Date, a cookie date text, or seconds since 2001-01-01 00:00:00 UTC (a number).
    static constexpr const char* expires = "Expires";
    static constexpr const char* maximumAge = "Max-Age";
    static constexpr const char* secure = "Secure";
    static constexpr const char* httpOnly = "HttpOnly";
    static constexpr const char* port = "Port";
    static constexpr const char* version = "Version";
    static constexpr const char* discard = "Discard";
    static constexpr const char* comment = "Comment";
    static constexpr const char* commentURL = "CommentURL";
    static constexpr const char* originURL = "OriginURL";
    static constexpr const char* sameSitePolicy = "SameSite";
};

inline constexpr const char* HTTPCookieSameSiteLax = "lax";
inline constexpr const char* HTTPCookieSameSiteStrict = "strict";
// Sent with cross-site requests too (a browser sends a cookie without SameSite as lax).
inline constexpr const char* HTTPCookieSameSiteNone = "none";

using HTTPCookieProperties = std::map<std::string, std::any>;

class HTTPCookie;
using HTTPCookiePtr = std::shared_ptr<const HTTPCookie>;

class HTTPCookie {
  public:
    // Nothing unless the properties hold a name, a value and a domain (or an origin URL to take
    // the host from). The path defaults to "/". Texts, truth values and numbers are accepted
    // where the platform accepts them.
    static HTTPCookiePtr make(const HTTPCookieProperties& properties);

    // The cookies of the Set-Cookie fields of a response for `url`; invalid ones (a domain that
    // does not cover the host or is a public suffix, a Secure cookie from a URL that is not
    // potentially trustworthy (plain http other than to loopback), a bad name prefix, a name and
    // value over 4096 bytes) are left out, as are attributes over 1024 bytes.
    static std::vector<HTTPCookiePtr> cookies(const std::vector<std::string>& setCookieValues,
                                              const URL& url);
    // The same from header fields whose Set-Cookie values were joined with ", ".
    static std::vector<HTTPCookiePtr> cookies(const HTTPHeaderFields& headerFields, const URL& url);
    // {"Cookie": "a=1; b=2"}; empty for no cookies. The field is bounded as curl bounds it
    // (maximumRequestHeaderSize): cookies that would pass the bound stay out, in the given
    // order (the most specific path first, as the storage gives them).
    static constexpr std::size_t maximumRequestHeaderSize = 8190;
    static HTTPHeaderFields requestHeaderFields(const std::vector<HTTPCookiePtr>& cookies);

    const std::string& name() const { return name_; }
    const std::string& value() const { return value_; }
    const std::string& domain() const { return domain_; }
    const std::string& path() const { return path_; }
    const std::optional<Clock::Date>& expiresDate() const { return expiresDate_; }
    bool isSessionOnly() const { return !expiresDate_; }
    bool isSecure() const { return isSecure_; }
    bool isHTTPOnly() const { return isHTTPOnly_; }
    const std::vector<int>& portList() const { return portList_; }
    int version() const { return version_; }
    const std::optional<std::string>& comment() const { return comment_; }
    const std::optional<URL>& commentURL() const { return commentURL_; }
    // HTTPCookieSameSiteLax, HTTPCookieSameSiteStrict, HTTPCookieSameSiteNone, or nothing.
    const std::optional<std::string>& sameSitePolicy() const { return sameSitePolicy_; }
    // When the cookie was made; orders cookies of equal path length.
    Clock::Date creationDate() const { return creationDate_; }

    // Texts for name, value, domain, path, version, port list, comment and the "TRUE" flags;
    // a Clock::Date for the expiry.
    HTTPCookieProperties properties() const;

    bool isExpired(Clock::Date now) const { return expiresDate_ && *expiresDate_ <= now; }
    // Domain, path, secure-only (https, wss or loopback) and port rules of sending the cookie to
    // `url`.
    bool matches(const URL& url) const;
    // Same name, domain (any case) and path: a newer cookie of the same identity replaces it.
    bool hasSameIdentity(const HTTPCookie& other) const;

  private:
    std::string name_;
    std::string value_;
    std::string domain_;
    std::string path_ = "/";
    std::optional<Clock::Date> expiresDate_;
    bool isSecure_ = false;
    bool isHTTPOnly_ = false;
    std::vector<int> portList_;
    int version_ = 0;
    std::optional<std::string> comment_;
    std::optional<URL> commentURL_;
    std::optional<std::string> sameSitePolicy_;
    Clock::Date creationDate_;

    friend struct CookieParser;
};

// RFC 6265's lenient cookie date; nothing when no valid date can be read.
std::optional<Clock::Date> parseCookieDate(std::string_view text);
