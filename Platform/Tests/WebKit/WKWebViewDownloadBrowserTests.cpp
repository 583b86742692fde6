// Answers a page navigates to that become downloads: handed to the navigation delegate, written
// from the handler's one load to the file the download's delegate chooses, never saved by the
// browser itself.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "LoopbackServer/LocalServer.h"
#include "Platform/Tests/WebKit/WebKitTestSupport.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIWindow.h"
#include "Platform/URLLoading/URLError.h"
#include "Platform/WebKit/DevTools/DevToolsConnection.h"
#include "Platform/WebKit/WKError.h"
#include "TestSupport/FileModes.h"
#include "TestSupport/HTTPTestRoutes.h"

namespace {

namespace fs = std::filesystem;

// Turns a literal into the Bytes that a stub task's didReceiveData takes. The length comes from
// the view, so no terminating zero is added: "partial" gives 7 bytes.
Bytes text(std::string_view value) {
    return Bytes(value.begin(), value.end());
}

// Reads in binary mode, so line ends come back as they were written. A file that cannot be opened
// gives an empty string rather than an error, so a missing file shows up as a mismatch with the
// expected text.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whether the profile of one of the browsers holds a file whose name contains `part`.
bool profileHolds(const std::string& part) {
    // Both kinds of browser are looked at, since either profile could have taken the file. A kind
    // that yields no connection is skipped, so with neither there the answer is false.
    for (const auto kind : {DevToolsConnection::Kind::plain, DevToolsConnection::Kind::served}) {
        const auto browser = DevToolsConnection::ifRunning(kind);
        if (!browser)
            continue;
        std::error_code error;
        // The error_code forms are used because the browser may change its profile during the
        // walk, and the plain forms would throw. A failed open or step gives the end iterator,
        // which ends the walk of that profile.
        for (fs::recursive_directory_iterator
                 it(browser->profileFolder(), fs::directory_options::skip_permission_denied, error),
             end;
             it != end; it.increment(error)) {
            if (error)
                break;
            // Matches the last path component by substring, so "qx-report" is also found in a name
            // with a prefix or suffix around it. Folder names match as well as file names.
            if (it->path().filename().string().find(part) != std::string::npos)
                return true;
        }
    }
    return false;
}

// Records what a download tells its delegate and answers the destination question at once with a
// preset value. One instance serves the downloads of a whole test, so its lists grow across them
// until the test clears them.
class SavingDownloadDelegate : public WKDownloadDelegate {
  public:
    // The destination is read at the moment of the question, so a test must set it before the
    // answer arrives. Left unset, it hands over an empty optional, which refuses the download and
    // ends it with -999.
    void decideDestinationUsingResponse(
        const DownloadPtr&, const URLResponsePtr& response, const std::string& suggestedFilename,
        CompletionHandler<void(std::optional<URL>)> completionHandler) override {
        suggestedNames.push_back(suggestedFilename);
        responses.push_back(response);
        completionHandler(destination);
    }
    void downloadDidFinish(const DownloadPtr&) override { ends.push_back("finished"); }
    // Keeps the code alone as text, so a cancel reads "failed -999". Finishes and failures share
    // one list, so a download that ended twice would show as two entries.
    void didFailWithError(const DownloadPtr&, ErrorPtr error, std::optional<Bytes>) override {
        ends.push_back("failed " + std::to_string(error->code()));
    }

    std::optional<URL> destination;
    std::vector<std::string> suggestedNames;
    std::vector<URLResponsePtr> responses;
    std::vector<std::string> ends;
};

// Takes downloads from both routes by which a navigation can turn into one: the policy on the
// action and the policy on the response. The fields added here are not touched by the base's
// clear(), so tests reset them by hand when they count afresh.
class DownloadingNavigationDelegate : public RecordingNavigationDelegate {
  public:
    void navigationResponseDidBecomeDownload(const WebViewPtr&, const WKNavigationResponse&,
                                             const std::shared_ptr<WKDownload>& download) override {
        take(download);
    }
    // Only this route writes actionDownloads. An empty list beside a finished download therefore
    // shows that the response, not the action, was made the download.
    void navigationActionDidBecomeDownload(const WebViewPtr&, const WKNavigationAction& action,
                                           const std::shared_ptr<WKDownload>& download) override {
        actionDownloads.push_back(action.request().url()->absoluteString());
        take(download);
    }
    // Sets the delegate inside the callback, before control returns to the web view, so the
    // destination question finds somebody to answer it. With keepDownloads off no reference is
    // stored here, and the download must still reach its end without the test holding it.
    void take(const std::shared_ptr<WKDownload>& download) {
        // As an application that only sets the delegate does, when `keepDownloads` is off.
        if (keepDownloads)
            downloads.push_back(download);
        ++told;
        download->setDelegate(downloadDelegate);
    }
    bool keepDownloads = true;
    // Counts the downloads handed over whether or not they were kept, so "exactly one" can be
    // checked when the downloads list stays empty.
    std::size_t told = 0;
    std::vector<std::string> actionDownloads;
    std::vector<std::shared_ptr<WKDownload>> downloads;
    std::shared_ptr<SavingDownloadDelegate> downloadDelegate =
        std::make_shared<SavingDownloadDelegate>();
};

class WebKitDownloadBrowserTest : public WebKitBrowserTest {
  protected:
    WebKitDownloadBrowserTest() {
        // The fixture's navigation pointer and downloading are the same object from here on. Tests
        // read errors and actions through the first and downloads through the second.
        navigation = downloading;
        webView->setNavigationDelegate(navigation);
        // As the platform's default delegate decides: attachments and what it cannot show.
        downloading->responsePolicy = [](const WKNavigationResponse& response) {
            return WKNavigationDelegate::defaultPolicy(response);
        };
        handler->page("http://app.test/index.html", "<p>files</p>");
        // A held answer starts a task but sends nothing. The test then plays the server through
        // handler->heldTasks and decides when the response, the body and the end arrive.
        handler->on("http://app.test/files/qx-report", StubResponse{.hold = true});
    }

