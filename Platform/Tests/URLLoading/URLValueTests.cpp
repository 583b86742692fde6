/*
 * Checks requests, responses, URL errors and the HTTP header parsers on fixed inputs, without a
 * session, a queue or a network. A test either builds one value and reads its properties back or
 * walks through a table of inputs and expected results. Apart from the helper that parses
 * addresses the tests share nothing, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "Platform/URLLoading/HTTPHeaderParsing.h"
#include "Platform/URLLoading/Stream.h"
#include "Platform/URLLoading/URLError.h"
#include "Platform/URLLoading/URLRequest.h"
#include "Platform/URLLoading/URLResponse.h"

namespace {

// ASSERT_TRUE cannot be used in a function that returns a value. EXPECT_TRUE records a failure but
// carries on to the dereference, so callers must pass text that parses.
URL url(std::string_view text) {
    auto parsed = URL::make(text);
    EXPECT_TRUE(parsed) << text;
    return *parsed;
}

}  // namespace

TEST(URLRequest, HasThePlatformDefaults) {
    URLRequest request(url("https://example.com/a"));
    EXPECT_EQ(request.httpMethod(), "GET");
    EXPECT_EQ(request.timeoutInterval(), 60.0);
    EXPECT_EQ(request.cachePolicy(), URLRequest::CachePolicy::useProtocolCachePolicy);
    EXPECT_EQ(request.networkServiceType(), URLRequest::NetworkServiceType::defaultType);
    EXPECT_TRUE(request.allowsCellularAccess());
    EXPECT_TRUE(request.httpShouldHandleCookies());
    EXPECT_FALSE(request.httpBody());
    EXPECT_FALSE(request.httpBodyStream());
    EXPECT_TRUE(request.allHTTPHeaderFields().empty());
    request.setHTTPMethod("");
    EXPECT_EQ(request.httpMethod(), "GET");
}

// Setting replaces whatever is stored under any spelling of the name, so two spellings of
// Content-Type leave one field with the later value.
TEST(URLRequest, HeaderNamesIgnoreCase) {
    URLRequest request(url("https://example.com/"));
    request.setValue("text/plain", "Content-Type");
    request.setValue("application/json", "content-type");
    EXPECT_EQ(request.allHTTPHeaderFields().size(), 1u);
    EXPECT_EQ(request.value("CONTENT-TYPE"), "application/json");

    // Adding joins with a bare comma, giving "gzip,br"; received header lines are joined with a
    // comma and a space instead.
    request.addValue("gzip", "Accept-Encoding");
    request.addValue("br", "accept-encoding");
    EXPECT_EQ(request.value("Accept-Encoding"), "gzip,br");

    // Setting no value removes the field altogether. The one field left is Accept-Encoding.
    request.setValue(std::nullopt, "CONTENT-type");
    EXPECT_FALSE(request.value("Content-Type"));
    EXPECT_EQ(request.allHTTPHeaderFields().size(), 1u);
}

// A request has one source for its body at most: setting the bytes clears the stream, and setting
// the stream clears the bytes.
TEST(URLRequest, BodyAndBodyStreamExcludeEachOther) {
    URLRequest request(url("https://example.com/"));
    request.setHTTPBody(Bytes{1, 2, 3});
    auto stream = InputStream::make(Bytes{4});
    request.setHTTPBodyStream(stream);
    EXPECT_FALSE(request.httpBody());
    EXPECT_EQ(request.httpBodyStream(), stream);
    // A body of zero bytes is still a body. It displaces the stream and reads back as present but
    // empty, unlike a request that has none.
    request.setHTTPBody(Bytes{});
    EXPECT_FALSE(request.httpBodyStream());
    EXPECT_EQ(request.httpBody(), Bytes{});

    URLRequest copy = request;
    EXPECT_EQ(copy, request);
    // Equality takes the header fields into account, and the copy is independent: the added header
    // does not appear in the original.
    copy.setValue("1", "X-A");
    EXPECT_NE(copy, request);
}

// A letter at the start or after a hyphen becomes upper case and the others lower case. Hyphens
// stay where they are, even doubled or at the ends: "-a--b-" gives "-A--B-".
TEST(HTTPURLResponse, CanonicalisesReceivedHeaderNames) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"www-authenticate", "Www-Authenticate"},
        {"CONTENT-TYPE", "Content-Type"},
        {"etag", "Etag"},
        {"x-request-id", "X-Request-Id"},
        {"-a--b-", "-A--B-"},
        {"", ""},
    };
    for (const auto& [raw, canonical] : cases) {
        EXPECT_EQ(canonicalHTTPHeaderName(raw), canonical);
    }

    auto response = HTTPURLResponse::make(
        url("https://example.com/doc"), 401, "HTTP/1.1",
        HTTPURLResponse::HeaderLines{{"www-authenticate", "Basic realm=\"a\""},
                                     {"set-cookie", "a=1"},
                                     {"Set-Cookie", "b=2"},
                                     {"content-type", "Text/HTML; Charset=\"UTF-8\""},
                                     {"content-length", "42"}});
    ASSERT_TRUE(response);
    const auto& fields = response->allHeaderFields();
    ASSERT_TRUE(fields.contains("Www-Authenticate"));
    // Compares the stored key itself, because a lookup that ignores case would also succeed with
    // the spelling that was received.
    EXPECT_EQ(fields.find("Www-Authenticate")->first, "Www-Authenticate");
    // Lines whose names differ only in case belong to one field. The joined form suits most
    // headers, but the separate values matter for cookies, whose expiry dates contain commas
    // themselves.
    EXPECT_EQ(response->value("SET-COOKIE"), "a=1, b=2");
    EXPECT_EQ(response->values("set-cookie"), (std::vector<std::string>{"a=1", "b=2"}));
    // The media type loses its parameters and is put in lower case, while the charset loses its
    // quotes but keeps its case.
    EXPECT_EQ(response->mimeType(), "text/html");
    EXPECT_EQ(response->textEncodingName(), "UTF-8");
    EXPECT_EQ(response->expectedContentLength(), 42);
    EXPECT_EQ(response->statusCode(), 401);
}

// Surrounding spaces are tolerated, so " 17 " gives 17. Anything else that is not a plain count
// gives -1, the value for an unknown length: a negative number, trailing letters as in "12abc", or
// twenty digits, which do not fit in 64 bits. A missing header gives -1 too.
TEST(HTTPURLResponse, ReadsContentLengthStrictly) {
    const std::vector<std::pair<std::string, std::int64_t>> cases{
        {"0", 0}, {" 17 ", 17}, {"-1", -1}, {"12abc", -1}, {"", -1}, {"99999999999999999999", -1},
    };
    for (const auto& [text, expected] : cases) {
        auto response = HTTPURLResponse::make(url("http://h/"), 200, std::nullopt,
                                              HTTPHeaderFields{{"Content-Length", text}});
        EXPECT_EQ(response->expectedContentLength(), expected) << text;
    }
    auto none = HTTPURLResponse::make(url("http://h/"), 200, std::nullopt, HTTPHeaderFields{});
    EXPECT_EQ(none->expectedContentLength(), -1);
    EXPECT_FALSE(none->mimeType());
}

// The lower limit lies exactly between 99 and 100. A refused code gives no response object, so
// callers have to check the result of make().
TEST(HTTPURLResponse, RefusesStatusCodesOutOfRange) {
    EXPECT_FALSE(HTTPURLResponse::make(url("http://h/"), 99, std::nullopt, HTTPHeaderFields{}));
    EXPECT_FALSE(HTTPURLResponse::make(url("http://h/"), 1000, std::nullopt, HTTPHeaderFields{}));
    EXPECT_TRUE(HTTPURLResponse::make(url("http://h/"), 100, std::nullopt, HTTPHeaderFields{}));
}

TEST(HTTPURLResponse, SuggestsOnlySafeFileNames) {
    // An empty expected value means that neither the header nor the address yields a usable name.
    struct Case {
        std::string url;
        std::optional<std::string> disposition;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {"https://h/files/report.pdf", std::nullopt, "report.pdf"},
        {"https://h/files/a%20b.txt", std::nullopt, "a b.txt"},
        {"https://h/x", "attachment; filename=\"data.csv\"", "data.csv"},
        {"https://h/x", "attachment; filename=\"../../etc/passwd\"", "passwd"},
        {"https://h/x", "attachment; filename=\"..\\\\..\\\\boot.ini\"", "boot.ini"},
        {"https://h/x", "attachment; filename=\"..\"", "x"},
        {"https://h/x",
         "attachment; filename=\"a\x01"
         "b\"",
         "ab"},
        {"https://h/x", "attachment; filename*=UTF-8''na%C3%AFve%2F..%2Fx.txt; filename=\"plain\"",
         "x.txt"},
        {"https://h/x", "attachment; filename*=ISO-8859-1''abc; filename=\"plain.txt\"",
         "plain.txt"},
        {"https://h/dir/..", std::nullopt, std::nullopt},
        {"https://h/", std::nullopt, std::nullopt},
        {"https://h/%2E%2E", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + " " + c.disposition.value_or("-"));
        HTTPHeaderFields fields;
        // Without a disposition the header is left out entirely, which tests the fallback to the
        // address.
        if (c.disposition)
            fields.emplace("Content-Disposition", *c.disposition);
        auto response = HTTPURLResponse::make(url(c.url), 200, std::nullopt, fields);
        EXPECT_EQ(response->suggestedFilename(), c.expected);
    }
    // 255 is the usual limit for the length of a file name, so longer names are cut and not
    // refused.
    EXPECT_EQ(sanitizedFileName(std::string(300, 'a'))->size(), 255u);
}

// Some codes have a text of their own, such as 404 or 304. The rest fall back to their hundreds:
// 418 gives "client error", 299 "success" and 308 "redirected".
TEST(HTTPURLResponse, LocalizesStatusCodes) {
    const std::vector<std::pair<int, std::string>> cases{
        {200, "no error"},          {404, "not found"},
        {401, "unauthorized"},      {500, "internal server error"},
        {418, "client error"},      {299, "success"},
        {308, "redirected"},        {599, "server error"},
        {102, "informational"},     {304, "not modified"},
        {429, "too many requests"},
    };
    for (const auto& [code, text] : cases) {
        EXPECT_EQ(HTTPURLResponse::localizedString(code), text) << code;
    }
}

TEST(URLError, CarriesDomainCodeDescriptionAndFailingURL) {
    auto error = URLError::make(URLError::timedOut, url("https://h/p"));
    EXPECT_EQ(error->domain(), "NSURLErrorDomain");
    EXPECT_EQ(error->code(), -1001);
    EXPECT_EQ(error->localizedDescription(), "The request timed out.");
    auto urlError = std::dynamic_pointer_cast<const URLError>(error);
    ASSERT_TRUE(urlError);
    EXPECT_EQ(urlError->failingURL(), url("https://h/p"));
    EXPECT_EQ(error->stringForKey(NSURLErrorFailingURLStringErrorKey), "https://h/p");
    EXPECT_TRUE(isURLError(error, URLError::timedOut));
    EXPECT_FALSE(isURLError(error, URLError::cancelled));

    // The stream error's domain and code are read from the user info, where they are stored as
    // 32-bit integers.
    URLError tls(
        URLError::serverCertificateUntrusted,
        {{kCFStreamErrorDomainKey, std::int32_t{3}}, {kCFStreamErrorCodeKey, std::int32_t{-9813}}});
    EXPECT_EQ(tls.streamErrorDomain(), 3);
    EXPECT_EQ(tls.streamErrorCode(), -9813);
    // A description in the user info takes precedence; without one, the same code yields its
    // built-in text.
    URLError described(URLError::cancelled, {{NSLocalizedDescriptionKey, std::string("mine")}});
    EXPECT_EQ(described.localizedDescription(), "mine");
    EXPECT_EQ(URLError(URLError::cancelled).localizedDescription(), "cancelled");
}

// Commas separate challenges as well as the parameters within one, so the parser has to look at
// what follows. The comma before "Digest" starts a new challenge, the one before "nonce="
// continues it, and the one inside the quoted realm is plain text.
TEST(HTTPHeaderParsing, ParsesAuthenticationChallenges) {
    auto challenges = http::parseChallenges(
        "Basic realm=\"with, comma\", Digest realm=\"d\", nonce=abc, qop=\"auth\", "
        "Negotiate, NTLM TlRMTVNTUAACAAAA==, Bearer error=\"invalid_token\"");
    ASSERT_EQ(challenges.size(), 5u);
    EXPECT_EQ(challenges[0].scheme, "Basic");
    EXPECT_EQ(challenges[0].parameter("REALM"), "with, comma");
    EXPECT_EQ(challenges[1].scheme, "Digest");
    EXPECT_EQ(challenges[1].parameter("nonce"), "abc");
    EXPECT_EQ(challenges[1].parameter("qop"), "auth");
    EXPECT_EQ(challenges[2].scheme, "Negotiate");
    EXPECT_FALSE(challenges[2].token68);
    EXPECT_EQ(challenges[3].scheme, "NTLM");
    // The trailing equals signs belong to the token. Reading them as a name and its value would
    // turn the token into a parameter.
    EXPECT_EQ(challenges[3].token68, "TlRMTVNTUAACAAAA==");
    EXPECT_EQ(challenges[4].parameter("error"), "invalid_token");
    EXPECT_TRUE(http::parseChallenges("").empty());
    EXPECT_EQ(http::parseChallenges("Basic").size(), 1u);
}

TEST(HTTPHeaderParsing, ParsesCacheControlAndDates) {
    // Of two max-age directives the first one counts, hence 60 and not 5. Directive names are
    // stored in lower case, and a comma within quotes does not split the value.
    auto directives = http::parseCacheControl("max-age=60, No-Cache, private=\"a, b\", max-age=5");
    EXPECT_EQ(http::deltaSeconds(directives, "max-age"), 60);
    EXPECT_TRUE(directives.contains("no-cache"));
    EXPECT_EQ(directives.at("private"), "a, b");
    // A negative age is not accepted as a number of seconds and gives no value, so callers can
    // tell it from an age of zero.
    EXPECT_FALSE(http::deltaSeconds(http::parseCacheControl("max-age=-1"), "max-age"));

    // HTTP knows three date formats, and all must give the same instant. The second has a
    // two-digit year, with 94 read as 1994, and the third pads the day with a space. Formatting
    // uses the first.
    const auto expected = http::parseHTTPDate("Sun, 06 Nov 1994 08:49:37 GMT");
    ASSERT_TRUE(expected);
    EXPECT_EQ(http::parseHTTPDate("Sunday, 06-Nov-94 08:49:37 GMT"), expected);
    EXPECT_EQ(http::parseHTTPDate("Sun Nov  6 08:49:37 1994"), expected);
    EXPECT_EQ(http::formatHTTPDate(*expected), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_FALSE(http::parseHTTPDate("yesterday"));
}
