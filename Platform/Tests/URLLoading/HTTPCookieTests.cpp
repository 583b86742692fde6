/*
 * Checks single cookies without a store: reading Set-Cookie texts, matching a cookie against
 * request URLs, reading dates, joining cookies into a request field, and converting to properties
 * and back. Many tests run a table of inputs through a helper that returns null for a refused
 * cookie, so null is the expected answer in the refusal rows. Expiry from Max-Age is measured
 * against the fixture's clock, which stands still unless moved, so dates can be compared for
 * equality.
 */
#include "Platform/URLLoading/HTTPCookie.h"

#include <gtest/gtest.h>

#include "TestSupport/VeltraTest.h"

namespace {

URL url(std::string_view text) {
    auto parsed = URL::make(text);
    // Puts the offending text into the test output. It cannot be an ASSERT, since those macros
    // return without a value and this function has to return a URL.
    EXPECT_TRUE(parsed) << text;
    return *parsed;
}

class HTTPCookieTest : public VeltraTest {
  protected:
    // The vector holds one whole header value, which selects the overload for separate values
    // rather than the one for header fields. Null means the cookie was refused.
    HTTPCookiePtr parse(const std::string& setCookie, std::string_view from) {
        auto cookies = HTTPCookie::cookies(std::vector<std::string>{setCookie}, url(from));
        return cookies.empty() ? nullptr : cookies.front();
    }
};

}  // namespace

TEST_F(HTTPCookieTest, ParsesSetCookieAttributes) {
    auto cookie = parse("sid=abc; Path=/app; Secure; HttpOnly; SameSite=Lax; Max-Age=60",
                        "https://Example.com/app/page");
    ASSERT_TRUE(cookie);
    EXPECT_EQ(cookie->name(), "sid");
    EXPECT_EQ(cookie->value(), "abc");
    // With no Domain attribute the domain is the request's host in lower case. It has no leading
    // dot, which marks a cookie for that host alone.
    EXPECT_EQ(cookie->domain(), "example.com");
    EXPECT_EQ(cookie->path(), "/app");
    EXPECT_TRUE(cookie->isSecure());
    EXPECT_TRUE(cookie->isHTTPOnly());
    EXPECT_EQ(cookie->sameSitePolicy(), HTTPCookieSameSiteLax);
    // Max-Age counts from the moment of parsing, and the clock has not moved since.
    EXPECT_EQ(cookie->expiresDate(), clock().date() + std::chrono::seconds(60));
    EXPECT_FALSE(cookie->isSessionOnly());
}