    // Opens the page, follows its link to the file, and answers the file's response.
    std::shared_ptr<WKURLSchemeTask> navigateToFile(HTTPHeaderFields fields) {
        // The checks here are EXPECT because gtest's ASSERT macros need a function that returns
        // void. A failure therefore runs on, which is why the empty list is tested before it is
        // indexed and why callers assert the returned task.
        EXPECT_TRUE(loadAndWait("http://app.test/index.html"));
        // Drops what the page's own load recorded, so later checks on starts, errors and responses
        // speak of the file's navigation alone.
        navigation->clear();
        run("location.href = '/files/qx-report'");
        // Waits for exactly one held task, so a second call in the same test must clear heldTasks
        // first. Otherwise the count would be 2 and the wait would run out.
        EXPECT_TRUE(pumpMainQueueUntil([&] { return handler->heldTasks.size() == 1; }));
        if (handler->heldTasks.empty())
            return nullptr;
        auto task = handler->heldTasks[0];
        task->didReceiveResponse(
            HTTPURLResponse::make(*task->request().url(), 200, "HTTP/1.1", fields));
        return task;
    }
    SavingDownloadDelegate& saving() { return *downloading->downloadDelegate; }
    // Where the browser of served pages saves what it downloads itself.
    static fs::path browserFolder() {
        return DevToolsConnection::served()->profileFolder() / "downloads";
    }
    // The clock moves on as real time passes: what the browser still moves into the folder after
    // a download's end is removed later.
    bool browserFolderEmpty() {
        return pumpMainQueueWithTheClockUntil([] { return entryNamesIn(browserFolder()).empty(); });
    }
    // Counts exact matches of the address among the loads the handler started. A browser that
    // fetched the file again through the handler would make this 2.
    std::size_t startsOfFile() const {
        const auto urls = handler->startedURLs();
        return std::count(urls.begin(), urls.end(), "http://app.test/files/qx-report");
    }

    std::shared_ptr<DownloadingNavigationDelegate> downloading =
        std::make_shared<DownloadingNavigationDelegate>();
    TemporaryDirectory folder{"web-downloads"};
    // Built from folder, so it must stay declared after it. Its name differs from every suggested
    // one, which shows that the delegate's choice decides the name on disk; the CSV tests write to
    // this .pdf name too.
    fs::path target = folder.path() / "saved-qx-report.pdf";
};

TEST_F(WebKitDownloadBrowserTest, AnAttachmentGoesFromItsOneLoadToTheChosenFileAndNotToThePage) {
    // Set before the response is sent, because the delegate answers with whatever is here when it
    // is asked.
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
        // The first part, "%PDF-qx first part;", is 19 bytes long. Seeing that size while the task
        // is still open shows that the body goes to disk as it arrives and is not collected until
        // the end.
        const auto names = entryNamesIn(folder.path());
        return names.size() == 1 && fs::file_size(folder.path() / names[0]) == 19;
    }));
    // The chosen name must not appear before the body is complete, so that nobody finds half a
    // file under it.
    EXPECT_FALSE(fs::exists(target));
    task->didReceiveData(text(" second part"));
    task->didFinish();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !saving().ends.empty(); }));
    EXPECT_EQ(saving().ends, std::vector<std::string>{"finished"});
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "%PDF-qx first part; second part");
    // One entry under the final name shows that the temporary file was renamed or removed and not
    // left beside it.
    EXPECT_EQ(entryNamesIn(folder.path()), std::vector<std::string>{"saved-qx-report.pdf"});

    // Loaded once, by the handler; the browser saved nothing and shows the page it showed.
    EXPECT_EQ(startsOfFile(), 1u);
    EXPECT_EQ(evaluateText("location.pathname"), "/index.html");
    EXPECT_FALSE(profileHolds("qx-report"));
    EXPECT_TRUE(browserFolderEmpty());
    EXPECT_EQ(downloading->downloads.size(), 1u);
}

