/*
 * Checks the URL cache through lookups, stores and removals, and the policy functions that decide
 * freshness, storability and the merging of a 304 answer. Small helpers build requests and
 * responses from strings and turn a miss into a fixed text, so one comparison covers hit and miss
 * alike. What reached the disk is seen by opening a second cache on the same folder name, often
 * with a memory capacity of 0 so that memory cannot answer. Time is the fixture's clock, moved by
 * hand, and tests that count files wait for the queued writes first.
 */
#include "Platform/URLLoading/URLCache.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/URLLoading/HTTPHeaderParsing.h"
#include "Platform/URLLoading/URLCachePolicy.h"
#include "Platform/URLLoading/URLSessionTesting.h"
#include "TestSupport/Sanitizers.h"
#include "TestSupport/VeltraTest.h"

#if VELTRA_ADDRESS_SANITIZER
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

namespace {

// Takes only addresses that parse, as the result of URL::make is dereferenced without a check.
URLRequest request(std::string_view text) {
    return URLRequest(*URL::make(text));
}

CachedURLResponsePtr cached(std::string_view address, std::string body,
                            HTTPURLResponse::HeaderLines lines = {}, int status = 200) {
    auto response = HTTPURLResponse::make(*URL::make(address), status, std::string("HTTP/1.1"),
                                          std::move(lines));
    return std::make_shared<const CachedURLResponse>(response, Bytes(body.begin(), body.end()));
}

std::string body(const CachedURLResponsePtr& response) {
    return response ? std::string(response->data().begin(), response->data().end()) : "<none>";
}

std::string etag(const CachedURLResponsePtr& response) {
    auto http =
        response ? std::dynamic_pointer_cast<const HTTPURLResponse>(response->response()) : nullptr;
    return http ? http->value("ETag").value_or("<none>") : "<none>";
}

// Dates as the files keep them.
std::chrono::milliseconds stored(Clock::Date date) {
    // Cutting to milliseconds lets a date still in memory, which may have finer ticks, compare
    // equal to the same date read back from a file.
    return std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch());
}

// The bytes the process's allocator has handed out and not got back.
std::int64_t allocatedBytes() {
#if VELTRA_ADDRESS_SANITIZER
    // The sanitizer puts its own allocator in place of malloc, so the C library's figures would
    // not cover the program's allocations.
    return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    return static_cast<std::int64_t>(mallinfo2().uordblks);
#endif
}

class URLCacheTest : public VeltraTest {
  protected:
    // Stores as sessions do, each store in a batch of the disk writer's own, the clock moved
    // after each; the number of files written.
    std::size_t storeInTurns(URLCache& cache, const std::string& address, const std::string& text,
                             const std::string& tag, int times) {
        // Writes queued before this call are let through first, so that they are not counted among
        // the stores below.
        waitForURLCacheBatchesForTesting();
        const std::size_t before = urlCacheFilesWrittenForTesting();
        for (int i = 0; i < times; ++i) {
            clock().advance(std::chrono::seconds(1));
            // A new response object is built on each turn, so an unchanged answer has to be
            // recognised by its content and not by its pointer.
            cache.storeCachedResponseWritingLater(cached(address, text, {{"ETag", tag}}),
                                                  request(address));
            // Waiting inside the loop keeps several stores out of one batch, where a single write
            // could stand for all of them and hide needless ones.
            waitForURLCacheBatchesForTesting();
        }
        // The counter takes no cache as argument, so only its growth over this call means
        // anything.
        return urlCacheFilesWrittenForTesting() - before;
    }
};

}  // namespace

