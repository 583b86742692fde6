/*
 * Checks a URL cache that answers a page's resource requests from a folder in the app bundle and
 * otherwise from ordinary stored responses. The fixture builds a small bundle on disk, and
 * requests carry the page's URL because files are found relative to the page's directory.
 * bundleResponse() shows the bundle's answer alone, while cachedResponse() also covers what was
 * stored.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "TestSupport/TestSupport.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPCache.h"

namespace {

class VKTHTTPCacheTest : public VeltraTest {
  protected:
    VKTHTTPCacheTest() {
        bundlePath_ = home().root() / "App.bundle";
        write("js/main.js", "console.log(1);");
        write("index.css", "body{}");
        write("data.unknownext", "??");
        // Lies in the bundle but beside the HTTPCache folder, so it exists and could be read if a
        // path climbed out by one level.
        std::ofstream(bundlePath_ / "secret.txt") << "outside";
        cache_ = std::make_shared<VKTHTTPCache>(100'000, 0, "Test", "HTTPCache",
                                                Bundle::make(bundlePath_));
    }

    // Paths are relative to the HTTPCache folder. The parent directories are created first because
    // ofstream doesn't make them; bundlePath_ must already be set.
    void write(const std::string& relative, const std::string& content) {
        const auto path = bundlePath_ / "HTTPCache" / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << content;
    }

    // With the default page the directory is /app/, so /app/js/main.js maps to js/main.js in the
    // folder. Passing nullopt leaves the request without a main document URL.
    URLRequest pageRequest(const std::string& resource,
                           std::optional<std::string> page = "https://s.example/app/index.html") {
        URLRequest request(URL::make(resource));
        if (page)
            request.setMainDocumentURL(URL::make(*page));
        return request;
    }

    std::string body(const CachedURLResponsePtr& response) {
        return std::string(response->data().begin(), response->data().end());
    }

    std::filesystem::path bundlePath_;
    std::shared_ptr<VKTHTTPCache> cache_;
};

}  // namespace

TEST_F(VKTHTTPCacheTest, ServesBundledFilesRelativeToThePage) {
    auto response = cache_->cachedResponse(pageRequest("https://s.example/app/js/main.js"));
    ASSERT_TRUE(response);
    EXPECT_EQ(body(response), "console.log(1);");
    auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response->response());
    ASSERT_TRUE(http);
    EXPECT_EQ(http->statusCode(), 200);
    // 315360000 seconds is 3650 days of 86400 seconds.
    EXPECT_EQ(http->value("Cache-Control"), "max-age=315360000");
    EXPECT_EQ(http->value("Connection"), "keep-alive");
    // The length in bytes of "console.log(1);".
    EXPECT_EQ(http->value("Content-Length"), "15");
    EXPECT_EQ(http->value("Content-Type"), "text/javascript");
    EXPECT_EQ(http->value("Server"), "VKA 8 Bundle");
    ASSERT_TRUE(http->value("Date"));
    // The same date in every bundled response of one build.
    auto again = cache_->bundleResponse(pageRequest("https://s.example/app/index.css"));
    EXPECT_EQ(std::dynamic_pointer_cast<const HTTPURLResponse>(again->response())->value("Date"),
              http->value("Date"));
    EXPECT_EQ(http->url()->absoluteString(), "https://s.example/app/js/main.js");
}

// Here the page's directory is just "/", the shortest base a resource path can be taken relative
// to.
TEST_F(VKTHTTPCacheTest, PagesAtTheRootFindTheirResources) {
    auto response = cache_->bundleResponse(
        pageRequest("https://s.example/js/main.js", "https://s.example/index.html"));
    ASSERT_TRUE(response);
    EXPECT_EQ(body(response), "console.log(1);");
}

// The file is still served; the header is left out instead of being filled with a default.
TEST_F(VKTHTTPCacheTest, UnknownExtensionsHaveNoContentType) {
    auto response = cache_->bundleResponse(pageRequest("https://s.example/app/data.unknownext"));
    ASSERT_TRUE(response);
    EXPECT_FALSE(std::dynamic_pointer_cast<const HTTPURLResponse>(response->response())
                     ->value("Content-Type"));
}

TEST_F(VKTHTTPCacheTest, RequestsTheBundleCannotAnswerFallBackToTheCache) {
    // In order: no page URL, a path shorter than the page's directory, a file that doesn't exist,
    // a directory, and three ways up to secret.txt. The last goes into js and then up two levels,
    // which ends at the same place as going up one from /app/.
    const std::vector<URLRequest> table{
        pageRequest("https://s.example/app/js/main.js", std::nullopt),
        pageRequest("https://s.example/ap"),
        pageRequest("https://s.example/app/missing.js"),
        pageRequest("https://s.example/app/js"),
        pageRequest("https://s.example/app/../secret.txt"),
        pageRequest("https://s.example/app/%2E%2E/secret.txt"),
        pageRequest("https://s.example/app/js/%2E%2E/%2E%2E/secret.txt"),
    };
    for (const auto& request : table) {
        SCOPED_TRACE(request.url()->absoluteString());
        EXPECT_FALSE(cache_->bundleResponse(request));
        // Nothing has been stored yet, so the fallback finds nothing either.
        EXPECT_FALSE(cache_->cachedResponse(request));
    }
    // The ordinary cache still answers.
    const auto stored = pageRequest("https://s.example/app/missing.js");
    // Uses a URL from the table that the bundle could not answer, so a hit below can come only
    // from the stored response.
    cache_->storeCachedResponse(
        std::make_shared<const CachedURLResponse>(
            HTTPURLResponse::make(*stored.url(), 200, "HTTP/1.1",
                                  HTTPHeaderFields{{"Cache-Control", "max-age=60"}}),
            Bytes{'x'}),
        stored);
    ASSERT_TRUE(cache_->cachedResponse(stored));
    EXPECT_EQ(body(cache_->cachedResponse(stored)), "x");
}

TEST_F(VKTHTTPCacheTest, WithoutTheFolderItIsAPlainURLCache) {
    auto plain = std::make_shared<VKTHTTPCache>(100'000, 0, "Test", "NoSuchFolder",
                                                Bundle::make(bundlePath_));
    EXPECT_FALSE(plain->bundleCacheURL());
    // The fixture's own cache serves this same request from the same bundle; only the folder name
    // differs.
    EXPECT_FALSE(plain->cachedResponse(pageRequest("https://s.example/app/js/main.js")));
    EXPECT_TRUE(cache_->bundleCacheURL());
}