TEST_F(WebKitDownloadBrowserTest, ARefusedOrBrokenDownloadStopsItsLoadAndLeavesNoFile) {
    // No destination: the load stops, nothing is written.
    auto task = navigateToFile({{"Content-Type", "text/csv"}});
    ASSERT_TRUE(task);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !saving().ends.empty(); }));
    EXPECT_EQ(saving().ends, std::vector<std::string>{"failed -999"});
    // The download's end and the handler's stop are separate events, so the stop gets its own
    // wait. Without it the load could still be running when the task is compared.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return handler->stoppedTasks.size() == 1; }));
    EXPECT_EQ(handler->stoppedTasks[0], task);
    EXPECT_EQ(entryNamesIn(folder.path()), std::vector<std::string>{});

    // The server breaks off mid-body: the error is the download's, and no part stays.
    handler->heldTasks.clear();
    saving().ends.clear();
    saving().destination = URL::fileURL(target);
    // Plain text is something a web view can show; the attachment header is what makes this answer
    // a download.
    task = navigateToFile(
        {{"Content-Type", "text/plain"}, {"Content-Disposition", "attachment; filename=qx.txt"}});
    ASSERT_TRUE(task);
    task->didReceiveData(text("partial"));
    // The failure is sent only after a part file exists. An empty folder afterwards then proves
    // that the part was removed, not that it was never written.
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
    // Decides on the action, before any request is made, so the type of the answer has no say: the
    // text/html sent below would otherwise be shown. Other addresses are allowed, or index.html
    // could not load.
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
    // There is no header and no name from the page, so the name is the last part of the address.
    // No extension is added for text/html.
    EXPECT_EQ(saving().suggestedNames, std::vector<std::string>{"qx-report"});
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "<p>a page, saved</p>");
    // No navigation started for it, and the page stays.
    EXPECT_EQ(navigation->count("start"), 0u);
    // The response policy was never asked, because the action had already settled that this is a
    // download.
    EXPECT_TRUE(navigation->responses.empty());
    EXPECT_EQ(evaluateText("location.pathname"), "/index.html");
    EXPECT_EQ(startsOfFile(), 1u);
}

// Links the page asks to save. A served one is asked of the navigation delegate and loaded once,
// by the handler, into the download; one of the page's own (blob:, data:) the browser saves into
// its private folder, and the download takes the file. Nothing stays behind anywhere else.
class WebKitSavedLinkBrowserTest : public WebKitDownloadBrowserTest {
  protected:
    WebKitSavedLinkBrowserTest() {
        // The link is a block of 200 by 40 at the page's corner, with the body's margin removed,
        // so a tap at a fixed point hits it whatever the font. The web view fills the window,
        // which makes window and page coordinates the same.
        handler->page("http://app.test/export.html",
                      "<body style='margin:0'><a id=save href='/files/qx-export?format=csv' "
                      "download='qx-cases.csv' style='display:block;position:absolute;left:0;"
                      "top:0;width:200px;height:40px'>save</a></body>");
        handler->on(exportURL, StubResponse{.body = "qx,qy\n1,2\n", .contentType = "text/csv"});
        webView->setFrame(window->bounds());
        window->addSubview(webView);
        window->layoutIfNeeded();
    }

    // A person's tap on the link.
    void tapLink() {
        // One touch object goes through both phases, as a real finger would: began, then ended, at
        // (100, 20), the middle of the link. It returns without waiting for the browser, so
        // callers pump the main queue for the effect.
        auto touch = std::make_shared<UITouch>();
        for (const auto phase : {UITouchPhase::began, UITouchPhase::ended}) {
            touch->setPhase(phase);
            touch->setLocationInWindow({100, 20});
            window->sendEvent(UIEvent{{touch}});
        }
    }
    // A script's click on an anchor that is in no document.
    void clickDetached(const std::string& href, const std::string& name) {
        run("{ const a = document.createElement('a'); a.href = " + href + "; a.download = '" +
            name + "'; a.click(); }");
    }
    static constexpr const char* blobOfCSV =
        "URL.createObjectURL(new Blob(['qx,qz\\n3,4\\n'], {type: 'text/csv'}))";

    std::size_t startsOfExport() const {
        const auto urls = handler->startedURLs();
        return std::count(urls.begin(), urls.end(), exportURL);
    }

    const std::string exportURL = "http://app.test/files/qx-export?format=csv";
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 600));
};