TEST_F(HTTPCookieTest, AppliesDomainAndPathRules) {
    // The path is compared only in rows that expect a cookie; refused rows leave it empty.
    struct Case {
        std::string setCookie;
        std::string from;
        std::optional<std::string> domain;  // nothing: refused
        std::string path;
    };
    const std::vector<Case> cases{
        {"a=1", "http://www.example.com/dir/page", "www.example.com", "/dir"},
        {"a=1", "http://www.example.com/page", "www.example.com", "/"},
        {"a=1; Domain=example.com", "http://www.example.com/", ".example.com", "/"},
        {"a=1; Domain=.Example.COM", "http://www.example.com/", ".example.com", "/"},
        {"a=1; Domain=www.example.com", "http://www.example.com/", "www.example.com", "/"},
        {"a=1; Domain=other.com", "http://www.example.com/", std::nullopt, ""},
        {"a=1; Domain=com", "http://example.com/", std::nullopt, ""},
        {"a=1; Domain=0.1", "http://127.0.0.1/", std::nullopt, ""},
        {"a=1; Domain=127.0.0.1", "http://127.0.0.1/", "127.0.0.1", "/"},
        {"a=1; Path=relative", "http://h.example/x/y", "h.example", "/x"},
        {"a=1; Secure", "http://h.example/", std::nullopt, ""},
        {"__Secure-a=1", "https://h.example/", std::nullopt, ""},
        {"__Host-a=1; Secure; Path=/; Domain=h.example", "https://h.example/", std::nullopt, ""},
        {"__Host-a=1; Secure; Path=/", "https://h.example/", "h.example", "/"},
        {"a=1; Domain=co.uk", "http://www.example.co.uk/", std::nullopt, ""},
        {"a=1; Domain=example.co.uk", "http://www.example.co.uk/", ".example.co.uk", "/"},
        {"a=1; Domain=github.io", "https://qx.github.io/", std::nullopt, ""},
        {"a=1; Domain=qx.github.io", "https://www.qx.github.io/", ".qx.github.io", "/"},
        {"a=1; Domain=github.io", "https://github.io/", "github.io", "/"},
        {"a=1; Path=/" + std::string(1024, 'p'), "http://h.example/x/y", "h.example", "/x"},
        {"a=1; Path=/" + std::string(1000, 'p'), "http://h.example/", "h.example",
         "/" + std::string(1000, 'p')},
        {"a=" + std::string(4095, 'v'), "http://h.example/", "h.example", "/"},
        {"a=" + std::string(4096, 'v'), "http://h.example/", std::nullopt, ""},
        {"noequals", "http://h.example/", std::nullopt, ""},
        {"=value", "http://h.example/", std::nullopt, ""},
        {"a b=1", "http://h.example/", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setCookie + " from " + c.from);
        auto cookie = parse(c.setCookie, c.from);
        // A refused cookie is null, so the row must end before the checks that dereference it.
        if (!c.domain) {
            EXPECT_FALSE(cookie);
            continue;
        }
        ASSERT_TRUE(cookie);
        EXPECT_EQ(cookie->domain(), *c.domain);
        EXPECT_EQ(cookie->path(), c.path);
    }
}

TEST_F(HTTPCookieTest, MatchesRequestURLs) {
    // Three cookies that each bring one more rule: this one covers subdomains but only below
    // "/docs", the next is bound to its exact host, and the last also needs a secure request.
    auto domainCookie = parse("a=1; Domain=example.com; Path=/docs", "https://www.example.com/");
    auto hostCookie = parse("b=2", "https://example.com/");
    auto secureCookie = parse("c=3; Secure", "https://example.com/");
    // The three flags are the expected answers of the domain, host and secure cookie, in that
    // order.
    struct Case {
        std::string url;
        bool domain, host, secure;
    };
    const std::vector<Case> cases{
        {"https://example.com/docs", true, true, true},
        {"https://www.example.com/docs/a", true, false, false},
        {"http://example.com/docs/", true, true, false},
        {"https://example.com/docsx", false, true, true},
        {"https://example.com/", false, true, true},
        {"https://badexample.com/docs", false, false, false},
        {"https://EXAMPLE.com/docs", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(domainCookie->matches(url(c.url)), c.domain);
        EXPECT_EQ(hostCookie->matches(url(c.url)), c.host);
        EXPECT_EQ(secureCookie->matches(url(c.url)), c.secure);
    }
}

// Loopback is a secure context, as Chromium decides (potentially trustworthy origins): a Secure
// cookie, a prefixed one and a SameSite=None one from a plain http server on this machine are
// kept, and go back to it, where any other plain http host is refused them. The hosts are the
// ones Chromium was asked about; it reads "127.1" as 127.0.0.1 and an IPv4-mapped address not as
// loopback.
TEST_F(HTTPCookieTest, LoopbackIsASecureContextForStoringAndSending) {
    // One flag serves both halves of the test: whether the address may set such cookies, and
    // whether a Secure cookie is sent to it.
    struct Case {
        std::string url;
        bool secure;
    };
    const std::vector<Case> cases{
        {"http://localhost/p/", true},
        {"http://LocalHost/p/", true},
        {"http://localhost./p/", true},
        {"http://qx.localhost/p/", true},
        {"http://a.b.localhost:8080/p/", true},
        {"http://127.0.0.1:4321/p/", true},
        {"http://127.0.0.2/p/", true},
        {"http://127.255.255.254/p/", true},
        {"http://127.1/p/", true},
        {"http://[::1]:4321/p/", true},
        {"http://[0:0:0:0:0:0:0:1]/p/", true},
        {"ws://localhost/p/", true},
        {"https://qx.test/p/", true},
        {"wss://qx.test/p/", true},
        {"http://[::ffff:127.0.0.1]/p/", false},
        {"http://[::2]/p/", false},
        {"http://localhost.qx.test/p/", false},
        {"http://qxlocalhost/p/", false},
        {"http://10.0.0.1/p/", false},
        {"http://0.0.0.0/p/", false},
        {"http://qx.test/p/", false},
        {"ws://qx.test/p/", false},
    };
    // All four carry Secure, so each depends on a secure context; the prefixes and SameSite=None
    // add their own conditions, which these texts meet.
    const std::vector<std::string> secureOnly{
        "qxSecure=1; Secure",
        "__Secure-qx=1; Secure",
        "__Host-qx=1; Secure; Path=/",
        "qxNone=1; SameSite=None; Secure",
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const URL from = url(c.url);
        for (const std::string& setCookie : secureOnly) {
            SCOPED_TRACE(setCookie);
            auto cookie = parse(setCookie, c.url);
            EXPECT_EQ(static_cast<bool>(cookie), c.secure);
            // In the rows for other plain http hosts the cookie is null, and there is nothing to
            // match.
            if (cookie) {
                EXPECT_TRUE(cookie->matches(from));
            }
        }
        // Sending: a Secure cookie of the host (as another secure page of it set it) goes only
        // where the request is secure.
        auto stored = HTTPCookie::make({{HTTPCookiePropertyKey::name, std::string("qx")},
                                        {HTTPCookiePropertyKey::value, std::string("1")},
                                        {HTTPCookiePropertyKey::domain, *from.host()},
                                        {HTTPCookiePropertyKey::path, std::string("/")},
                                        {HTTPCookiePropertyKey::secure, true}});
        // Building from properties involves no request address, so this cookie exists even for
        // hosts whose own answers were refused above. That leaves the sending rule as the only
        // thing under test.
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->matches(from), c.secure);
    }
}

