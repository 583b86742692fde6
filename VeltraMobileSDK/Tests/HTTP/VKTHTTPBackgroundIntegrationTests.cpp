/*
 * Downloads files from the loopback server through interruptions: a process that ends midway, a
 * cancel followed by resume data, and resume data that can't be read. The fixture serves one large
 * resource, and a gate in the test routes halts a transfer at a chosen byte until the test opens
 * it. Each successful path ends by comparing the file on disk with the served content. The order
 * around the gate matters: interrupt first, then open.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Platform/URLLoading/URLSessionTesting.h"
#include "VeltraMobileSDK/Tests/HTTP/HTTPTestSupport.h"

namespace {

// Both the plain URLSession and the later VKTHTTPSession are made with this identifier; it is what
// ties the second to the task the first left behind.
constexpr const char* identifier = "com.veltra.tests.sdk-background";

// Restores the download tasks that a previous process left, as the offline library does.
class RestoringDelegate : public VKTHTTPSessionDelegate {
  public:
    // Adopts the existing task by passing it to download() with a handler, which routes the file
    // into completion. proposedURL is not atomic, so the test reads it only after
    // completion.wait() has returned.
    std::shared_ptr<VKTAnyHTTPSessionTask> httpSessionRestoreTask(
        const std::shared_ptr<VKTHTTPSession>& session,
        const std::shared_ptr<URLSessionDownloadTask>& task,
        const std::shared_ptr<VKTHTTPRequest>& proposedRequest) override {
        proposedURL = proposedRequest->url();
        ++restorations;
        return session->download<VKTFileResponse>(proposedRequest, task, completion.handler());
    }
    void httpSessionDidFinishEvents(const std::shared_ptr<VKTHTTPSession>&) override {
        eventsFinished = true;
    }

    // Its handler captures the address of this member, so the delegate has to outlive the
    // download.
    Completion<VKTFileResponse> completion;
    std::atomic<int> restorations{0};
    std::atomic<bool> eventsFinished{false};
    std::optional<URL> proposedURL;
};

class HTTPBackgroundIntegrationTest : public HTTPSessionIntegrationTest {
  protected:
    // The base class's routes_ and this class's content_ are both initialised before this body
    // runs, so they can be used here.
    HTTPBackgroundIntegrationTest() {
        routes_->setResource(
            "big", {content_, "\"big-1\"", std::nullopt, std::nullopt, "application/octet-stream"});
    }

    // Must stay longer than the stall points used below (40000 and 60000 bytes), or a transfer
    // could finish before it is interrupted.
    const std::string content_ = HTTPTestRoutes::pattern(3, 150'000);
};

}  // namespace

TEST_F(HTTPBackgroundIntegrationTest, ADownloadLeftByAnEarlierProcessIsRestoredAndDelivered) {
    // The earlier process: its session started the download and went away in the middle.
    auto earlier = URLSession::make(URLSessionConfiguration::background(identifier));
    earlier->downloadTask(url("/download/big?stall-after=40000"))->resume();
    // A waiter at the gate shows that the server has stopped partway, so the simulated exit cuts a
    // transfer in progress.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return routes_->gate().waiting() > 0; }));
    simulateProcessExitForTesting(*earlier);
    // Opened only after the exit, so the earlier session can't receive the rest.
    routes_->gate().open();

    auto delegate = std::make_shared<RestoringDelegate>();
    auto session = makeSession(URLSessionConfiguration::background(identifier), delegate);
    std::atomic<bool> listed{false};
    session->allTasks([&](std::vector<std::shared_ptr<VKTAnyHTTPSessionTask>>) { listed = true; });
    ASSERT_TRUE(pumpMainQueueUntil([&] { return listed.load(); }));
    ASSERT_TRUE(delegate->completion.wait());
    ASSERT_TRUE(delegate->completion.result());
    const auto response = delegate->completion.response();
    std::ifstream in(response->fileURL().path(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content_);
    EXPECT_EQ(delegate->restorations.load(), 1);
    ASSERT_TRUE(delegate->proposedURL);
    EXPECT_EQ(delegate->proposedURL->path(), "/download/big");
    // The end of background events is reported separately from the completion, so it gets a wait
    // of its own.
    EXPECT_TRUE(pumpMainQueueUntil([&] { return delegate->eventsFinished.load(); }));
}

TEST_F(HTTPBackgroundIntegrationTest, ACancelledDownloadGoesOnFromItsResumeData) {
    auto session = makeSession();
    Completion<VKTFileResponse> first;
    auto task =
        session->download<VKTFileResponse>(get("/download/big?stall-after=60000"), first.handler());
    task->resume();
    // Resume data needs bytes that arrived.
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] { return task->underlyingTask()->countOfBytesReceived() >= 60000; }));
    std::optional<Bytes> resumeData;
    std::atomic<bool> produced{false};
    // The data is stored before the atomic flag is set, so resumeData may be read once produced is
    // true.
    task->cancel([&](std::optional<Bytes> data) {
        resumeData = std::move(data);
        produced = true;
    });
    ASSERT_TRUE(pumpMainQueueUntil([&] { return produced.load(); }));
    // Cancelling answers twice: the callback above gets the resume data, and the original handler
    // gets a cancellation error.
    ASSERT_TRUE(first.wait());
    EXPECT_TRUE(VKTHTTPError::isCancelledError(*first.error()));
    ASSERT_TRUE(resumeData);
    routes_->gate().open();

    Completion<VKTFileResponse> resumed;
    // No request is passed in; the method, timeout and URL checked below are those the session
    // gives a download started from resume data.
    auto again = session->download<VKTFileResponse>(*resumeData, resumed.handler());
    EXPECT_EQ(again->request()->method(), VKTHTTPRequest::Method::get);
    EXPECT_EQ(again->request()->timeoutInterval(), 60);
    EXPECT_EQ(again->request()->url().path(), "/download/big");
    again->resume();
    ASSERT_TRUE(resumed.wait());
    ASSERT_TRUE(resumed.result());
    std::ifstream in(resumed.response()->fileURL().path(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content_);
    // rfind with position 0 matches only at the start, so 0 means the header begins with "bytes="
    // and the download asked for a range instead of the whole file.
    EXPECT_EQ(server_.lastRequest()->header("Range").rfind("bytes=", 0), 0u);
}

// The failure reaches the completion handler after resume(), and no request goes to the server.
TEST_F(HTTPBackgroundIntegrationTest, UnreadableResumeDataFailsWhenResumed) {
    auto session = makeSession();
    Completion<VKTFileResponse> completion;
    session->download<VKTFileResponse>(Bytes{'n', 'o'}, completion.handler())->resume();
    ASSERT_TRUE(completion.wait());
    ASSERT_TRUE(completion.error());
    EXPECT_EQ(completion.error()->statusCode(), VKTHTTPError::StatusCode::unknown);
    EXPECT_EQ(server_.requestCount(), 0u);
}