TEST_F(WebKitSavedLinkBrowserTest, ATappedLinkIsLoadedOnceByTheHandlerIntoTheChosenFile) {
    saving().destination = URL::fileURL(target);
    ASSERT_TRUE(loadAndWait("http://app.test/export.html"));
    // Drops the actions of the page load, so the single action checked below is the tap's.
    navigation->clear();
    tapLink();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !saving().ends.empty(); }));
    EXPECT_EQ(saving().ends, std::vector<std::string>{"finished"});
    ASSERT_EQ(navigation->actions.size(), 1u);
    EXPECT_TRUE(navigation->actions[0].shouldPerformDownload());
    EXPECT_EQ(downloading->actionDownloads, std::vector<std::string>{exportURL});
    // The page's name for it, not the address's.
    EXPECT_EQ(saving().suggestedNames, std::vector<std::string>{"qx-cases.csv"});
    EXPECT_EQ(contents(target), "qx,qy\n1,2\n");
    EXPECT_EQ(entryNamesIn(folder.path()), std::vector<std::string>{"saved-qx-report.pdf"});
    // Loaded once, by the handler; the browser kept nothing, and no navigation started.
    EXPECT_EQ(startsOfExport(), 1u);
    EXPECT_TRUE(browserFolderEmpty());
    // owner_all is mode 0700, so no other user can read what passes through the folder. The mask
    // leaves out the set-id and sticky bits, which are no matter here.
    EXPECT_EQ((fs::status(browserFolder()).permissions() & fs::perms::all), fs::perms::owner_all);
    EXPECT_FALSE(profileHolds("qx-cases"));
    EXPECT_EQ(navigation->count("start"), 0u);
    EXPECT_EQ(evaluateText("location.pathname"), "/export.html");

    // The server's name for the file comes before the page's.
    handler->on(exportURL, StubResponse{.body = "qx\n",
                                        .contentType = "text/csv",
                                        .headers = {{"Content-Disposition",
                                                     "attachment; filename=\"qx-server.csv\""}}});
    const fs::path second = folder.path() / "saved-qx-server.csv";
    saving().destination = URL::fileURL(second);
    tapLink();
    // The ends were not cleared, so the second download is complete at two entries, and its own
    // result is at index 1.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return saving().ends.size() == 2; }));
    EXPECT_EQ(saving().ends[1], "finished");
    EXPECT_EQ(saving().suggestedNames.back(), "qx-server.csv");
    EXPECT_EQ(contents(second), "qx\n");
    EXPECT_EQ(startsOfExport(), 2u);
    EXPECT_TRUE(browserFolderEmpty());
}

TEST_F(WebKitSavedLinkBrowserTest, AScriptsBlobAndDataLinksOnDetachedAnchorsAreSaved) {
    saving().destination = URL::fileURL(target);
    ASSERT_TRUE(loadAndWait("http://app.test/export.html"));
    // Taken after the page has loaded. The total must be the same at the end, which shows that
    // neither the blob nor the data link reached the handler.
    const auto startsBefore = handler->tasks.size();
    clickDetached(blobOfCSV, "qx-blob.csv");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !saving().ends.empty(); }));
    EXPECT_EQ(saving().ends, std::vector<std::string>{"finished"});
    ASSERT_EQ(downloading->actionDownloads.size(), 1u);
    EXPECT_TRUE(downloading->actionDownloads[0].starts_with("blob:http://app.test/"));
    EXPECT_EQ(saving().suggestedNames, std::vector<std::string>{"qx-blob.csv"});
    ASSERT_EQ(saving().responses.size(), 1u);
    EXPECT_EQ(saving().responses[0]->mimeType(), "text/csv");
    EXPECT_EQ(contents(target), "qx,qz\n3,4\n");
    // Mode 0600. The file came out of the browser's folder, and the saved copy must still be
    // readable and writable by its owner alone.
    EXPECT_EQ((fs::status(target).permissions() & fs::perms::all),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(browserFolderEmpty());

    const fs::path second = folder.path() / "saved-qx-data.csv";
    saving().destination = URL::fileURL(second);
    // The quotes inside the string make it a JavaScript literal. Percent decoding turns %2C into a
    // comma and %0A into a line end, so the file holds "qx,qw", then "5,6", each with its line
    // end.
    clickDetached("'data:text/csv,qx%2Cqw%0A5%2C6%0A'", "qx-data.csv");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return saving().ends.size() == 2; }));
    EXPECT_EQ(saving().ends[1], "finished");
    EXPECT_EQ(saving().suggestedNames.back(), "qx-data.csv");
    EXPECT_EQ(contents(second), "qx,qw\n5,6\n");
    EXPECT_EQ(entryNamesIn(folder.path()),
              (std::vector<std::string>{"saved-qx-data.csv", "saved-qx-report.pdf"}));
    // No server was asked.
    EXPECT_EQ(handler->tasks.size(), startsBefore);
    EXPECT_TRUE(browserFolderEmpty());
}