TEST_F(HTTPCookieTest, ReadsExpiryFromMaxAgeBeforeExpires) {
    auto expires = parse("a=1; Expires=Wed, 09 Jun 2100 10:18:14 GMT", "http://h.example/");
    // Checks the pointer before the date, as both are dereferenced next.
    ASSERT_TRUE(expires && expires->expiresDate());
    EXPECT_EQ(*expires->expiresDate(), *parseCookieDate("Wed, 09 Jun 2100 10:18:14 GMT"));

    // Max-Age wins over a much later Expires, so the cookie lasts ten seconds and not until 2100.
    auto both =
        parse("a=1; Max-Age=10; Expires=Wed, 09 Jun 2100 10:18:14 GMT", "http://h.example/");
    EXPECT_EQ(both->expiresDate(), clock().date() + std::chrono::seconds(10));

    // Zero and negative ages still give a cookie, one that is expired from the start. It must not
    // be null, because a store needs it to delete the cookie it matches.
    auto gone = parse("a=1; Max-Age=0", "http://h.example/");
    EXPECT_TRUE(gone->isExpired(clock().date()));
    auto negative = parse("a=1; Max-Age=-5", "http://h.example/");
    EXPECT_TRUE(negative->isExpired(clock().date()));
    // An unreadable Max-Age is ignored. No expiry is left, so this is a session cookie.
    auto session = parse("a=1; Max-Age=abc", "http://h.example/");
    EXPECT_TRUE(session->isSessionOnly());
}

