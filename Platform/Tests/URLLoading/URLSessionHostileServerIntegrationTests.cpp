// URL sessions against servers that answer badly: malformed or conflicting framing, interim
// answers trickled to keep a request alive or flooded to fill memory, and bodies whose content
// codings expand beyond any bound; and a server that keeps every connection open for as long as
// the client does.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "LoopbackServer/BoundedWait.h"
#include "LoopbackServer/ContentCoding.h"
#include "Platform/Tests/URLLoading/URLSessionTestSupport.h"
#include "Platform/URLLoading/CurlTransfer.h"
#include "TestSupport/RawHTTPServer.h"

namespace {

struct Outcome {
    std::optional<Bytes> body;
    URLResponsePtr response;
    ErrorPtr error;
};

// Runs `request` with a completion handler and waits (bounded) for the outcome.
Outcome load(URLSession& session, const URLRequest& request) {
    // Shared with the handler, which may still come after a wait that ran out.
    struct Shared {
        std::mutex mutex;
        Outcome outcome;
        std::atomic<bool> done{false};
    };
    auto shared = std::make_shared<Shared>();
    session
        .dataTask(request,
                  [shared](std::optional<Bytes> body, URLResponsePtr response, ErrorPtr error) {
                      std::lock_guard lock(shared->mutex);
                      shared->outcome = {std::move(body), std::move(response), std::move(error)};
                      shared->done = true;
                  })
        ->resume();
    EXPECT_TRUE(pumpMainQueueUntil([&] { return shared->done.load(); }, kTestWaitLimit));
    std::lock_guard lock(shared->mutex);
    return shared->outcome;
}

std::string describe(const ErrorPtr& error) {
    return error ? std::to_string(error->code()) + " " + error->localizedDescription()
                 : std::string("no error");
}

// Byte i of a body that compresses, though not to nothing.
std::string sampleBody(std::size_t size) {
    std::string body;
    body.reserve(size);
    std::uint32_t state = 12345;
    while (body.size() < size) {
        state = state * 1103515245 + 12345;
        body += "qyField" + std::to_string(state % 1000) + ";";
    }
    body.resize(size);
    return body;
}

}  // namespace

class URLSessionHostileServerIntegrationTest : public URLSessionIntegrationTest {};