TEST_F(WebKitSavedLinkBrowserTest, ARefusedLinkIsNeitherLoadedNorSaved) {
    // Cancels what asks to be saved and allows the rest, so the page itself still loads.
    downloading->actionPolicy = [](const WKNavigationAction& action) {
        return action.shouldPerformDownload() ? WKNavigationActionPolicy::cancel
                                              : WKNavigationActionPolicy::allow;
    };
    // A destination is ready although none should be asked for, so the empty folder at the end is
    // due to the refusal and not to a missing choice.
    saving().destination = URL::fileURL(target);
    ASSERT_TRUE(loadAndWait("http://app.test/export.html"));
    navigation->clear();
    // One after the other: the browser may drop a download the page starts while its last one
    // is being started.
    tapLink();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return navigation->actions.size() == 1; }));
    clickDetached(blobOfCSV, "qx-blob.csv");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return navigation->actions.size() == 2; }));
    EXPECT_EQ(evaluateText("location.pathname"), "/export.html");
    EXPECT_TRUE(browserFolderEmpty());
    EXPECT_TRUE(downloading->downloads.empty());
    EXPECT_EQ(startsOfExport(), 0u);
    EXPECT_EQ(entryNamesIn(folder.path()), std::vector<std::string>{});
}

TEST_F(WebKitSavedLinkBrowserTest, ADestinationThatExistsFailsAndIsKept) {
    saving().destination = URL::fileURL(target);
    // The temporary stream closes at the end of this statement, so "kept" is on disk before a
    // download can look at the path.
    std::ofstream(target) << "kept";
    ASSERT_TRUE(loadAndWait("http://app.test/export.html"));
    tapLink();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !saving().ends.empty(); }));
    // The same clash by the other route: the tap's body comes from the handler, the blob's from
    // the browser's folder. Both must fail alike and leave the existing four bytes alone.
    clickDetached(blobOfCSV, "qx-blob.csv");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return saving().ends.size() == 2; }));
    EXPECT_EQ(saving().ends, (std::vector<std::string>{"failed -3000", "failed -3000"}));
    EXPECT_EQ(contents(target), "kept");
    EXPECT_EQ(entryNamesIn(folder.path()), std::vector<std::string>{"saved-qx-report.pdf"});
    EXPECT_TRUE(browserFolderEmpty());
}

TEST_F(WebKitSavedLinkBrowserTest, ADownloadCancelledMidwayStopsItsLoadAndLeavesNoFile) {
    handler->on(exportURL, StubResponse{.hold = true});
    saving().destination = URL::fileURL(target);
    ASSERT_TRUE(loadAndWait("http://app.test/export.html"));
    tapLink();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return handler->heldTasks.size() == 1; }));
    auto task = handler->heldTasks[0];
    task->didReceiveResponse(HTTPURLResponse::make(*task->request().url(), 200, "HTTP/1.1",
                                                   HTTPHeaderFields{{"Content-Type", "text/csv"}}));
    task->didReceiveData(text("qx,qy\n"));
    // Six bytes, the length of "qx,qy" and its line end, must be on disk before the cancel. That
    // makes it a cancel midway, with a part file to remove.
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        const auto names = entryNamesIn(folder.path());
        return names.size() == 1 && fs::file_size(folder.path() / names[0]) == 6;
    }));
    ASSERT_EQ(downloading->downloads.size(), 1u);
    downloading->downloads[0]->cancel();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !saving().ends.empty(); }));
    EXPECT_EQ(saving().ends, std::vector<std::string>{"failed -999"});
    ASSERT_TRUE(pumpMainQueueUntil([&] { return handler->stoppedTasks.size() == 1; }));
    EXPECT_EQ(handler->stoppedTasks[0], task);
    EXPECT_EQ(entryNamesIn(folder.path()), std::vector<std::string>{});
    EXPECT_TRUE(browserFolderEmpty());
}