TEST_F(HTTPCookieTest, ParsesCookieDatesLeniently) {
    const auto expected = parseCookieDate("Wed, 09 Jun 2021 10:18:14 GMT");
    // Without this stop, a failed reference date would equal any other failed parse and the loop
    // would pass for nothing.
    ASSERT_TRUE(expected);
    // The weekday may be long, short or absent, dashes may stand for spaces, the year may come
    // last, and a two-digit 21 is read as 2021.
    for (const char* text : {"Wednesday, 09-Jun-21 10:18:14 GMT", "Wed Jun 9 10:18:14 2021",
                             "09 Jun 2021 10:18:14", "Wed, 09-Jun-2021 10:18:14 GMT"}) {
        EXPECT_EQ(parseCookieDate(text), expected) << text;
    }
    // A date without a time is refused, as are a day the month does not have and an hour past 23;
    // none of them is rounded into a valid date.
    for (const char* text : {"", "tomorrow", "Wed, 31 Feb 2021 10:00:00 GMT", "09 Jun 2021",
                             "Wed, 09 Jun 2021 25:00:00 GMT"}) {
        EXPECT_FALSE(parseCookieDate(text)) << text;
    }
}

TEST_F(HTTPCookieTest, SplitsJoinedSetCookieValues) {
    // The comma after "Wed" belongs to the date, while the ones before "b" and "c" separate
    // cookies. Splitting at every comma would cut the date in two.
    HTTPHeaderFields fields{
        {"Set-Cookie", "a=1; Expires=Wed, 09 Jun 2100 10:18:14 GMT; Path=/, b=2, c=3; HttpOnly"}};
    auto cookies = HTTPCookie::cookies(fields, url("http://h.example/"));
    ASSERT_EQ(cookies.size(), 3u);
    EXPECT_EQ(cookies[0]->name(), "a");
    // Shows that the date came through the split whole; otherwise the cookie would have no expiry.
    EXPECT_FALSE(cookies[0]->isSessionOnly());
    EXPECT_EQ(cookies[1]->name(), "b");
    EXPECT_EQ(cookies[2]->name(), "c");
    EXPECT_TRUE(cookies[2]->isHTTPOnly());

    // A request carries only names and values in the order of the list; the attributes stay
    // behind.
    EXPECT_EQ(HTTPCookie::requestHeaderFields(cookies).at("Cookie"), "a=1; b=2; c=3");
    // No cookies means no field at all, rather than a field with an empty value.
    EXPECT_TRUE(HTTPCookie::requestHeaderFields({}).empty());
}

// Two cookies of 4,000 bytes take 8,006 bytes of the field ("a=…; b=…"); a third named "c"
// then fits when its value leaves the field at the bound, 8,190 bytes, or under it.
TEST_F(HTTPCookieTest, TheCookieFieldKeepsWithinItsBound) {
    // The sizes below are worked out for this bound, so a change of it should stop the test here.
    ASSERT_EQ(HTTPCookie::maximumRequestHeaderSize, 8190u);
    const std::string large(4000, 'v');
    const auto a = parse("a=" + large, "http://h.example/");
    const auto b = parse("b=" + large, "http://h.example/");
    ASSERT_TRUE(a && b);
    const std::string twoLarge = "a=" + large + "; b=" + large;
    // Each pair takes 2 + 4000 bytes and the separator 2: 4002 + 2 + 4002 = 8006.
    ASSERT_EQ(twoLarge.size(), 8006u);
    const struct {
        std::size_t fieldSize;
        bool fits;
    } cases[] = {{8189, true}, {8190, true}, {8191, false}};
    for (const auto& [fieldSize, fits] : cases) {
        SCOPED_TRACE(fieldSize);
        // The 4 is the length of "; c=". For a field of 8190 bytes the value gets 8190 - 8006 - 4
        // = 180 characters.
        const std::string value(fieldSize - twoLarge.size() - 4, 'c');
        const auto c = parse("c=" + value, "http://h.example/");
        ASSERT_TRUE(c);
        const auto field = HTTPCookie::requestHeaderFields({a, b, c}).at("Cookie");
        // One byte over the bound leaves the third cookie out whole; its value is never cut short.
        EXPECT_EQ(field, fits ? twoLarge + "; c=" + value : twoLarge);
        EXPECT_LE(field.size(), HTTPCookie::maximumRequestHeaderSize);
    }
}

