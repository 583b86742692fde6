/*
 * Runs download tasks against the loopback server and checks what reaches the delegate or
 * completion handler and what stays on disk. The tests share one body, which the fixture serves as
 * a resource with an entity tag. Cancelling tests hold the response at 100,000 bytes, cancel
 * there, and then inspect the resume data. Several tests finish by checking that the temporary
 * downloads folder holds nothing, whether the task succeeded, failed or was cancelled.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "Platform/Tests/URLLoading/URLSessionTestSupport.h"

namespace {

class URLSessionDownloadIntegrationTest : public URLSessionIntegrationTest {
  protected:
    URLSessionDownloadIntegrationTest() {
        // Member initialisers run before the constructor's body, so content_ is already filled
        // here although it is declared last. The quotes belong to the entity tag and come back
        // unchanged in the If-Range field of a resumed request.
        routes_->setResource(
            "big", {content_, "\"big-1\"", std::nullopt, std::nullopt, "application/octet-stream"});
    }

    // Passing an error code keeps a missing folder from throwing: the iterator then equals the end
    // and the list is empty. An empty result therefore means either no folder or no files in it.
    std::vector<std::filesystem::path> temporaryDownloads() const {
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(
                 ApplicationHome::temporaryDirectory() / "URLSessionDownloads", ec)) {
            files.push_back(entry.path());
        }
        return files;
    }

    // Must stay longer than the 100,000 bytes at which the cancelling tests stop, so that a
    // remainder is left to fetch.
    const std::string content_ = HTTPTestRoutes::pattern(3, 300'000);
};

}  // namespace

TEST_F(URLSessionDownloadIntegrationTest, DownloadsToAFileRemovedAfterDelivery) {
    auto session = makeSession();
    std::optional<URL> location;
    delegate_->onDownloaded = [&](const URL& file) { location = file; };
    auto task = session->downloadTask(url("/download/big"));
    task->resume();
    ASSERT_TRUE(waitForCompletion(*delegate_));
    EXPECT_FALSE(delegate_->completionError());
    EXPECT_EQ(delegate_->downloadedContent(), content_);
    EXPECT_EQ(delegate_->bytesWritten(), static_cast<std::int64_t>(content_.size()));
    ASSERT_TRUE(location);
    // The delegate was given this location during delivery; by the time the task has completed,
    // the file must be gone.
    EXPECT_FALSE(std::filesystem::exists(location->path()));
    EXPECT_TRUE(temporaryDownloads().empty());
    EXPECT_EQ(task->progress()->fractionCompleted(), 1.0);
    EXPECT_EQ(delegate_->events(), (std::vector<std::string>{"downloaded", "metrics", "complete"}));
}

TEST_F(URLSessionDownloadIntegrationTest, CompletionHandlerGetsTheFileWhileItRuns) {
    auto session = makeSession();
    std::string received;
    std::optional<URL> location;
    std::atomic<bool> done = false;
    session
        ->downloadTask(URLRequest(url("/download/big")),
                       [&](std::optional<URL> file, URLResponsePtr, ErrorPtr error) {
                           EXPECT_FALSE(error);
                           location = file;
                           // The file has to be read inside the handler, since it is removed once
                           // the handler is finished with.
                           std::ifstream in(file->path(), std::ios::binary);
                           received.assign(std::istreambuf_iterator<char>(in), {});
                           done = true;
                       })
        ->resume();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return done.load(); }));
    EXPECT_EQ(received, content_);
    // The flag is set before the handler returns, so the file may still exist when the first wait
    // ends. Its removal is waited for rather than checked at once.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !std::filesystem::exists(location->path()); }));
}

TEST_F(URLSessionDownloadIntegrationTest, CancelledDownloadResumesFromItsResumeData) {
    auto session = makeSession();
    auto task = session->downloadTask(url("/download/big?stall-after=100000"));
    task->resume();
    // Cancelling before these bytes are written would give a smaller resume offset, and the exact
    // values expected below would not hold.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return delegate_->bytesWritten() >= 100000; }));
    std::optional<Bytes> resumeData;
    bool answered = false;
    task->cancel([&](std::optional<Bytes> data) {
        resumeData = std::move(data);
        answered = true;
    });
    ASSERT_TRUE(waitForCompletion(*delegate_));
    ASSERT_TRUE(answered);
    ASSERT_TRUE(resumeData);
    auto error = std::dynamic_pointer_cast<const URLError>(delegate_->completionError());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCode(), URLError::cancelled);
    EXPECT_EQ(error->downloadTaskResumeData(), resumeData);
    routes_->gate().open();

    server_.clearRequests();
    // A fresh session and delegate share no state with the cancelled task, so the request and the
    // offset have to come from the resume data.
    auto resumed = std::make_shared<RecordingDelegate>();
    auto second = URLSession::make(URLSessionConfiguration::ephemeralConfiguration(), resumed);
    sessions_.push_back(second);
    auto continuation = second->downloadTask(*resumeData);
    ASSERT_TRUE(continuation->originalRequest());
    continuation->resume();
    ASSERT_TRUE(waitForCompletion(*resumed));
    EXPECT_FALSE(resumed->completionError());
    EXPECT_EQ(resumed->resumedAt(), 100000);
    EXPECT_EQ(resumed->downloadedContent(), content_);
    auto request = server_.lastRequest();
    // With 100,000 of 300,000 bytes kept, the range asks for the last 200,000. If-Range makes the
    // server send just that part if the entity tag still matches, and the whole body otherwise.
    EXPECT_EQ(request->header("Range"), "bytes=100000-");
    EXPECT_EQ(request->header("If-Range"), "\"big-1\"");
    EXPECT_TRUE(temporaryDownloads().empty());
}

TEST_F(URLSessionDownloadIntegrationTest, TwoEntityTagsMakeNoResumeData) {
    server_.on("GET", "/two-tags", [this](const LocalServer::Request&, LocalServer::Response& r) {
        r.set_header("ETag", "\"one\"");
        // Header fields are kept in a multimap, so this adds a second ETag instead of replacing
        // the first.
        r.set_header("ETag", "\"two\"");
        // The provider runs after this handler has returned, so it shares ownership of the body.
        auto body = std::make_shared<std::string>(content_);
        r.set_content_provider(
            body->size(), "application/octet-stream",
            [this, body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                constexpr std::size_t first = 100'000;
                if (offset < first)
                    return sink.write(body->data() + offset, first - offset);
                // The call at offset 0 sends 100,000 bytes; the next, at offset 100,000, blocks
                // here until the gate opens. A failed wait returns false, which ends the response
                // without the rest.
                return routes_->gate().wait() &&
                       sink.write(body->data() + offset, body->size() - offset);
            });
    });
    auto session = makeSession();
    auto task = session->downloadTask(url("/two-tags"));
    task->resume();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return delegate_->bytesWritten() >= 100'000; }));
    std::optional<Bytes> resumeData;
    // Tells a handler called with no data from one that was not called, since resumeData is empty
    // in both cases.
    std::atomic<bool> answered{false};
    task->cancel([&](std::optional<Bytes> data) {
        resumeData = std::move(data);
        answered = true;
    });
    ASSERT_TRUE(waitForCompletion(*delegate_));
    ASSERT_TRUE(answered);
    EXPECT_FALSE(resumeData);
    auto error = std::dynamic_pointer_cast<const URLError>(delegate_->completionError());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCode(), URLError::cancelled);
    EXPECT_FALSE(error->downloadTaskResumeData());
    // Releases the provider, which may still be blocked at offset 100,000.
    routes_->gate().open();
    EXPECT_TRUE(temporaryDownloads().empty());
}

TEST_F(URLSessionDownloadIntegrationTest, ResumeDataThatIsNotOursFails) {
    auto session = makeSession();
    const std::vector<Bytes> cases{
        bytes("not json"),
        bytes(
            R"({"version":1,"request":{"url":"http://127.0.0.1/x"},"file":"/etc/passwd","bytes":10})"),
    };
    // The second names a file outside the downloads folder: it is never touched, and the
    // download starts from the beginning instead.
    auto first = session->downloadTask(cases[0]);
    // Unreadable data still yields a task, but one without a request; the error arrives through
    // the delegate after resume().
    EXPECT_FALSE(first->originalRequest());
    first->resume();
    ASSERT_TRUE(waitForCompletion(*delegate_));
    EXPECT_TRUE(isURLError(delegate_->completionError(), URLError::cannotDecodeRawData));

    std::string address = server_.url("/download/big");
    // Well-formed data with a reachable address, so just the file's place is wrong. The 10 bytes
    // claimed fit within the 13 of the victim file; accepting them would show up as a "bytes=10-"
    // range.
    auto crafted = bytes(R"({"version":1,"request":{"url":")" + address + R"("},"file":")" +
                         (home().root() / "victim").string() + R"(","bytes":10})");
    {
        // The inner scope closes the stream, so the contents are on disk before the download
        // starts.
        std::ofstream out(home().root() / "victim");
        out << "precious data";
    }
    auto second = session->downloadTask(crafted);
    second->resume();
    // The delegate has already recorded the first task's completion, so waiting for one would
    // return immediately.
    ASSERT_TRUE(waitForCompletion(*delegate_, 2));
    EXPECT_FALSE(delegate_->completionError());
    EXPECT_EQ(delegate_->downloadedContent(), content_);
    // An absent field reads as an empty string: the whole body was requested.
    EXPECT_EQ(server_.lastRequest()->header("Range"), "");
    std::ifstream in(home().root() / "victim");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious data");
}

TEST_F(URLSessionDownloadIntegrationTest, AFailedDownloadLeavesNoFileBehind) {
    auto session = makeSession();
    session->downloadTask(url("/reset?size=5000"))->resume();
    ASSERT_TRUE(waitForCompletion(*delegate_));
    EXPECT_TRUE(isURLError(delegate_->completionError(), URLError::networkConnectionLost));
    EXPECT_TRUE(temporaryDownloads().empty());
}

TEST_F(URLSessionDownloadIntegrationTest, ErrorStatusesAreDownloadedAsThePlatformDoes) {
    auto session = makeSession();
    session->downloadTask(url("/status/404"))->resume();
    ASSERT_TRUE(waitForCompletion(*delegate_));
    // An HTTP error status is not a transport failure: the body is delivered as a file like any
    // other, and the caller has to look at the status code.
    EXPECT_FALSE(delegate_->completionError());
    EXPECT_EQ(delegate_->downloadedContent(), "status 404");
    auto response = std::dynamic_pointer_cast<const HTTPURLResponse>(delegate_->response());
    ASSERT_TRUE(response);
    EXPECT_EQ(response->statusCode(), 404);
}