// The download is the delegate's as soon as it decided, before any answer: a load that fails
// first (no server, a refused connection, a bad certificate, the handler's own failure) fails it
// with the load's error, once; a cancel then stops the load.
TEST_F(WebKitSavedLinkBrowserTest, ALinkWhoseLoadFailsBeforeItsAnswerFailsItsDownloadOnce) {
    handler->on(exportURL, StubResponse{.hold = true});
    saving().destination = URL::fileURL(target);
    ASSERT_TRUE(loadAndWait("http://app.test/export.html"));
    const URLError::Code failures[] = {URLError::cannotFindHost, URLError::cannotConnectToHost,
                                       URLError::serverCertificateUntrusted,
                                       URLError::badServerResponse};
    // Two rounds over four errors make eight downloads. In the second round the test keeps no
    // reference, so the download has to live until its load fails without the test's help.
    for (const bool keep : {true, false}) {
        for (const auto code : failures) {
            SCOPED_TRACE(std::to_string(code) + (keep ? ", kept" : ", held by nobody else"));
            handler->heldTasks.clear();
            downloading->keepDownloads = keep;
            downloading->told = 0;
            saving().ends.clear();
            tapLink();
            ASSERT_TRUE(pumpMainQueueUntil([&] { return handler->heldTasks.size() == 1; }));
            // The download is handed over while the load is still unanswered. Failing the task
            // before this wait would leave open whether the delegate had it in time.
            ASSERT_TRUE(pumpMainQueueUntil([&] { return downloading->told == 1; }));
            auto task = handler->heldTasks[0];
            task->didFailWithError(URLError::make(code, task->request().url()));
            ASSERT_TRUE(pumpMainQueueUntil([&] { return !saving().ends.empty(); }));
            // The browser's word on the request it gave up comes after: still one end.
            EXPECT_TRUE(browserFolderEmpty());
            // A second end might still be queued after the first was seen. Draining the queue lets
            // it arrive, so the comparison with a single entry would catch it.
            EXPECT_TRUE(drainMainQueue());
            EXPECT_EQ(saving().ends, std::vector<std::string>{"failed " + std::to_string(code)});
            EXPECT_EQ(downloading->told, 1u);
        }
    }
    // The last round left this off, and the cancel below needs downloads[0].
    downloading->keepDownloads = true;
    EXPECT_EQ(downloading->actionDownloads.size(), 2 * std::size(failures));
    // No answer, so no destination was asked for, and nothing was written.
    EXPECT_TRUE(saving().suggestedNames.empty());
    EXPECT_EQ(entryNamesIn(folder.path()), std::vector<std::string>{});
    EXPECT_EQ(evaluateText("location.pathname"), "/export.html");

    // Cancelled before its answer: the handler stops.
    handler->heldTasks.clear();
    // The first round stored four downloads here. They are dropped so that the wait for one entry,
    // and index 0, mean the new download.
    downloading->downloads.clear();
    saving().ends.clear();
    tapLink();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return handler->heldTasks.size() == 1; }));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return downloading->downloads.size() == 1; }));
    auto task = handler->heldTasks[0];
    downloading->downloads[0]->cancel();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !handler->stoppedTasks.empty(); }));
    EXPECT_EQ(handler->stoppedTasks.back(), task);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !saving().ends.empty(); }));
    EXPECT_TRUE(drainMainQueue());
    EXPECT_EQ(saving().ends, std::vector<std::string>{"failed -999"});
    EXPECT_TRUE(saving().suggestedNames.empty());
    EXPECT_EQ(entryNamesIn(folder.path()), std::vector<std::string>{});
    EXPECT_TRUE(browserFolderEmpty());
}

// A download follows its redirects, to another origin too, and stays one: the page stays, and
// a failure where it led fails the download.
TEST_F(WebKitSavedLinkBrowserTest, ALinkRedirectedToAnotherOriginStaysADownload) {
    const std::string elsewhere = "http://files.test/qx-export.csv";
    handler->on(exportURL, StubResponse{.redirectTo = elsewhere});
    handler->on(elsewhere, StubResponse{.body = "qx,qv\n9,9\n", .contentType = "text/csv"});
    saving().destination = URL::fileURL(target);
    ASSERT_TRUE(loadAndWait("http://app.test/export.html"));
    navigation->clear();
    tapLink();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !saving().ends.empty(); }));
    EXPECT_EQ(saving().ends, std::vector<std::string>{"finished"});
    EXPECT_EQ(contents(target), "qx,qv\n9,9\n");
    ASSERT_EQ(saving().responses.size(), 1u);
    // The response the delegate sees is the one at the end of the redirect, with its address, not
    // the address of the link.
    EXPECT_EQ(saving().responses[0]->url()->absoluteString(), elsewhere);
    // Named from its answer, as Chromium names another origin's file, not by the page's name.
    EXPECT_EQ(saving().suggestedNames, std::vector<std::string>{"qx-export.csv"});

    // The file from the first run has to go, since an existing destination is itself a failure and
    // would also spoil the check for an empty folder.
    fs::remove(target);
    saving().ends.clear();
    handler->on(elsewhere, StubResponse{.failure = URLError::make(URLError::cannotConnectToHost,
                                                                  URL::make(elsewhere))});
    tapLink();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !saving().ends.empty(); }));
    EXPECT_TRUE(browserFolderEmpty());
    EXPECT_TRUE(drainMainQueue());
    EXPECT_EQ(saving().ends, std::vector<std::string>{"failed -1004"});
    // One for each tap. Following the redirect announced no further download in either run.
    EXPECT_EQ(downloading->told, 2u);
    EXPECT_EQ(navigation->count("start"), 0u);
    EXPECT_EQ(evaluateText("location.pathname"), "/export.html");
    EXPECT_EQ(entryNamesIn(folder.path()), std::vector<std::string>{});
}