TEST_F(URLCacheTest, StoresAndFindsByURLWithoutFragment) {
    // A disk capacity of 0 and no folder name make a cache that lives in memory only.
    URLCache cache(100'000, 0, std::nullopt);
    // The store's request carries a fragment and the lookup's does not, yet they match. The query
    // does count: x=2 misses.
    cache.storeCachedResponse(cached("https://h/a?x=1", "one"), request("https://h/a?x=1#frag"));
    EXPECT_EQ(body(cache.cachedResponse(request("https://h/a?x=1"))), "one");
    EXPECT_EQ(body(cache.cachedResponse(request("https://h/a?x=2"))), "<none>");
    EXPECT_GT(cache.currentMemoryUsage(), 0);
    cache.removeCachedResponse(request("https://h/a?x=1"));
    EXPECT_EQ(body(cache.cachedResponse(request("https://h/a?x=1"))), "<none>");
    // Usage falls back to exactly 0, so a removal must give back all that the store had counted.
    EXPECT_EQ(cache.currentMemoryUsage(), 0);
}

TEST_F(URLCacheTest, MatchesTheHeaderFieldsAResponseVariesOn) {
    URLCache cache(100'000, 0, std::nullopt);
    auto english = request("https://h/v");
    english.setValue("en", "Accept-Language");
    // Vary names the field in lower case while the request sets it capitalised, so field names
    // have to match whatever their case.
    cache.storeCachedResponse(cached("https://h/v", "hello", {{"Vary", "accept-language"}}),
                              english);
    EXPECT_EQ(body(cache.cachedResponse(english)), "hello");
    auto german = request("https://h/v");
    german.setValue("de", "Accept-Language");
    EXPECT_EQ(body(cache.cachedResponse(german)), "<none>");
    // A request without the field differs from one that said "en", so it misses just as "de" does.
    EXPECT_EQ(body(cache.cachedResponse(request("https://h/v"))), "<none>");

    // "Vary: *" matches no request, not even the one it was stored with.
    cache.storeCachedResponse(cached("https://h/star", "x", {{"Vary", "*"}}),
                              request("https://h/star"));
    EXPECT_EQ(body(cache.cachedResponse(request("https://h/star"))), "<none>");
}

TEST_F(URLCacheTest, KeepsTheDiskPartAcrossInstances) {
    {
        // The inner scope destroys this cache before the folder is opened again, so the second
        // cache has nothing but the files to go by.
        URLCache cache(100'000, 1'000'000, "Persisted");
        cache.storeCachedResponse(
            cached("https://h/d", "on disk", {{"ETag", "\"1\""}, {"Set-Cookie", "a=1"}}),
            request("https://h/d"));
        // Only the response is taken from the helper; the body is the single byte 'm', which is
        // why the lookup expects "m" and not "memory".
        auto memoryOnly = std::make_shared<const CachedURLResponse>(
            cached("https://h/m", "memory")->response(), Bytes{'m'}, UserInfo{},
            CachedURLResponse::StoragePolicy::allowedInMemoryOnly);
        cache.storeCachedResponse(memoryOnly, request("https://h/m"));
        EXPECT_EQ(body(cache.cachedResponse(request("https://h/m"))), "m");
        EXPECT_GT(cache.currentDiskUsage(), 0);
    }
    URLCache reopened(100'000, 1'000'000, "Persisted");
    auto found = reopened.cachedResponse(request("https://h/d"));
    EXPECT_EQ(body(found), "on disk");
    auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(found->response());
    ASSERT_TRUE(http);
    EXPECT_EQ(http->statusCode(), 200);
    EXPECT_EQ(http->value("ETag"), "\"1\"");
    // The first cache answered this one from memory. Its storage policy kept it off the disk, so a
    // new cache misses.
    EXPECT_EQ(body(reopened.cachedResponse(request("https://h/m"))), "<none>");
    EXPECT_EQ(reopened.diskDirectory(), ApplicationHome::cachesDirectory() / "Persisted");
}

// What a session stores is found at once, though its file is written later on the cache's own
// queue; a second cache on the same folder finds it too.
TEST_F(URLCacheTest, AStoreWrittenLaterIsFoundAtOnce) {
    // No memory part: only the queued entry or its file can answer.
    URLCache cache(0, 1'000'000, "Later");
    cache.storeCachedResponseWritingLater(cached("https://h/l", "later"), request("https://h/l"));
    EXPECT_EQ(body(cache.cachedResponse(request("https://h/l"))), "later");
    // Answered from the queued entry, or left to the disk (nothing at hand) once the file is
    // there: never "none", which would keep the session from reading the file.
    const auto atHand = cache.responseAtHand(request("https://h/l"));
    EXPECT_TRUE(!atHand || body(*atHand) == "later");
    URLCache reopened(0, 1'000'000, "Later");
    EXPECT_EQ(body(reopened.cachedResponse(request("https://h/l"))), "later");
    EXPECT_GT(reopened.currentDiskUsage(), 0);
}

// A folder deleted before its queued writes ran (a temporary home removed at the end of a test)
// is not made again by them.
TEST_F(URLCacheTest, QueuedWritesDoNotMakeADeletedFolderAgain) {
    URLCache cache(0, 1'000'000, "Deleted");
    cache.storeCachedResponseWritingLater(cached("https://h/1", "one"), request("https://h/1"));
    cache.storeCachedResponseWritingLater(cached("https://h/2", "two"), request("https://h/2"));
    const auto folder = *cache.diskDirectory();
    // If the writer has already run, its files go with the folder. If it has not, it must find the
    // folder gone and leave it so.
    std::filesystem::remove_all(folder);
    // Has the queued writes done.
    URLCache reopened(0, 1'000'000, "Deleted");
    EXPECT_EQ(body(reopened.cachedResponse(request("https://h/1"))), "<none>");
    // Opening the second cache and asking it for an answer must not bring the folder back either.
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// A change made after a store that is still queued wins over it, on disk as in lookups.
TEST_F(URLCacheTest, ALaterChangeWinsOverAQueuedWrite) {
    // Each change runs straight after a queued store of "first", usually before that store has
    // reached the disk. expected is what a cache opened afterwards on the folder finds.
    struct Case {
        std::string name;
        std::function<void(URLCache&, const URLRequest&)> change;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"stored at once",
         [](URLCache& c, const URLRequest& r) {
             c.storeCachedResponse(cached("https://h/w", "at once"), r);
         },
         "at once"},
        {"stored later again",
         [](URLCache& c, const URLRequest& r) {
             c.storeCachedResponseWritingLater(cached("https://h/w", "again"), r);
         },
         "again"},
        {"removed", [](URLCache& c, const URLRequest& r) { c.removeCachedResponse(r); }, "<none>"},
        {"all removed", [](URLCache& c, const URLRequest&) { c.removeAllCachedResponses(); },
         "<none>"},
        {"memory only",
         [](URLCache& c, const URLRequest& r) {
             // The new answer may not go to disk, but it still replaces the old one there: "first"
             // must not come back from the folder.
             c.storeCachedResponse(
                 std::make_shared<const CachedURLResponse>(
                     cached("https://h/w", "")->response(), Bytes{'m'}, UserInfo{},
                     CachedURLResponse::StoragePolicy::allowedInMemoryOnly),
                 r);
         },
         "<none>"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // Each case gets a folder of its own, so that files left by one cannot answer in the next.
        const std::string folder = "Wins " + item.name;
        const auto address = request("https://h/w");
        URLCache cache(0, 1'000'000, folder);
        cache.storeCachedResponseWritingLater(cached("https://h/w", "first"), address);
        item.change(cache, address);
        // For the memory-only case just the folder is checked, through the second cache below.
        if (item.name != "memory only") {
            EXPECT_EQ(body(cache.cachedResponse(address)), item.expected);
        }
        // The first cache is still open, so its queued changes have to be on disk by the time this
        // one answers, without help from its destructor.
        URLCache reopened(0, 1'000'000, folder);
        EXPECT_EQ(body(reopened.cachedResponse(address)), item.expected);
    }
}

// What the loading thread may answer without a file read, and what it must leave to the disk.
TEST_F(URLCacheTest, AnswersAtHandOnlyWhatNeedsNoFileRead) {
    {
        URLCache cache(100'000, 1'000'000, "AtHand");
        cache.storeCachedResponse(cached("https://h/d", "on disk"), request("https://h/d"));
    }
    URLCache reopened(100'000, 1'000'000, "AtHand");
    // The folder has not been read yet: nothing can be told of any request.
    EXPECT_FALSE(reopened.responseAtHand(request("https://h/d")));
    EXPECT_FALSE(reopened.responseAtHand(request("https://h/unknown")));
    // This lookup reads the folder and brings the answer into memory. The checks below rely on
    // both effects.
    EXPECT_EQ(body(reopened.cachedResponse(request("https://h/d"))), "on disk");
    // Now in memory; and the folder's index tells what is not on the disk.
    auto inMemory = reopened.responseAtHand(request("https://h/d"));
    ASSERT_TRUE(inMemory);
    EXPECT_EQ(body(*inMemory), "on disk");
    auto absent = reopened.responseAtHand(request("https://h/unknown"));
    // The optional is set but holds a null pointer: a known miss, which the caller can act on
    // without touching the disk.
    ASSERT_TRUE(absent);
    EXPECT_FALSE(*absent);

    // Without a disk part there is no folder to wait for, so a miss is known from the very first
    // call.
    URLCache memoryOnly(100'000, 0, std::nullopt);
    auto none = memoryOnly.responseAtHand(request("https://h/x"));
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
}

TEST_F(URLCacheTest, EvictsTheLeastRecentlyUsedFirst) {
    URLCache cache(0, 10'000, "Small");
    // Forty bodies of 300 bytes make 12,000, more than the capacity of 10,000 before any headers
    // are counted, so some entries must go. Each is still small enough to be kept: a twentieth of
    // the capacity is 500, which the 600-byte body further down exceeds.
    const std::string filler(300, 'x');
    for (int i = 0; i < 40; ++i)
        cache.storeCachedResponse(cached("https://h/" + std::to_string(i), filler),
                                  request("https://h/" + std::to_string(i)));
    EXPECT_LE(cache.currentDiskUsage(), 10'000);
    // Nothing was looked up between the stores, so number 0 is the least recently used and goes
    // first, while 39 is the newest and stays.
    EXPECT_EQ(body(cache.cachedResponse(request("https://h/0"))), "<none>");
    EXPECT_EQ(body(cache.cachedResponse(request("https://h/39"))), filler);

    // Larger than a twentieth of the capacity: not kept.
    cache.storeCachedResponse(cached("https://h/big", std::string(600, 'b')),
                              request("https://h/big"));
    EXPECT_EQ(body(cache.cachedResponse(request("https://h/big"))), "<none>");
}

TEST_F(URLCacheTest, ForgetsDamagedFiles) {
    URLCache cache(0, 1'000'000, "Damaged");
    cache.storeCachedResponse(cached("https://h/x", "fine"), request("https://h/x"));
    // Every file in the folder is overwritten, whatever its role. Each stream closes at the end of
    // its turn, so the garbage is on disk before the second cache opens.
    for (const auto& entry : std::filesystem::directory_iterator(*cache.diskDirectory())) {
        std::ofstream out(entry.path(), std::ios::trunc);
        out << "garbage";
    }
    URLCache reopened(0, 1'000'000, "Damaged");
    EXPECT_EQ(body(reopened.cachedResponse(request("https://h/x"))), "<none>");
    // A file that cannot be read must not count towards the capacity either, or damaged entries
    // would take up room for good.
    EXPECT_EQ(reopened.currentDiskUsage(), 0);
}

TEST_F(URLCacheTest, RemovesAllOrRecentResponses) {
    URLCache cache(100'000, 1'000'000, "Removal");
    cache.storeCachedResponse(cached("https://h/old", "old"), request("https://h/old"));
    clock().advance(std::chrono::seconds(10));
    // "new" is stored at this very moment, as the clock does not move in between, so the removal
    // has to include answers dated exactly at the limit. "old" is ten seconds earlier and stays.
    const auto since = clock().date();
    cache.storeCachedResponse(cached("https://h/new", "new"), request("https://h/new"));
    cache.removeCachedResponses(since);
    EXPECT_EQ(body(cache.cachedResponse(request("https://h/new"))), "<none>");
    EXPECT_EQ(body(cache.cachedResponse(request("https://h/old"))), "old");
    cache.removeAllCachedResponses();
    EXPECT_EQ(body(cache.cachedResponse(request("https://h/old"))), "<none>");
    EXPECT_EQ(cache.currentDiskUsage(), 0);
}

TEST_F(URLCacheTest, KeepsPlainResponses) {
    URLCache cache(0, 1'000'000, "Plain");
    // A response without status or header lines: its type, expected length and encoding have to be
    // kept in their own right.
    auto response = std::make_shared<const URLResponse>(*URL::make("file:///tmp/a.txt"),
                                                        "text/plain", 3, "utf-8");
    cache.storeCachedResponse(
        std::make_shared<const CachedURLResponse>(response, Bytes{'a', 'b', 'c'}),
        request("file:///tmp/a.txt"));
    URLCache reopened(0, 1'000'000, "Plain");
    auto found = reopened.cachedResponse(request("file:///tmp/a.txt"));
    ASSERT_TRUE(found);
    // The kind of response survives the disk as well: a plain one must not come back as an HTTP
    // response.
    EXPECT_FALSE(std::dynamic_pointer_cast<const HTTPURLResponse>(found->response()));
    EXPECT_EQ(found->response()->mimeType(), "text/plain");
    EXPECT_EQ(found->response()->textEncodingName(), "utf-8");
}

TEST_F(URLCacheTest, SubclassesAnswerFirst) {
    // A subclass with answers of its own overrides both lookups, and they must agree: the quick
    // one may not report a miss for something the full one can supply.
    class Bundled : public URLCache {
      public:
        using URLCache::URLCache;
        CachedURLResponsePtr cachedResponse(const URLRequest& request) override {
            if (request.url()->path() == "/bundled")
                return cached("https://h/bundled", "from the bundle");
            return URLCache::cachedResponse(request);
        }
        // Returning nullopt for the bundled path means "ask cachedResponse()". The base class,
        // having no disk part here, would report a known miss, and a caller that trusts it would
        // never reach the bundled answer.
        std::optional<CachedURLResponsePtr> responseAtHand(const URLRequest& request) override {
            if (request.url()->path() == "/bundled")
                return std::nullopt;
            return URLCache::responseAtHand(request);
        }
    };
    Bundled cache(100'000, 0, std::nullopt);
    // The calls go through the base type, as a session's would, so they reach the overrides only
    // by virtual dispatch.
    URLCache& base = cache;
    EXPECT_FALSE(base.responseAtHand(request("https://h/bundled")));
    EXPECT_EQ(body(base.cachedResponse(request("https://h/bundled"))), "from the bundle");
    EXPECT_EQ(body(base.cachedResponse(request("https://h/other"))), "<none>");
}

TEST_F(URLCacheTest, DecidesFreshnessAsRFC7234Says) {
    const std::string now = http::formatHTTPDate(clock().date());
    // An age of 3,600 seconds, well past the max-age of 60 it is paired with.
    const std::string hourAgo = http::formatHTTPDate(clock().date() - std::chrono::hours(1));
    const std::string later = http::formatHTTPDate(clock().date() + std::chrono::seconds(30));
    using Use = cachepolicy::Decision::Use;
    struct Case {
        std::string name;
        HTTPURLResponse::HeaderLines lines;
        std::optional<std::string> requestCacheControl;
        Use expected;
    };
    // An outdated answer gives revalidate when it has an ETag and load when it has no validator to
    // ask with. "age header" is outdated because 100 exceeds 60. In "heuristic" no lifetime is
    // stated, but the last change was ten days ago, so any positive share of that covers an age of
    // 0. In "request max-age" the request's 0 overrides the answer's 60.
    const std::vector<Case> cases{
        {"max-age", {{"Cache-Control", "max-age=60"}, {"Date", now}}, std::nullopt, Use::cached},
        {"max-age passed",
         {{"Cache-Control", "max-age=60"}, {"Date", hourAgo}},
         std::nullopt,
         Use::load},
        {"age header", {{"Cache-Control", "max-age=60"}, {"Age", "100"}}, std::nullopt, Use::load},
        {"expires", {{"Expires", later}, {"Date", now}}, std::nullopt, Use::cached},
        {"bad expires", {{"Expires", "0"}, {"ETag", "\"a\""}}, std::nullopt, Use::revalidate},
        {"no-cache",
         {{"Cache-Control", "no-cache, max-age=60"}, {"ETag", "\"a\""}},
         std::nullopt,
         Use::revalidate},
        {"heuristic",
         {{"Last-Modified", http::formatHTTPDate(clock().date() - std::chrono::hours(24 * 10))},
          {"Date", now}},
         std::nullopt,
         Use::cached},
        {"nothing", {}, std::nullopt, Use::load},
        {"validator only", {{"ETag", "\"a\""}}, std::nullopt, Use::revalidate},
        {"request no-cache",
         {{"Cache-Control", "max-age=60"}, {"ETag", "\"a\""}},
         "no-cache",
         Use::revalidate},
        {"request max-age",
         {{"Cache-Control", "max-age=60"}, {"Date", now}},
         "max-age=0",
         Use::load},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stored = cached("https://h/x", "b", c.lines);
        auto r = request("https://h/x");
        if (c.requestCacheControl)
            r.setValue(*c.requestCacheControl, "Cache-Control");
        // The last argument asks for revalidation whatever the age; here it is false, so the
        // headers alone decide.
        EXPECT_EQ(cachepolicy::decide(r, *stored, clock().date(), false).use, c.expected);
    }
    // Fresh for 60 seconds and so usable as it is, but the true below forces a check with the
    // server, and the ETag supplies the If-None-Match value for it.
    auto withTag = cached("https://h/x", "b", {{"Cache-Control", "max-age=60"}, {"ETag", "\"t\""}});
    auto always = cachepolicy::decide(request("https://h/x"), *withTag, clock().date(), true);
    EXPECT_EQ(always.use, Use::revalidate);
    EXPECT_EQ(always.conditionalHeaders.at("If-None-Match"), "\"t\"");
}

TEST_F(URLCacheTest, DecidesWhatMayBeStored) {
    struct Case {
        std::string method;
        int status;
        HTTPURLResponse::HeaderLines lines;
        bool storable;
    };
    // 200 and 404 may be stored without any caching header, 302 only with a stated lifetime. POST
    // and 206 are refused even with one. "Vary: *" is refused too, since no later request could
    // match it.
    const std::vector<Case> cases{
        {"GET", 200, {}, true},
        {"GET", 404, {}, true},
        {"POST", 200, {{"Cache-Control", "max-age=60"}}, false},
        {"GET", 200, {{"Cache-Control", "no-store"}}, false},
        {"GET", 302, {}, false},
        {"GET", 302, {{"Cache-Control", "max-age=60"}}, true},
        {"GET", 206, {{"Cache-Control", "max-age=60"}}, false},
        {"GET", 200, {{"Vary", "*"}}, false},
        {"GET", 500, {}, false},
    };
    for (const Case& c : cases) {
        auto r = request("https://h/x");
        r.setHTTPMethod(c.method);
        auto response =
            HTTPURLResponse::make(*URL::make("https://h/x"), c.status, std::nullopt, c.lines);
        // The method and status are printed on failure because these rows have no name. Rows that
        // share both differ only in their header lines.
        EXPECT_EQ(cachepolicy::isStorable(r, *response), c.storable) << c.method << " " << c.status;
    }
    // A request for a byte range is to pass the cache by, even when the range covers the whole
    // resource, as "bytes=0-" does.
    auto bypass = request("https://h/x");
    bypass.setValue("bytes=0-", "Range");
    EXPECT_TRUE(cachepolicy::requestBypassesCache(bypass));
    EXPECT_FALSE(cachepolicy::requestBypassesCache(request("https://h/x")));
}

TEST_F(URLCacheTest, MergesANotModifiedAnswer) {
    auto stored = cached("https://h/x", "body",
                         {{"ETag", "\"1\""},
                          {"Cache-Control", "max-age=0"},
                          {"Content-Type", "text/plain"},
                          {"X-Old", "kept"}});
    // The 304 renews the lifetime, but its Content-Length of 0 describes its own empty body and
    // its Content-Type is not the stored one's. Neither may reach the merged answer.
    auto notModified = HTTPURLResponse::make(
        *URL::make("https://h/x"), 304, std::nullopt,
        HTTPURLResponse::HeaderLines{
            {"Cache-Control", "max-age=60"}, {"Content-Length", "0"}, {"Content-Type", "x/y"}});
    // Moves the clock off the time of the store, so the merged answer's date shows that it came
    // from the merge.
    clock().advance(std::chrono::seconds(5));
    auto merged = cachepolicy::mergeNotModified(*stored, *notModified, clock().date());
    ASSERT_TRUE(merged);
    auto response = std::dynamic_pointer_cast<const HTTPURLResponse>(merged->response());
    // The merged answer keeps the stored status of 200; a 304 handed on would leave the caller
    // without a usable response.
    EXPECT_EQ(response->statusCode(), 200);
    EXPECT_EQ(response->value("Cache-Control"), "max-age=60");
    EXPECT_EQ(response->value("Content-Type"), "text/plain");
    EXPECT_EQ(response->value("X-Old"), "kept");
    EXPECT_FALSE(response->value("Content-Length"));
    EXPECT_EQ(body(merged), "body");
    EXPECT_EQ(merged->date(), clock().date());
}

// A resource loaded over and over is stored each time: its file is written again only when the
// answer changed, whether the memory part or only the disk part knows the stored one.
TEST_F(URLCacheTest, WritesAnAnswerStoredAgainOnlyWhenItChanged) {
    // With 100,000 the memory part can recognise the repeated answer; with 0 only the disk part
    // can.
    for (const std::int64_t memory : {100'000, 0}) {
        SCOPED_TRACE(memory);
        const std::string folder = "Again " + std::to_string(memory);
        const std::string address = "https://h/again";
        URLCache cache(memory, 1'000'000, folder);
        // The first of the hundred stores writes the file and the other 99 write nothing.
        EXPECT_EQ(storeInTurns(cache, address, "same", "\"1\"", 100), 1u);
        auto found = cache.cachedResponse(request(address));
        EXPECT_EQ(body(found), "same");
        ASSERT_TRUE(found);
        // The file was written on the first turn, 99 seconds before the last, yet the answer has
        // to carry the last store's date.
        EXPECT_EQ(stored(found->date()), stored(clock().date()));  // ages from the last store

        // First only the body changes, then only the ETag, and each causes one write. The five
        // equal stores that follow cause none, so both parts belong to the comparison.
        EXPECT_EQ(storeInTurns(cache, address, "changed", "\"1\"", 1), 1u);
        EXPECT_EQ(storeInTurns(cache, address, "changed", "\"2\"", 1), 1u);
        EXPECT_EQ(storeInTurns(cache, address, "changed", "\"2\"", 5), 0u);
        // No memory part, so the body and ETag checked below come from the file.
        URLCache reopened(0, 1'000'000, folder);
        found = reopened.cachedResponse(request(address));
        EXPECT_EQ(body(found), "changed");
        EXPECT_EQ(etag(found), "\"2\"");
    }
}

// The date of the last store of an unchanged answer, which its freshness and
// removeCachedResponses() go by, reaches the file by the time another cache reads the folder.
TEST_F(URLCacheTest, KeepsTheDateOfTheLastStoreOfAnUnchangedAnswer) {
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "cache closed" : "cache open");
        const std::string folder = closed ? "Dated closed" : "Dated open";
        const std::string address = "https://h/dated";
        // Held by pointer so that one variant can destroy the cache before the folder is read
        // again. The other leaves it open, and the date must get there without its destructor.
        auto cache = std::make_unique<URLCache>(100'000, 1'000'000, folder);
        cache->storeCachedResponse(cached(address, "same", {{"ETag", "\"1\""}}), request(address));
        // Three more stores, a second apart and with the same content, leave the last date three
        // seconds after the one first stored.
        storeInTurns(*cache, address, "same", "\"1\"", 3);
        const Clock::Date last = clock().date();
        if (closed)
            cache.reset();
        URLCache reopened(0, 1'000'000, folder);
        auto found = reopened.cachedResponse(request(address));
        ASSERT_TRUE(found);
        EXPECT_EQ(stored(found->date()), stored(last));
        // The limit is half a second before the last store but two and a half after the first. An
        // answer that still had its first date would survive this removal.
        reopened.removeCachedResponses(last - std::chrono::milliseconds(500));
        EXPECT_EQ(body(reopened.cachedResponse(request(address))), "<none>");
    }
}

// The memory part's capacity bounds the memory it takes, also for many small answers, whose
// header lines, table of fields, URL and bookkeeping outweigh their bodies: a session that loads
// thousands of API items must not grow past its cache's bound.
TEST_F(URLCacheTest, TheMemoryCapacityBoundsTheMemoryOfSmallAnswers) {
    // 5,000 bodies of 80 bytes add up to exactly 400,000, so a cache that counted bodies alone
    // would keep them all, with their headers on top, and fail the check on held memory.
    constexpr std::int64_t capacity = 400'000;
    URLCache cache(capacity, 0, std::nullopt);
    // Builds the address and answer for a number. The number is part of the address and the ETag,
    // so no two items share an entry.
    const auto item = [](int n) {
        const std::string address =
            "https://kx.example/prweb/api/application/v2/qxItems/" + std::to_string(n);
        HTTPURLResponse::HeaderLines lines{
            {"Cache-Control", "private, max-age=60"},
            {"Content-Type", "application/json;charset=utf-8"},
            {"Content-Length", "80"},
            {"ETag", "\"qx-item-" + std::to_string(n) + "\""},
            {"Date", "Mon, 06 May 2024 08:00:00 GMT"},
            {"Keep-Alive", "timeout=5, max=100"},
        };
        return std::make_pair(address, cached(address, std::string(80, 'q'), std::move(lines)));
    };
    // Taken after the cache is made and before the first item, so the difference is what the loop
    // leaves allocated.
    const std::int64_t before = allocatedBytes();
    for (int n = 0; n < 5'000; ++n) {
        auto [address, response] = item(n);
        // The field table, as the session's answers have it made.
        (void)std::dynamic_pointer_cast<const HTTPURLResponse>(response->response())
            ->allHeaderFields();
        // The response is moved in, so the loop keeps no pointer of its own and an evicted
        // answer's memory can really be freed.
        cache.storeCachedResponse(std::move(response), request(address));
    }
    const std::int64_t held = allocatedBytes() - before;
    EXPECT_LE(cache.currentMemoryUsage(), capacity);
    // The allocator's figure may exceed the cache's own count by a quarter, up to 500,000 bytes.
    // The count is printed on failure to show how far the two are apart.
    EXPECT_LE(held, capacity + capacity / 4) << cache.currentMemoryUsage();
    // The latest answers are there.
    EXPECT_EQ(body(cache.cachedResponse(request(item(4'999).first))), std::string(80, 'q'));
}