TEST_F(URLSessionHostileServerIntegrationTest, MalformedAnswersAreBadServerResponses) {
    std::string manyFields;
    for (int i = 0; i < 40; ++i)
        manyFields += "X-Filler-" + std::to_string(i) + ": " + std::string(8 * 1024, 'f') + "\r\n";
    // Forty interim answers of 8 KiB each: none too large alone, 320 KiB in all.
    std::string interimAnswers;
    for (int i = 0; i < 40; ++i)
        interimAnswers += "HTTP/1.1 103 Early Hints\r\nLink: </qx" + std::to_string(i) +
                          ">; rel=preload; qy=" + std::string(8 * 1024, 'p') + "\r\n\r\n";
    struct Case {
        std::string name;
        std::string answer;
        bool succeeds;
    };
    const std::vector<Case> table{
        {"two Content-Length fields that differ",
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 7\r\n\r\nhello..", false},
        {"a Content-Length list that differs",
         "HTTP/1.1 200 OK\r\nContent-Length: 5, 7\r\n\r\nhello..", false},
        {"a Content-Length that is no number",
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: five\r\n\r\nhello", false},
        {"a status line that is not HTTP", "HTPT/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false},
        {"broken chunk framing",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n", false},
        {"header fields over 256 KiB in small lines",
         "HTTP/1.1 200 OK\r\n" + manyFields + "Content-Length: 5\r\n\r\nhello", false},
        {"interim answers whose header fields pass 300 KiB in all",
         interimAnswers + "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false},
        {"two Content-Length fields that agree",
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\nhello", true},
        {"a Content-Length list that agrees",
         "HTTP/1.1 200 OK\r\nContent-Length: 5, 5\r\n\r\nhello", true},
    };
    auto session = makeSession();
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        RawHTTPServer raw(
            [&](RawHTTPServer::Connection& connection) { connection.send(c.answer); });
        const auto outcome = load(*session, URLRequest(*URL::make(raw.url("/answer"))));
        if (c.succeeds) {
            EXPECT_FALSE(outcome.error) << describe(outcome.error);
            ASSERT_TRUE(outcome.body);
            EXPECT_EQ(text(*outcome.body), "hello");
        } else {
            EXPECT_TRUE(isURLError(outcome.error, URLError::badServerResponse))
                << describe(outcome.error);
        }
    }
}

// The bound on a response's header fields holds to the byte: a header block of 256 KiB in all
// (status line, fields and the empty line that ends it) is taken, one byte more is not.
TEST_F(URLSessionHostileServerIntegrationTest, TheHeaderBoundHoldsToTheByte) {
    constexpr std::size_t bound = CurlTransfer::maximumHeaderBytes;
    // A header block of exactly `total` bytes, in fields of about 8 KiB.
    const auto answer = [](std::size_t total) {
        std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n";
        const std::size_t end = 2;  // the empty line
        constexpr std::size_t field = 8 * 1024;
        for (int i = 0;; ++i) {
            const std::string name = "X-Filler-" + std::to_string(i) + ": ";
            const std::size_t room = total - head.size() - end;
            if (room > 2 * (field + 32)) {
                head += name + std::string(field, 'f') + "\r\n";
                continue;
            }
            head += name + std::string(room - name.size() - 2, 'f') + "\r\n";
            break;
        }
        EXPECT_EQ(head.size() + end, total);
        return head + "\r\nhello";
    };
    auto session = makeSession();
    for (const auto& [total, taken] :
         {std::pair{bound - 1, true}, std::pair{bound, true}, std::pair{bound + 1, false}}) {
        SCOPED_TRACE(total);
        const std::string bytes = answer(total);
        RawHTTPServer raw([&](RawHTTPServer::Connection& connection) { connection.send(bytes); });
        const auto outcome = load(*session, URLRequest(*URL::make(raw.url("/bounded"))));
        if (taken) {
            EXPECT_FALSE(outcome.error) << describe(outcome.error);
            ASSERT_TRUE(outcome.body);
            EXPECT_EQ(text(*outcome.body), "hello");
        } else {
            EXPECT_TRUE(isURLError(outcome.error, URLError::badServerResponse))
                << describe(outcome.error);
        }
    }
}

TEST_F(URLSessionHostileServerIntegrationTest, InterimAnswersDoNotExtendTheTimeOut) {
    // The server sends "102 Processing" whenever the test lets it, and never the answer.
    std::mutex mutex;
    std::condition_variable changed;
    int permits = 0;
    int sent = 0;
    bool stopped = false;
    RawHTTPServer raw([&](RawHTTPServer::Connection& connection) {
        std::unique_lock lock(mutex);
        while (changed.wait_for(lock, kTestWaitLimit, [&] { return permits > 0 || stopped; }) &&
               !stopped) {
            --permits;
            lock.unlock();
            const bool delivered = connection.send("HTTP/1.1 102 Processing\r\n\r\n");
            lock.lock();
            if (!delivered)
                return;
            ++sent;
            changed.notify_all();
        }
    });
    auto session = makeSession();
    URLRequest request(*URL::make(raw.url("/slow")));
    request.setTimeoutInterval(3);
    std::atomic<bool> done{false};
    ErrorPtr error;
    session
        ->dataTask(request,
                   [&](std::optional<Bytes>, URLResponsePtr, ErrorPtr failure) {
                       error = std::move(failure);
                       done = true;
                   })
        ->resume();
    auto probeSession = makeSession();
    for (int second = 0; second < 5 && !done; ++second) {
        {
            std::unique_lock lock(mutex);
            ++permits;
            changed.notify_all();
            ASSERT_TRUE(changed.wait_for(lock, kTestWaitLimit, [&] { return sent > second; }));
        }
        // Once a later request was served, the loading thread has read the interim answer.
        ASSERT_FALSE(load(*probeSession, URLRequest(url("/echo"))).error);
        clock().advance(std::chrono::seconds(1));
    }
    ASSERT_TRUE(pumpMainQueueUntil([&] { return done.load(); }));
    EXPECT_TRUE(isURLError(error, URLError::timedOut)) << describe(error);
    {
        std::lock_guard lock(mutex);
        stopped = true;
    }
    changed.notify_all();
}

TEST_F(URLSessionHostileServerIntegrationTest, BodiesAreDecodedInEveryCodingTheSessionAsksFor) {
    const std::string body = sampleBody(300 * 1024);
    struct Case {
        std::string contentEncoding;
        std::vector<std::string> applied;  // in the order the server applied them
    };
    const std::vector<Case> table{
        {"gzip", {"gzip"}},
        {"x-gzip", {"gzip"}},
        {"deflate", {"deflate"}},
        {"deflate", {"deflate-raw"}},
        {"br", {"br"}},
        {"zstd", {"zstd"}},
        {"gzip, br", {"gzip", "br"}},
        {"identity, zstd", {"zstd"}},
    };
    auto session = makeSession();
    for (const auto& c : table) {
        SCOPED_TRACE(c.contentEncoding + " from " + c.applied.back());
        std::string coded = body;
        for (const auto& coding : c.applied)
            coded = encodeContent(coding, coded);
        server_.on("GET", "/coded", [&](const LocalServer::Request&, LocalServer::Response& r) {
            r.set_header("Content-Encoding", c.contentEncoding);
            r.set_content(coded, "application/octet-stream");
        });
        const auto outcome = load(*session, URLRequest(url("/coded")));
        EXPECT_FALSE(outcome.error) << describe(outcome.error);
        ASSERT_TRUE(outcome.body);
        EXPECT_EQ(text(*outcome.body), body);
    }
    EXPECT_EQ(server_.lastRequest()->header("Accept-Encoding"), "gzip, deflate, br, zstd");
}

TEST_F(URLSessionHostileServerIntegrationTest, BodiesThatDoNotDecodeFailClearly) {
    const std::string gzip = encodeContent("gzip", "hello");
    std::string stacked = "hello";
    for (int i = 0; i < 6; ++i)
        stacked = encodeContent("gzip", stacked);
    struct Case {
        std::string name;
        std::string contentEncoding;
        std::string body;
        URLError::Code expected;  // 0: success
    };
    const std::vector<Case> table{
        {"a coding nobody asked for", "compress", "hello", URLError::cannotDecodeContentData},
        {"a coding nobody asked for, without a body", "compress", "", URLError::Code{}},
        {"gzip that is not", "gzip", "hello, not gzip", URLError::cannotDecodeContentData},
        {"six codings stacked", "gzip, gzip, gzip, gzip, gzip, gzip", stacked,
         URLError::cannotDecodeContentData},
        {"garbage after the end of the coded body", "gzip", gzip + "trailing", URLError::Code{}},
    };
    auto session = makeSession();
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        server_.on("GET", "/coded", [&](const LocalServer::Request&, LocalServer::Response& r) {
            r.set_header("Content-Encoding", c.contentEncoding);
            r.set_content(c.body, "application/octet-stream");
        });
        const auto outcome = load(*session, URLRequest(url("/coded")));
        if (c.expected == URLError::Code{}) {
            EXPECT_FALSE(outcome.error) << describe(outcome.error);
        } else {
            EXPECT_TRUE(isURLError(outcome.error, c.expected)) << describe(outcome.error);
        }
    }
}

TEST_F(URLSessionHostileServerIntegrationTest, ABombPastTheMaximumBodySizeFailsWithThatError) {
    // 256 MiB of zeros, gzip-coded three times over: a few kilobytes on the wire.
    const std::string bomb = gzipOfZeros(std::size_t{256} << 20, 3);
    server_.on("GET", "/bomb", [&](const LocalServer::Request&, LocalServer::Response& r) {
        r.set_header("Content-Encoding", "gzip, gzip, gzip");
        r.set_content(bomb, "application/octet-stream");
    });
    auto session = makeSession();
    URLRequest request(url("/bomb"));
    request.setMaximumBodySize(std::int64_t{64} << 20);
    const auto outcome = load(*session, request);
    EXPECT_TRUE(isURLError(outcome.error, URLError::dataLengthExceedsMaximum))
        << describe(outcome.error);
    EXPECT_FALSE(outcome.body);
}

TEST_F(URLSessionHostileServerIntegrationTest, AServerCannotOverfillTheCookieJar) {
    // Ten cookies of 4 KB an answer: 280 of them after 28 answers.
    server_.on("GET", "/fill", [](const LocalServer::Request& request, LocalServer::Response& r) {
        const int from = std::stoi(request.get_param_value("from"));
        for (int i = from; i < from + 10; ++i)
            r.set_header("Set-Cookie",
                         "qxBig" + std::to_string(i) + "=" + std::string(4000, 'v') + "; Path=/");
        r.set_content("filled", "text/plain");
    });
    auto configuration = URLSessionConfiguration::ephemeralConfiguration();
    auto storage = configuration->httpCookieStorage();
    auto session = makeSession(configuration);
    for (int from = 0; from < 280; from += 10) {
        // A Cookie field of its own keeps the jar's cookies (more than the server reads) out of
        // the request; the answer's cookies are still stored.
        URLRequest fill(url("/fill?from=" + std::to_string(from)));
        fill.setValue("qxNone=1", "Cookie");
        const auto outcome = load(*session, fill);
        ASSERT_TRUE(outcome.response) << describe(outcome.error);
    }
    EXPECT_EQ(storage->cookies().size(), HTTPCookieStorage::maximumCookiesPerDomain);

    // 180 cookies of 4 KB would be 721 KB in every request, more than servers read: the Cookie
    // field stays within curl's bound, the most specific cookies first, and the server answers.
    auto outcome = load(*session, URLRequest(url("/echo")));
    ASSERT_FALSE(outcome.error) << describe(outcome.error);
    EXPECT_EQ(std::dynamic_pointer_cast<const HTTPURLResponse>(outcome.response)->statusCode(),
              200);
    const auto sent = server_.requests("GET", "/echo");
    ASSERT_FALSE(sent.empty());
    const auto cookie = sent.back().header("Cookie");
    EXPECT_LE(cookie.size(), HTTPCookie::maximumRequestHeaderSize);
    EXPECT_TRUE(cookie.starts_with("qxBig")) << cookie.substr(0, 40);

    // A request too large to be sent at all fails as that, before reaching the server.
    URLRequest oversized(url("/echo"));
    oversized.setValue(std::string(1100 * 1024, 'h'), "X-Oversized");
    const auto requestsBefore = server_.requests().size();
    outcome = load(*session, oversized);
    EXPECT_TRUE(isURLError(outcome.error, URLError::dataLengthExceedsMaximum))
        << describe(outcome.error);
    EXPECT_NE(describe(outcome.error).find("too large to be sent"), std::string::npos);
    EXPECT_EQ(server_.requests().size(), requestsBefore);
}

TEST_F(URLSessionHostileServerIntegrationTest, AnInvalidatedSessionClosesItsIdleConnections) {
    // The server answers and keeps the connection, as keep-alive allows, until the client closes.
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<bool> closed;
    RawHTTPServer raw([&](RawHTTPServer::Connection& connection) {
        connection.send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        const bool seen = connection.waitUntilClosed(kTestWaitLimit);
        std::lock_guard lock(mutex);
        closed = seen;
        changed.notify_all();
    });
    auto session = makeSession();
    const auto outcome = load(*session, URLRequest(*URL::make(raw.url("/kept"))));
    ASSERT_FALSE(outcome.error) << describe(outcome.error);
    session->invalidateAndCancel();
    // The test still holds the session: its idle connection goes with the invalidation.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, kTestWaitLimit + std::chrono::seconds(5),
                                 [&] { return closed.has_value(); }));
    EXPECT_TRUE(*closed);
}