// A web view without scheme handlers: the browser fetches a saved link from the network into its
// folder, and the download takes the file once the navigation delegate's download chose one.
class WebKitPlainSavedLinkBrowserTest : public VeltraTest {
  protected:
    WebKitPlainSavedLinkBrowserTest() {
        server.on(
            "GET", "/export.html",
            LocalServer::reply(200, "<a id=save href='/qx-export' download='qx-plain.csv'>s</a>",
                               "text/html"));
        server.on("GET", "/qx-export", LocalServer::reply(200, "qx,qy\n7,8\n", "text/csv"));
        // Half a body, then the rest once the test lets it go.
        server.on("GET", "/qx-slow",
                  [gate = gate](const LocalServer::Request&, LocalServer::Response& response) {
                      // Promises 12 bytes and sends them in two halves of 6. The call at offset 0
                      // writes at once, and the call at offset 6 waits for the gate. The lambdas
                      // hold their own reference to the gate, so it outlives the fixture's if the
                      // server is still using it.
                      response.set_content_provider(
                          12, "text/csv",
                          [gate](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                              if (offset > 0 && !gate->wait())
                                  return false;
                              return sink.write("qx,qy\n", 6);
                          });
                  });
        // Half a body, then the connection closes; an attachment's too.
        server.on("GET", "/qx-broken*",
                  [](const LocalServer::Request& request, LocalServer::Response& response) {
                      if (request.path.ends_with("-attachment"))
                          response.set_header("Content-Disposition", "attachment");
                      response.set_content_provider(
                          12, "text/csv",
                          [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                              // The first call writes 6 of the 12 promised bytes. The second comes
                              // at offset 6 and returns false, which makes httplib give up the
                              // response, so the client sees a body shorter than its declared
                              // length.
                              return offset == 0 && sink.write("qx,qy\n", 6);
                          });
                  });
        server.on("GET", "/qx-report",
                  [](const LocalServer::Request&, LocalServer::Response& response) {
                      response.set_header("Content-Disposition",
                                          "attachment; filename=\"qx-report.pdf\"");
                      response.set_content("%PDF-qx", "application/pdf");
                  });
        webView->setNavigationDelegate(downloading);
        saving().destination = URL::fileURL(target);
    }
    // Runs before the members are destroyed, so a server thread still waiting at the gate is let
    // go before the server is torn down. This matters when a test stops early at an ASSERT and
    // never opens the gate itself.
    ~WebKitPlainSavedLinkBrowserTest() override { gate->open(); }

    SavingDownloadDelegate& saving() { return *downloading->downloadDelegate; }
    static fs::path browserFolder() {
        return DevToolsConnection::shared()->profileFolder() / "downloads";
    }

    LocalServer server;
    std::shared_ptr<HTTPTestRoutes::Gate> gate = std::make_shared<HTTPTestRoutes::Gate>();
    std::shared_ptr<DownloadingNavigationDelegate> downloading =
        std::make_shared<DownloadingNavigationDelegate>();
    std::shared_ptr<WKWebView> webView = WKWebView::make();
    TemporaryDirectory folder{"plain-downloads"};
    fs::path target = folder.path() / "saved.csv";
};

TEST_F(WebKitPlainSavedLinkBrowserTest, TheBrowsersDownloadGoesToTheChosenFileOrNowhere) {
    ASSERT_TRUE(
        loadAndWait(*webView, URLRequest(URL::make(server.url("/export.html"))), *downloading));
    runInPage(*webView, "document.getElementById('save').click()");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !saving().ends.empty(); }));
    EXPECT_EQ(saving().ends, std::vector<std::string>{"finished"});
    EXPECT_EQ(downloading->actionDownloads, std::vector<std::string>{server.url("/qx-export")});
    EXPECT_EQ(saving().suggestedNames, std::vector<std::string>{"qx-plain.csv"});
    EXPECT_EQ(contents(target), "qx,qy\n7,8\n");
    EXPECT_EQ(server.requests("GET", "/qx-export").size(), 1u);
    EXPECT_TRUE(pumpMainQueueUntil([] { return entryNamesIn(browserFolder()).empty(); }));

    // Cancelled while the browser is still fetching it: the browser stops, nothing stays.
    fs::remove(target);
    saving().ends.clear();
    runInPage(*webView,
              "{ const a = document.createElement('a'); a.href = '/qx-slow'; "
              "a.download = 'qx-slow.csv'; a.click(); }");
    // The second suggested name means that the answer has arrived and a destination was given,
    // while the other half of the body still waits at the gate. The cancel thus falls within the
    // transfer.
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] { return downloading->downloads.size() == 2 && saving().suggestedNames.size() == 2; }));
    downloading->downloads[1]->cancel();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !saving().ends.empty(); }));
    EXPECT_EQ(saving().ends, std::vector<std::string>{"failed -999"});
    // Opened only after the failure was recorded, so the cancel cannot have been mistaken for a
    // completed body. The folders are checked after it, when the rest could have arrived.
    gate->open();
    EXPECT_TRUE(pumpMainQueueUntil([] { return entryNamesIn(browserFolder()).empty(); }));
    EXPECT_EQ(entryNamesIn(folder.path()), std::vector<std::string>{});
}

