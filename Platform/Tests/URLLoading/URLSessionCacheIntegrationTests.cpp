/*
 * Checks how a session uses its URL cache: when it answers from it, when it asks the server again,
 * what it stores and what reaches the disk. Most tests give a route its caching headers, load it
 * in turn through the load helper and count the server's requests to tell a cached answer from a
 * loaded one. Ages are reached by advancing the fixture's clock rather than by waiting. Sessions
 * made from the same configuration share one cache, and a second URLCache opened under the same
 * name shows what was written to files.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "Platform/Tests/URLLoading/URLSessionTestSupport.h"
#include "Platform/URLLoading/HTTPHeaderParsing.h"
#include "Platform/URLLoading/URLSessionTesting.h"

namespace {

class URLSessionCacheIntegrationTest : public URLSessionIntegrationTest {
  protected:
    // Loads `path` with a completion handler and returns the body.
    std::string load(const std::string& path, URLRequest::CachePolicy policy =
                                                  URLRequest::CachePolicy::useProtocolCachePolicy) {
        URLRequest request(url(path), policy);
        // Written on the delegate queue before `done`, read here after it.
        std::string body;
        // Set last in the handler and read first by the waiting side, so once it is true, body and
        // lastResponse_ are complete and can be read without a lock.
        std::atomic<bool> done = false;
        session_
            ->dataTask(request,
                       [&](std::optional<Bytes> data, URLResponsePtr response, ErrorPtr error) {
                           EXPECT_FALSE(error);
                           lastResponse_ =
                               std::dynamic_pointer_cast<const HTTPURLResponse>(response);
                           body = data ? text(*data) : "";
                           done = true;
                       })
            ->resume();
        EXPECT_TRUE(pumpMainQueueUntil([&] { return done.load(); }));
        // After a wait that ran out, body is not touched, as the handler might still be writing
        // it.
        return done ? body : "";
    }

    // The three members below build on one another: the configuration takes this cache and the
    // session takes the configuration. Members are initialized in the order of their declaration,
    // so this order must stay.
    std::shared_ptr<URLCache> cache_ =
        std::make_shared<URLCache>(1'000'000, 10'000'000, "TestCache");
    std::shared_ptr<URLSessionConfiguration> configuration_ = [this] {
        auto configuration = URLSessionConfiguration::ephemeralConfiguration();
        configuration->setURLCache(cache_);
        return configuration;
    }();
    std::shared_ptr<URLSession> session_ = makeSession(configuration_);
    // Kept beyond load(), which returns only the body, so that tests can look at the status and
    // headers of the latest answer.
    std::shared_ptr<const HTTPURLResponse> lastResponse_;
};

}  // namespace

// With max-age=60, the second load comes at age 0 and needs no request. At 61 seconds the response
// is stale, and with neither an ETag nor a modification date there is nothing to revalidate, so a
// full load follows.
TEST_F(URLSessionCacheIntegrationTest, FreshResponsesComeFromTheCacheWithoutTheNetwork) {
    routes_->setResource("fresh",
                         {"fresh body", std::nullopt, std::nullopt, "max-age=60", "text/plain"});
    EXPECT_EQ(load("/cached/fresh"), "fresh body");
    EXPECT_EQ(load("/cached/fresh"), "fresh body");
    EXPECT_EQ(server_.requestCount(), 1u);
    EXPECT_EQ(lastResponse_->statusCode(), 200);

    // Once stale, and without validators, it is loaded again.
    clock().advance(std::chrono::seconds(61));
    // The body changes along with the expiry, so a wrongly reused response would show in the text
    // as well as in the request count.
    routes_->setResource("fresh",
                         {"new body", std::nullopt, std::nullopt, "max-age=60", "text/plain"});
    EXPECT_EQ(load("/cached/fresh"), "new body");
    EXPECT_EQ(server_.requestCount(), 2u);
}

TEST_F(URLSessionCacheIntegrationTest, StaleResponsesAreRevalidatedWithTheirETag) {
    // Despite its name, no-cache allows storing; it demands a check with the server before each
    // reuse. That makes the second load conditional although no time has passed.
    routes_->setResource("tagged",
                         {"tagged body", "\"v1\"", std::nullopt, "no-cache", "text/plain"});
    EXPECT_EQ(load("/cached/tagged"), "tagged body");
    EXPECT_EQ(load("/cached/tagged"), "tagged body");
    auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 2u);
    // Nothing was stored before the first load, so it had no tag to send.
    EXPECT_EQ(requests[0].header("If-None-Match"), "");
    EXPECT_EQ(requests[1].header("If-None-Match"), "\"v1\"");
    // The 304 was merged into the stored response: the caller sees the stored 200.
    EXPECT_EQ(lastResponse_->statusCode(), 200);
    EXPECT_EQ(lastResponse_->value("ETag"), "\"v1\"");

    // A changed resource answers the conditional request with the new body, which is stored.
    routes_->setResource("tagged", {"changed", "\"v2\"", std::nullopt, "no-cache", "text/plain"});
    EXPECT_EQ(load("/cached/tagged"), "changed");
    // This fourth load is the proof of storing: it can send "v2" only if the answer to the third
    // replaced the entry tagged "v1".
    EXPECT_EQ(load("/cached/tagged"), "changed");
    EXPECT_EQ(server_.lastRequest()->header("If-None-Match"), "\"v2\"");
}

TEST_F(URLSessionCacheIntegrationTest, RevalidatesWithLastModifiedWhenThereIsNoETag) {
    // Taken from the fixture's clock and formatted once, because the date must come back in
    // If-Modified-Since exactly as the server sent it.
    const std::string modified = http::formatHTTPDate(clock().date() - std::chrono::hours(1));
    routes_->setResource("dated",
                         {"dated body", std::nullopt, modified, "max-age=0", "text/plain"});
    EXPECT_EQ(load("/cached/dated"), "dated body");
    EXPECT_EQ(load("/cached/dated"), "dated body");
    EXPECT_EQ(server_.lastRequest()->header("If-Modified-Since"), modified);
}

TEST_F(URLSessionCacheIntegrationTest, CachePoliciesOfTheRequestApply) {
    // The response is fresh for 60 seconds and has a tag, so each request or missing request below
    // is due to the policy and not to the age of the entry.
    routes_->setResource("r", {"body", "\"e\"", std::nullopt, "max-age=60", "text/plain"});
    EXPECT_EQ(load("/cached/r", URLRequest::CachePolicy::reloadIgnoringLocalCacheData), "body");
    EXPECT_EQ(load("/cached/r", URLRequest::CachePolicy::reloadIgnoringLocalCacheData), "body");
    EXPECT_EQ(server_.requestCount(), 2u);
    // Ignoring the cache also means sending no condition, even though the first load has left a
    // tagged response.
    EXPECT_EQ(server_.lastRequest()->header("If-None-Match"), "");

    EXPECT_EQ(load("/cached/r", URLRequest::CachePolicy::reloadRevalidatingCacheData), "body");
    // The tag can only come from the loads above: a policy that ignores the cache when reading
    // still stores the answer. This check is the third request, made although the entry is fresh.
    EXPECT_EQ(server_.lastRequest()->header("If-None-Match"), "\"e\"");

    // Two hours is far beyond the 60 seconds, yet this policy takes stored data of any age, so the
    // count stays at 3.
    clock().advance(std::chrono::hours(2));
    EXPECT_EQ(load("/cached/r", URLRequest::CachePolicy::returnCacheDataElseLoad), "body");
    EXPECT_EQ(server_.requestCount(), 3u);

    std::atomic<bool> failed = false;
    // This path was never loaded, so the cache has nothing for it; the policy must then fail
    // without asking the server.
    URLRequest missing(url("/cached/none"), URLRequest::CachePolicy::returnCacheDataDontLoad);
    session_
        ->dataTask(missing,
                   [&](std::optional<Bytes>, URLResponsePtr, ErrorPtr error) {
                       // Becomes true for the expected error alone; data or another error leaves
                       // it false, and the wait below fails.
                       failed = isURLError(error, URLError::resourceUnavailable);
                   })
        ->resume();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return failed.load(); }));
    EXPECT_EQ(server_.requestCount(), 3u);
}

TEST_F(URLSessionCacheIntegrationTest, ResponsesThatForbidStoringAreNotStored) {
    // The two directives compete on purpose: no-store has to win over a max-age that would
    // otherwise make the response reusable.
    routes_->setResource(
        "private", {"secret", std::nullopt, std::nullopt, "no-store, max-age=60", "text/plain"});
    load("/cached/private");
    load("/cached/private");
    EXPECT_EQ(server_.requestCount(), 2u);
    EXPECT_FALSE(cache_->cachedResponse(URLRequest(url("/cached/private"))));
}

TEST_F(URLSessionCacheIntegrationTest, TheDelegateMayDeclineStoring) {
    // Answers the delegate's question with null, which means that nothing is to be stored.
    class Declining : public RecordingDelegate {
      public:
        void willCacheResponse(const SessionPtr&, const DataTaskPtr&, const CachedURLResponsePtr&,
                               CompletionHandler<void(CachedURLResponsePtr)> completion) override {
            completion(nullptr);
        }
    };
    auto delegate = std::make_shared<Declining>();
    auto session = URLSession::make(configuration_, delegate);
    sessions_.push_back(session);
    // Without the delegate's refusal this response would be stored, as the same headers are in the
    // tests above.
    routes_->setResource("x", {"body", std::nullopt, std::nullopt, "max-age=60", "text/plain"});
    session->dataTask(url("/cached/x"))->resume();
    ASSERT_TRUE(waitForCompletion(*delegate));
    EXPECT_FALSE(cache_->cachedResponse(URLRequest(url("/cached/x"))));
}

TEST_F(URLSessionCacheIntegrationTest, ServedFromCacheShowsInTheMetrics) {
    routes_->setResource("m", {"body", std::nullopt, std::nullopt, "max-age=60", "text/plain"});
    // Fills the cache through session_; the session below has its own delegate but shares that
    // cache through configuration_.
    load("/cached/m");
    auto delegate = std::make_shared<RecordingDelegate>();
    auto session = URLSession::make(configuration_, delegate);
    sessions_.push_back(session);
    session->dataTask(url("/cached/m"))->resume();
    ASSERT_TRUE(waitForCompletion(*delegate));
    EXPECT_EQ(text(delegate->data()), "body");
    ASSERT_TRUE(delegate->metrics());
    // A single transaction shows that the cache answered alone, with no network attempt beside it.
    ASSERT_EQ(delegate->metrics()->transactionMetrics.size(), 1u);
    EXPECT_EQ(delegate->metrics()->transactionMetrics[0].resourceFetchType,
              URLSessionTaskTransactionMetrics::ResourceFetchType::localCache);
}

TEST_F(URLSessionCacheIntegrationTest,
       StoredResponsesKeepNoCookiesAndCredentialedOnesStayInMemory) {
    // Changed on a copy, so the cookie policy does not reach configuration_. The copy still refers
    // to cache_, where the responses are looked up below.
    auto configuration = configuration_->copy();
    configuration->setHTTPCookieAcceptPolicy(HTTPCookieAcceptPolicy::always);
    auto session = makeSession(configuration);
    routes_->setResource("c", {"body", std::nullopt, std::nullopt, "max-age=60", "text/plain"});
    server_.on("GET", "/with-cookie",
               [](const LocalServer::Request&, LocalServer::Response& response) {
                   response.set_header("Cache-Control", "max-age=60");
                   response.set_header("Set-Cookie", "sid=secret; Path=/");
                   response.set_content("body", "text/plain");
               });
    session->dataTask(url("/with-cookie"))->resume();
    ASSERT_TRUE(waitForCompletion(*delegate_));
    auto stored = cache_->cachedResponse(URLRequest(url("/with-cookie")));
    ASSERT_TRUE(stored);
    auto response = std::dynamic_pointer_cast<const HTTPURLResponse>(stored->response());
    // Only the stored copy loses the header: the cookie itself was accepted, as the one entry in
    // the cookie storage shows.
    EXPECT_FALSE(response->value("Set-Cookie"));
    EXPECT_TRUE(configuration->httpCookieStorage()->cookies().size() == 1);

    URLRequest authorized(url("/cached/c"));
    authorized.setValue("Bearer secret", "Authorization");
    session->dataTask(authorized)->resume();
    // The same delegate serves both loads, so this waits for its second completion; waiting for
    // one would return at once.
    ASSERT_TRUE(waitForCompletion(*delegate_, 2));
    auto inMemory = cache_->cachedResponse(URLRequest(url("/cached/c")));
    ASSERT_TRUE(inMemory);
    EXPECT_EQ(inMemory->storagePolicy(), CachedURLResponse::StoragePolicy::allowedInMemoryOnly);
    // A new cache under the same name starts with empty memory, so it can find only what is in
    // files. The response to the request with credentials must be missing; the other one must be
    // there, which proves that the files are being read.
    URLCache reopened(1'000'000, 10'000'000, "TestCache");
    EXPECT_FALSE(reopened.cachedResponse(URLRequest(url("/cached/c"))));
    EXPECT_TRUE(reopened.cachedResponse(URLRequest(url("/with-cookie"))));
}

// The file of a stored response is written after the completion, on the cache's own queue: a
// load made right after the completion is still answered from the cache, also by a cache that
// keeps nothing in memory, and a cache opened on the same folder finds the file.
TEST_F(URLSessionCacheIntegrationTest, ALoadRightAfterTheCompletionFindsTheStoredResponse) {
    // A memory capacity of 0 leaves only the disk side to answer from, so the second load cannot
    // be served by a copy in memory.
    cache_ = std::make_shared<URLCache>(0, 10'000'000, "DiskOnly");
    configuration_->setURLCache(cache_);
    // The session made with the fixture was built on the earlier cache, so a new one is needed
    // after the change.
    session_ = makeSession(configuration_);
    routes_->setResource("disk",
                         {"disk body", std::nullopt, std::nullopt, "max-age=60", "text/plain"});
    EXPECT_EQ(load("/cached/disk"), "disk body");
    EXPECT_EQ(load("/cached/disk"), "disk body");
    EXPECT_EQ(server_.requestCount(), 1u);
    // Opened with no wait for the writing queue in between: finding the file must not depend on a
    // pause after the load.
    URLCache reopened(0, 10'000'000, "DiskOnly");
    auto stored = reopened.cachedResponse(URLRequest(url("/cached/disk")));
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::string(stored->data().begin(), stored->data().end()), "disk body");
}

// A resource loaded over and over, loaded again or revalidated each time, is stored after each
// load; its file is written again only when the answer changes.
TEST_F(URLSessionCacheIntegrationTest, AResourceLoadedOverAndOverIsWrittenAgainOnlyWhenChanged) {
    struct Case {
        std::string name;
        std::optional<std::string> entityTag;
        std::string cacheControl;
    };
    // The first case has no validator and is fetched in full each time; the second is confirmed
    // through its tag. Both store after each load, by different paths.
    const std::vector<Case> cases{{"loaded", std::nullopt, "max-age=0"},
                                  {"revalidated", "\"v1\"", "no-cache"}};
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const std::string path = "/cached/" + item.name;
        routes_->setResource(item.name, {"same body", item.entityTag, std::nullopt,
                                         item.cacheControl, "text/plain"});
        // Returns how many files were written during the given number of loads. Waiting before the
        // baseline is read keeps earlier writes out of the difference, and waiting after each load
        // settles its write before the next one.
        auto loadInTurns = [&](int times) {
            waitForURLCacheBatchesForTesting();
            const std::size_t before = urlCacheFilesWrittenForTesting();
            for (int i = 0; i < times; ++i) {
                // Each turn happens at a later clock time, so the zero expected below shows that
                // the passing of time alone causes no write.
                clock().advance(std::chrono::seconds(1));
                load(path);
                waitForURLCacheBatchesForTesting();
            }
            return urlCacheFilesWrittenForTesting() - before;
        };
        // The first answers may differ in the order of their header lines (a 304 merged in).
        EXPECT_GE(loadInTurns(3), 1u);
        // After three settling loads, twenty more with the same answer must not write a single
        // file.
        EXPECT_EQ(loadInTurns(20), 0u);
        // The tag has to change with the body; with the old one, the server would confirm the
        // stored text and the new body would never be sent. The case without a tag stays without
        // one.
        const auto changedTag =
            item.entityTag ? std::optional<std::string>("\"v2\"") : std::nullopt;
        routes_->setResource(
            item.name, {"changed body", changedTag, std::nullopt, item.cacheControl, "text/plain"});
        EXPECT_EQ(loadInTurns(1), 1u);
        EXPECT_EQ(load(path), "changed body");
        // Opened under the name cache_ uses, with no memory capacity, so the text compared below
        // comes from the rewritten file.
        URLCache reopened(0, 10'000'000, "TestCache");
        auto stored = reopened.cachedResponse(URLRequest(url(path)));
        ASSERT_TRUE(stored);
        EXPECT_EQ(std::string(stored->data().begin(), stored->data().end()), "changed body");
    }
}