// A cookie that does not fit stays out, and the smaller ones after it still go.
TEST_F(HTTPCookieTest, TheCookieFieldSkipsACookieThatDoesNotFitAndGoesOn) {
    const std::string large(4000, 'v');
    std::vector<HTTPCookiePtr> cookies;
    // After "a" and "b" the field has 8006 bytes. "big" would need 4006 more and is skipped, while
    // "d=1" and "e=2" take 5 each with their separators and end at 8016.
    for (const std::string& text :
         std::vector<std::string>{"a=" + large, "b=" + large, "big=" + large, "d=1", "e=2"}) {
        cookies.push_back(parse(text, "http://h.example/"));
        // Shows only the start of the text, so that a failure does not print thousands of
        // characters.
        ASSERT_TRUE(cookies.back()) << text.substr(0, 8);
    }
    EXPECT_EQ(HTTPCookie::requestHeaderFields(cookies).at("Cookie"),
              "a=" + large + "; b=" + large + "; d=1; e=2");
}

TEST_F(HTTPCookieTest, RoundTripsThroughProperties) {
    auto cookie =
        parse("sid=v; Domain=example.com; Path=/p; Secure; HttpOnly; Max-Age=3600; SameSite=Strict",
              "https://www.example.com/p/q");
    ASSERT_TRUE(cookie);
    auto properties = cookie->properties();
    // The casts name the exact stored type, since any_cast throws on any other. Secure is
    // therefore held as the text "TRUE" and not as a bool.
    EXPECT_EQ(std::any_cast<std::string>(properties.at("Name")), "sid");
    // The leading dot has to survive, or the copy would match one host only and lose its identity
    // with the original.
    EXPECT_EQ(std::any_cast<std::string>(properties.at("Domain")), ".example.com");
    EXPECT_EQ(std::any_cast<std::string>(properties.at("Secure")), "TRUE");
    EXPECT_EQ(std::any_cast<std::string>(properties.at("SameSite")), "strict");
    auto copy = HTTPCookie::make(properties);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->hasSameIdentity(*cookie));
    // The expiry must come back as the same moment, not as a lifetime counted afresh.
    EXPECT_EQ(copy->expiresDate(), cookie->expiresDate());
    EXPECT_TRUE(copy->isSecure());
    EXPECT_TRUE(copy->isHTTPOnly());
    EXPECT_EQ(copy->sameSitePolicy(), cookie->sameSitePolicy());
}

TEST_F(HTTPCookieTest, MakesCookiesFromLooseProperties) {
    // Values as a JSON round trip gives them back: texts, truth values and plain numbers.
    auto cookie = HTTPCookie::make({{"Name", std::string("a")},
                                    {"Value", std::string("1")},
                                    {"OriginURL", std::string("https://Host.example/x")},
                                    {"Secure", true},
                                    {"Expires", 0.0},
                                    {"Port", std::string("443, 8443")}});
    ASSERT_TRUE(cookie);
    // No Domain is given, so the host of OriginURL stands in for it, in lower case.
    EXPECT_EQ(cookie->domain(), "host.example");
    EXPECT_EQ(cookie->path(), "/");
    EXPECT_TRUE(cookie->isSecure());
    // A plain number counts seconds from the start of 2001, so 0.0 is that very moment.
    EXPECT_EQ(cookie->expiresDate(), parseCookieDate("Mon, 01 Jan 2001 00:00:00 GMT"));
    // The port text is split at the comma and the space after it is skipped.
    EXPECT_EQ(cookie->portList(), (std::vector<int>{443, 8443}));

    // With neither Domain nor OriginURL there is no host to bind the cookie to, so none is made.
    EXPECT_FALSE(HTTPCookie::make({{"Name", std::string("a")}, {"Value", std::string("1")}}));
    // A semicolon separates pairs in a cookie field, so it cannot be part of a name.
    EXPECT_FALSE(HTTPCookie::make(
        {{"Name", std::string("a;b")}, {"Value", std::string("1")}, {"Domain", std::string("h")}}));
    // A line break in the value would end the header line and start another, so the cookie is
    // refused here just as a bad name is.
    EXPECT_FALSE(HTTPCookie::make({{"Name", std::string("a")},
                                   {"Value", std::string("1\r\nX-Injected: 1")},
                                   {"Domain", std::string("h")}}));
}