// The browser's own download that ends without the whole body (the server broke off, the page's
// blob was gone), a saved link's or a document answer's, fails its download once, and leaves
// nothing in either folder.
TEST_F(WebKitPlainSavedLinkBrowserTest, ABrowsersDownloadThatBreaksOffFailsItsDownloadOnce) {
    ASSERT_TRUE(
        loadAndWait(*webView, URLRequest(URL::make(server.url("/export.html"))), *downloading));
    const auto saveLink = [](const std::string& href) {
        return "{ const a = document.createElement('a'); a.href = " + href +
               "; a.download = 'qx-broken.csv'; a.click(); }";
    };
    // Three ways to end short, run as scripts. The second revokes its blob address before the
    // click, so the browser has nothing to read; the third is a plain navigation that becomes a
    // download through its response.
    const std::pair<const char*, std::string> starts[] = {
        {"the server broke off a saved link", saveLink("'/qx-broken'")},
        {"a revoked blob", saveLink("(() => { const u = URL.createObjectURL(new Blob(['qx'])); "
                                    "URL.revokeObjectURL(u); return u; })()")},
        {"the server broke off an attachment", "location.href = '/qx-broken-attachment'"},
    };
    for (const bool keep : {true, false}) {
        for (const auto& [name, script] : starts) {
            SCOPED_TRACE(std::string(name) + (keep ? ", kept" : ", held by nobody else"));
            saving().ends.clear();
            downloading->told = 0;
            downloading->keepDownloads = keep;
            runInPage(*webView, script);
            ASSERT_TRUE(pumpMainQueueUntil([&] { return !saving().ends.empty(); }));
            EXPECT_TRUE(pumpMainQueueUntil([] { return entryNamesIn(browserFolder()).empty(); }));
            EXPECT_TRUE(drainMainQueue());
            // Asserted rather than expected because the next line indexes the list. The exact
            // error code is left open, since these failures come from the browser and only their
            // kind and number matter here.
            ASSERT_EQ(saving().ends.size(), 1u);
            EXPECT_TRUE(saving().ends[0].starts_with("failed")) << saving().ends[0];
            EXPECT_EQ(downloading->told, 1u);
            EXPECT_EQ(entryNamesIn(folder.path()), std::vector<std::string>{});
        }
    }
}

// A document answer that the delegate makes a download (by default an attachment, or what it
// asks for): the browser loads it once, as an attachment into its folder, and the download that
// the navigation delegate hears of takes it; the page stays.
TEST_F(WebKitPlainSavedLinkBrowserTest, ADocumentAnswerMadeADownloadIsSavedByTheBrowserOnce) {
    // Allows the page that starts the test and downloads the rest whatever its type. An answer
    // that is not HTTP makes the cast null and falls to the download side too.
    downloading->responsePolicy = [](const WKNavigationResponse& response) {
        auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response.response());
        return http && http->url()->path() == "/export.html" ? WKNavigationResponsePolicy::allow
                                                             : WKNavigationResponsePolicy::download;
    };
    ASSERT_TRUE(
        loadAndWait(*webView, URLRequest(URL::make(server.url("/export.html"))), *downloading));
    // Forgets the page's load, so ended() and the single error below belong to the navigation that
    // was interrupted.
    downloading->clear();
    runInPage(*webView, "location.href = '/qx-report'");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !saving().ends.empty(); }));
    EXPECT_EQ(saving().ends, std::vector<std::string>{"finished"});
    EXPECT_EQ(saving().suggestedNames, std::vector<std::string>{"qx-report.pdf"});
    ASSERT_EQ(saving().responses.size(), 1u);
    EXPECT_EQ(saving().responses[0]->mimeType(), "application/pdf");
    // The action was allowed and the response made the download, so nothing is recorded by the
    // action route.
    EXPECT_TRUE(downloading->actionDownloads.empty());
    ASSERT_TRUE(pumpMainQueueUntil([&] { return downloading->ended(); }));
    ASSERT_EQ(downloading->errors.size(), 1u);
    EXPECT_EQ(downloading->errors[0]->code(),
              static_cast<std::int64_t>(WebKitErrorCode::frameLoadInterruptedByPolicyChange));
    EXPECT_EQ(contents(target), "%PDF-qx");
    EXPECT_EQ(server.requests("GET", "/qx-report").size(), 1u);
    EXPECT_TRUE(pumpMainQueueUntil([] { return entryNamesIn(browserFolder()).empty(); }));

    // A page the delegate wants saved rather than shown: an attachment for the browser.
    fs::remove(target);
    saving().ends.clear();
    runInPage(*webView, "location.href = '/qx-export'");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !saving().ends.empty(); }));
    EXPECT_EQ(saving().ends, std::vector<std::string>{"finished"});
    // A navigation carries no name from the page, and the address ends in qx-export. The suggested
    // name has .csv added, in line with the text/csv answer.
    EXPECT_EQ(saving().suggestedNames.back(), "qx-export.csv");
    EXPECT_EQ(contents(target), "qx,qy\n7,8\n");
    EXPECT_EQ(pageText(*webView, "location.pathname"), "/export.html");
    EXPECT_TRUE(pumpMainQueueUntil([] { return entryNamesIn(browserFolder()).empty(); }));
}

}  // namespace
