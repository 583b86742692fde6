// Attachments a portal page navigates to reach the application's navigation delegate as
// downloads: loaded once by the SDK's session, streamed to the file the application chooses, and
// never left half-written.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "Platform/URLLoading/URLError.h"
#include "TestSupport/RefusingPort.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraMobileSDK/Tests/WebView/ProxyTestSupport.h"

namespace {

namespace fs = std::filesystem;
using Request = LocalServer::Request;
using Response = LocalServer::Response;

constexpr std::size_t fileSize = 64u * 1024 * 1024;
constexpr std::size_t heldAt = 32u * 1024 * 1024;

// The application's side: a navigation delegate that keeps the platform's default decisions and
// saves every download into one folder under its suggested name.
class SavingNavigationDelegate : public NavigationLog, public WKDownloadDelegate {
  public:
    explicit SavingNavigationDelegate(fs::path folder) : folder_(std::move(folder)) {}

    void navigationResponseDidBecomeDownload(const WebViewPtr&, const WKNavigationResponse&,
                                             const std::shared_ptr<WKDownload>& download) override {
        downloads.push_back(download);
        download->setDelegate(self);
    }
    void navigationActionDidBecomeDownload(const WebViewPtr&, const WKNavigationAction&,
                                           const std::shared_ptr<WKDownload>& download) override {
        downloads.push_back(download);
        download->setDelegate(self);
    }
    void decideDestinationUsingResponse(
        const DownloadPtr&, const URLResponsePtr&, const std::string& suggestedFilename,
        CompletionHandler<void(std::optional<URL>)> completionHandler) override {
        names.push_back(suggestedFilename);
        completionHandler(URL::fileURL(folder_ / suggestedFilename));
    }
    void downloadDidFinish(const DownloadPtr&) override { ends.push_back("finished"); }
    void didFailWithError(const DownloadPtr&, ErrorPtr error, std::optional<Bytes>) override {
        ends.push_back("failed " + std::to_string(error->code()));
        errors.push_back(std::move(error));
    }

    std::weak_ptr<WKDownloadDelegate> self;
    std::vector<std::shared_ptr<WKDownload>> downloads;
    std::vector<std::string> names;
    std::vector<std::string> ends;
    std::vector<ErrorPtr> errors;

  private:
    fs::path folder_;
};

class ProxyBrowserDownloadTest : public ProxyBrowserTest {
  protected:
    ProxyBrowserDownloadTest() {
        saving->self = saving;
        navigation = saving;
        webView->setNavigationDelegate(navigation);
        // /KXAuth/files/report: 64 MiB, held after its first half until the test lets it go.
        // /KXAuth/files/broken: announces 4 MiB and breaks off after 1 MiB.
        server.on(
            "GET", "/KXAuth/files/*", [files = files](const Request& request, Response& response) {
                const bool broken = request.path.ends_with("/broken");
                {
                    std::lock_guard lock(files->mutex);
                    ++files->requests[request.path];
                }
                response.set_header("Content-Disposition",
                                    broken ? "attachment; filename=\"qx-broken.bin\""
                                           : "attachment; filename*=UTF-8''qx-report%20%C3%A9.bin");
                response.set_content_provider(
                    broken ? 4 * 1024 * 1024 : fileSize, "application/octet-stream",
                    [files, broken, held = false](std::size_t offset, std::size_t length,
                                                  httplib::DataSink& sink) mutable {
                        if (broken && offset >= 1024 * 1024)
                            return false;
                        if (!broken && offset >= heldAt && !held) {
                            held = true;
                            if (!files->rest.wait())
                                return false;
                        }
                        const std::string piece = HTTPTestRoutes::pattern(
                            offset, std::min<std::size_t>(length, 64 * 1024));
                        return sink.write(piece.data(), piece.size());
                    });
            });
        // /KXAuth/export/cases: a CSV export that names no file; the cookies it came with.
        server.on("GET", "/KXAuth/export/cases",
                  [files = files](const Request& request, Response& response) {
                      {
                          std::lock_guard lock(files->mutex);
                          ++files->requests[request.path];
                          files->cookies = request.get_header_value("Cookie");
                      }
                      response.set_content("qx,qy\n1,2\n", "text/csv");
                  });
    }
    ~ProxyBrowserDownloadTest() override { files->rest.open(); }

    // Where nothing listens.
    const RefusingPort refusing;

    int requestsOf(const std::string& path) {
        std::lock_guard lock(files->mutex);
        return files->requests[path];
    }

