// Answers a page navigates to that become downloads: handed to the navigation delegate, written
// from the handler's one load to the file the download's delegate chooses, never saved by the
// browser itself.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Platform/Tests/WebKit/WebKitTestSupport.h"
#include "Platform/URLLoading/URLError.h"
#include "Platform/WebKit/DevTools/DevToolsConnection.h"
#include "Platform/WebKit/WKError.h"
#include "TestSupport/FileModes.h"

namespace {

namespace fs = std::filesystem;

Bytes text(std::string_view value) {
    return Bytes(value.begin(), value.end());
}

// Whether the browser's profile holds a file whose name contains `part`.
bool profileHolds(const std::string& part) {
    std::error_code error;
    const auto profile = DevToolsConnection::shared()->profileFolder();
    for (fs::recursive_directory_iterator
             it(profile, fs::directory_options::skip_permission_denied, error),
         end;
         it != end; it.increment(error)) {
        if (error)
            break;
        if (it->path().filename().string().find(part) != std::string::npos)
            return true;
    }
    return false;
}

class SavingDownloadDelegate : public WKDownloadDelegate {
  public:
    void decideDestinationUsingResponse(
        const DownloadPtr&, const URLResponsePtr& response, const std::string& suggestedFilename,
        CompletionHandler<void(std::optional<URL>)> completionHandler) override {
        suggestedNames.push_back(suggestedFilename);
        responses.push_back(response);
        completionHandler(destination);
    }
    void downloadDidFinish(const DownloadPtr&) override { ends.push_back("finished"); }
    void didFailWithError(const DownloadPtr&, ErrorPtr error, std::optional<Bytes>) override {
        ends.push_back("failed " + std::to_string(error->code()));
    }

    std::optional<URL> destination;
    std::vector<std::string> suggestedNames;
    std::vector<URLResponsePtr> responses;
    std::vector<std::string> ends;
};

class DownloadingNavigationDelegate : public RecordingNavigationDelegate {
  public:
    void navigationResponseDidBecomeDownload(const WebViewPtr&, const WKNavigationResponse&,
                                             const std::shared_ptr<WKDownload>& download) override {
        downloads.push_back(download);
        download->setDelegate(downloadDelegate);
    }
    void navigationActionDidBecomeDownload(const WebViewPtr&, const WKNavigationAction& action,
                                           const std::shared_ptr<WKDownload>& download) override {
        actionDownloads.push_back(action.request().url()->absoluteString());
        downloads.push_back(download);
        download->setDelegate(downloadDelegate);
    }
    std::vector<std::string> actionDownloads;
    std::vector<std::shared_ptr<WKDownload>> downloads;
    std::shared_ptr<SavingDownloadDelegate> downloadDelegate =
        std::make_shared<SavingDownloadDelegate>();
};

class WebKitDownloadBrowserTest : public WebKitBrowserTest {
  protected:
    WebKitDownloadBrowserTest() {
        navigation = downloading;
        webView->setNavigationDelegate(navigation);
        // As the platform's default delegate decides: attachments and what it cannot show.
        downloading->responsePolicy = [](const WKNavigationResponse& response) {
            return WKNavigationDelegate::defaultPolicy(response);
        };
        handler->page("http://app.test/index.html", "<p>files</p>");
        handler->on("http://app.test/files/qx-report", StubResponse{.hold = true});
    }

    // Opens the page, follows its link to the file, and answers the file's response.
    std::shared_ptr<WKURLSchemeTask> navigateToFile(HTTPHeaderFields fields) {
        EXPECT_TRUE(loadAndWait("http://app.test/index.html"));
        navigation->clear();
        run("location.href = '/files/qx-report'");
        EXPECT_TRUE(pumpMainQueueUntil([&] { return handler->heldTasks.size() == 1; }));
        if (handler->heldTasks.empty())
            return nullptr;
        auto task = handler->heldTasks[0];
        task->didReceiveResponse(
            HTTPURLResponse::make(*task->request().url(), 200, "HTTP/1.1", fields));
        return task;
    }
    SavingDownloadDelegate& saving() { return *downloading->downloadDelegate; }
    std::size_t startsOfFile() const {
        const auto urls = handler->startedURLs();
        return std::count(urls.begin(), urls.end(), "http://app.test/files/qx-report");
    }

    std::shared_ptr<DownloadingNavigationDelegate> downloading =
        std::make_shared<DownloadingNavigationDelegate>();
    TemporaryDirectory folder{"web-downloads"};
    fs::path target = folder.path() / "saved-qx-report.pdf";
};

TEST_F(WebKitDownloadBrowserTest, AnAttachmentGoesFromItsOneLoadToTheChosenFileAndNotToThePage) {
    saving().destination = URL::fileURL(target);
    auto task = navigateToFile({{"Content-Type", "application/pdf"},
                                {"Content-Disposition", "attachment; filename=\"qx-report.pdf\""}});
    ASSERT_TRUE(task);
    task->didReceiveData(text("%PDF-qx first part;"));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !saving().suggestedNames.empty(); }));
    EXPECT_EQ(saving().suggestedNames, std::vector<std::string>{"qx-report.pdf"});
    ASSERT_EQ(downloading->downloads.size(), 1u);
    EXPECT_EQ(downloading->downloads[0]->originalRequest()->url()->absoluteString(),
              "http://app.test/files/qx-report");
    // The navigation ends as interrupted; the page stays.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return navigation->ended(); }));
    ASSERT_EQ(navigation->errors.size(), 1u);
    EXPECT_EQ(navigation->errors[0]->domain(), WebKitErrorDomain);
    EXPECT_EQ(navigation->errors[0]->code(),
              static_cast<std::int64_t>(WebKitErrorCode::frameLoadInterruptedByPolicyChange));

    // The body is written as it comes, under a temporary name beside the destination.
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        const auto names = entryNamesIn(folder.path());
        return names.size() == 1 && fs::file_size(folder.path() / names[0]) == 19;
    }));
    EXPECT_FALSE(fs::exists(target));
    task->didReceiveData(text(" second part"));
    task->didFinish();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !saving().ends.empty(); }));
    EXPECT_EQ(saving().ends, std::vector<std::string>{"finished"});
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "%PDF-qx first part; second part");
    EXPECT_EQ(entryNamesIn(folder.path()), std::vector<std::string>{"saved-qx-report.pdf"});

    // Loaded once, by the handler; the browser saved nothing and shows the page it showed.
    EXPECT_EQ(startsOfFile(), 1u);
    EXPECT_EQ(evaluateText("location.pathname"), "/index.html");
    EXPECT_FALSE(profileHolds("qx-report"));
}

TEST_F(WebKitDownloadBrowserTest, ARefusedOrBrokenDownloadStopsItsLoadAndLeavesNoFile) {
    // No destination: the load stops, nothing is written.
    auto task = navigateToFile({{"Content-Type", "text/csv"}});
    ASSERT_TRUE(task);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !saving().ends.empty(); }));
    EXPECT_EQ(saving().ends, std::vector<std::string>{"failed -999"});
    ASSERT_TRUE(pumpMainQueueUntil([&] { return handler->stoppedTasks.size() == 1; }));
    EXPECT_EQ(handler->stoppedTasks[0], task);
    EXPECT_EQ(entryNamesIn(folder.path()), std::vector<std::string>{});

    // The server breaks off mid-body: the error is the download's, and no part stays.
    handler->heldTasks.clear();
    saving().ends.clear();
    saving().destination = URL::fileURL(target);
    task = navigateToFile(
        {{"Content-Type", "text/plain"}, {"Content-Disposition", "attachment; filename=qx.txt"}});
    ASSERT_TRUE(task);
    task->didReceiveData(text("partial"));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return entryNamesIn(folder.path()).size() == 1; }));
    task->didFailWithError(URLError::make(URLError::networkConnectionLost, task->request().url()));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !saving().ends.empty(); }));
    EXPECT_EQ(saving().ends, std::vector<std::string>{"failed -1005"});
    EXPECT_EQ(entryNamesIn(folder.path()), std::vector<std::string>{});

    // A page the web view can show is still shown.
    handler->page("http://app.test/files/qx-report", "<p id=shown>shown</p>");
    ASSERT_TRUE(loadAndWait("http://app.test/files/qx-report"));
    EXPECT_EQ(evaluateText("document.getElementById('shown').textContent"), "shown");
    EXPECT_EQ(downloading->downloads.size(), 2u);
}

TEST_F(WebKitDownloadBrowserTest, ADocumentTheDelegateWantsDownloadedIsOneWhateverItsType) {
    downloading->actionPolicy = [](const WKNavigationAction& action) {
        return action.request().url()->path() == "/files/qx-report"
                   ? WKNavigationActionPolicy::download
                   : WKNavigationActionPolicy::allow;
    };
    saving().destination = URL::fileURL(target);
    auto task = navigateToFile({{"Content-Type", "text/html"}});
    ASSERT_TRUE(task);
    task->didReceiveData(text("<p>a page, saved</p>"));
    task->didFinish();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !saving().ends.empty(); }));
    EXPECT_EQ(saving().ends, std::vector<std::string>{"finished"});
    EXPECT_EQ(downloading->actionDownloads,
              std::vector<std::string>{"http://app.test/files/qx-report"});
    EXPECT_EQ(saving().suggestedNames, std::vector<std::string>{"qx-report"});
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "<p>a page, saved</p>");
    // No navigation started for it, and the page stays.
    EXPECT_EQ(navigation->count("start"), 0u);
    EXPECT_TRUE(navigation->responses.empty());
    EXPECT_EQ(evaluateText("location.pathname"), "/index.html");
    EXPECT_EQ(startsOfFile(), 1u);
}

}  // namespace