    // Shared with the server's threads, which may still serve a file after the test's end.
    struct Files {
        std::mutex mutex;
        std::map<std::string, int> requests;
        std::string cookies;
        HTTPTestRoutes::Gate rest;
    };
    std::shared_ptr<Files> files = std::make_shared<Files>();
    TemporaryDirectory folder{"sdk-downloads"};
    std::shared_ptr<SavingNavigationDelegate> saving =
        std::make_shared<SavingNavigationDelegate>(folder.path());
};

TEST_F(ProxyBrowserDownloadTest, AnAttachmentIsLoadedOnceAndStreamedToTheApplicationsFile) {
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    evaluateText("location.href = '/KXAuth/files/report'; 'going'");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return saving->names.size() == 1; }));
    EXPECT_EQ(saving->names[0], "qx-report é.bin");
    const fs::path target = folder.path() / "qx-report é.bin";

    // While the server holds the second half, the first is in the file already: the body goes
    // to the disk as it comes, not into memory.
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        for (const auto& entry : fs::directory_iterator(folder.path())) {
            if (entry.file_size() >= heldAt - 8 * 1024 * 1024)
                return true;
        }
        return false;
    }));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(saving->ends.empty());
    files->rest.open();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !saving->ends.empty(); }));
    EXPECT_EQ(saving->ends, std::vector<std::string>{"finished"});
    ASSERT_EQ(fs::file_size(target), fileSize);
    std::ifstream in(target, std::ios::binary);
    BodyDigest digest;
    std::string chunk(1024 * 1024, '\0');
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0)
        digest.add(std::string_view(chunk.data(), static_cast<std::size_t>(in.gcount())));
    EXPECT_EQ(digest.text(), bodyDigest(HTTPTestRoutes::pattern(0, fileSize)));
    // One request reached the server: the browser fetched nothing of its own.
    EXPECT_EQ(requestsOf("/KXAuth/files/report"), 1);
    EXPECT_EQ(evaluateText("location.pathname"), "/KXAuth/portal/index.html");
    EXPECT_TRUE(waitUntilProxyIsIdle());
}

TEST_F(ProxyBrowserDownloadTest, AnAttachmentItsServerBreaksOffFailsAndLeavesNoFile) {
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    evaluateText("location.href = '/KXAuth/files/broken'; 'going'");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !saving->ends.empty(); }));
    ASSERT_EQ(saving->ends.size(), 1u);
    EXPECT_TRUE(saving->ends[0].starts_with("failed ")) << saving->ends[0];
    EXPECT_NE(saving->ends[0], "failed -999");
    EXPECT_TRUE(fs::is_empty(folder.path()));
    EXPECT_EQ(requestsOf("/KXAuth/files/broken"), 1);
}

// The common export: a script saves its link on an anchor it never adds to the page.
TEST_F(ProxyBrowserDownloadTest, ALinkThePageSavesIsLoadedOnceWithTheSessionsCookies) {
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    evaluateText(
        "{ const a = document.createElement('a'); a.href = '/KXAuth/export/cases'; "
        "a.download = 'qx-cases.csv'; a.click(); } 'saving'");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !saving->ends.empty(); }));
    EXPECT_EQ(saving->ends, std::vector<std::string>{"finished"});
    EXPECT_EQ(saving->names, std::vector<std::string>{"qx-cases.csv"});
    std::ifstream in(folder.path() / "qx-cases.csv", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "qx,qy\n1,2\n");
    EXPECT_EQ(requestsOf("/KXAuth/export/cases"), 1);
    {
        std::lock_guard lock(files->mutex);
        EXPECT_EQ(files->cookies, "Veltra-RULES=session-1");
    }
    EXPECT_EQ(evaluateText("location.pathname"), "/KXAuth/portal/index.html");
    EXPECT_TRUE(waitUntilProxyIsIdle());
}

// A saved link whose load fails before any answer (here its redirect leads where nothing
// listens) reaches the application as a download that fails with the load's error, once.
TEST_F(ProxyBrowserDownloadTest, ALinkThePageSavesWhoseLoadFailsFailsItsDownload) {
    const std::string target = refusing.url("/KXAuth/export/cases");
    server.on("GET", "/KXAuth/export/moved",
              [target](const Request&, Response& response) { response.set_redirect(target); });
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    evaluateText(
        "{ const a = document.createElement('a'); a.href = '/KXAuth/export/moved'; "
        "a.download = 'qx-cases.csv'; a.click(); } 'saving'");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !saving->ends.empty(); }));
    EXPECT_TRUE(drainMainQueue());
    // The error the SDK fails a page's request with, around its session's own.
    ASSERT_EQ(saving->errors.size(), 1u);
    EXPECT_EQ(saving->errors[0]->domain(), VKTHTTPError::errorDomain);
    EXPECT_TRUE(isURLError(saving->errors[0]->underlyingError(), URLError::cannotConnectToHost));
    EXPECT_EQ(saving->downloads.size(), 1u);
    EXPECT_TRUE(saving->names.empty());
    EXPECT_TRUE(fs::is_empty(folder.path()));
    EXPECT_EQ(evaluateText("location.pathname"), "/KXAuth/portal/index.html");
    EXPECT_TRUE(waitUntilProxyIsIdle());
}

}  // namespace
