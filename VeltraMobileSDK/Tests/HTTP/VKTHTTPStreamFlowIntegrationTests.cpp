// A stream task's body and a reader that takes it slowly, or not at all, in a session whose
// delegate queue runs one callback at a time (as the web view proxy's does).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "TestSupport/CountedAnswer.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTBodyStreamResponse.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraMobileSDK/Tests/HTTP/HTTPTestSupport.h"

namespace {

class HTTPStreamFlowIntegrationTest : public HTTPSessionIntegrationTest {
  protected:
    HTTPStreamFlowIntegrationTest() {
        server_.on("GET", "/counted",
                   [answer = answer_](const LocalServer::Request&,
                                      LocalServer::Response& response) { answer.serve(response); });
        server_.on(
            "GET", "/past-the-buffer",
            [answer = pastTheBuffer_](const LocalServer::Request&,
                                      LocalServer::Response& response) { answer.serve(response); });
    }
    std::shared_ptr<VKTHTTPSession> serialSession(
        const std::shared_ptr<VKTOperationQueue>& queue = VKTOperationQueue::make()) {
        queue->setMaxConcurrentOperationCount(1);
        auto session = std::make_shared<VKTHTTPSession>(
            URLSessionConfiguration::ephemeralConfiguration(), delegate_, queue);
        sessions_.push_back(session);
        return session;
    }
    const CountedAnswer answer_{32u * 1024 * 1024};
    // 100,000 bytes more than the stream holds for its reader.
    const CountedAnswer pastTheBuffer_{VKTAnyHTTPSessionTask::maximumStreamBufferSize + 100'000};
};

// Reads the stream to its end: the bytes, all 'q', and whether the end came without an error.
struct ReadToTheEnd {
    std::size_t received = 0;
    bool intact = true;
    bool endedCleanly = false;
};
ReadToTheEnd readToTheEnd(InputStream& stream, std::size_t most = SIZE_MAX) {
    ReadToTheEnd read;
    std::vector<std::uint8_t> buffer(64 * 1024);
    while (read.received < most) {
        const auto count =
            stream.read(buffer.data(), std::min(buffer.size(), most - read.received));
        if (count <= 0) {
            read.endedCleanly = count == 0 && stream.streamStatus() != StreamStatus::error;
            break;
        }
        read.intact = read.intact && std::all_of(buffer.begin(), buffer.begin() + count,
                                                 [](std::uint8_t byte) { return byte == 'q'; });
        read.received += static_cast<std::size_t>(count);
    }
    return read;
}

// The body's write waited for the reader on the delegate queue, which every other task of the
// session needs: nothing else of the session went on until the reader read. The stream now
// pauses its own transfer and keeps what already came until the reader makes room.
TEST_F(HTTPStreamFlowIntegrationTest, AStreamNobodyReadsHoldsUpNoOtherTaskOfItsSession) {
    auto session = serialSession();
    Completion<VKTBodyStreamResponse> unread;
    session->stream<VKTBodyStreamResponse>(get("/counted"), unread.handler())->resume();
    ASSERT_TRUE(unread.wait());
    ASSERT_TRUE(unread.result());
    const auto stalled = answer_.waitUntilStalled();
    ASSERT_TRUE(stalled);
    ASSERT_LT(*stalled, answer_.size());

    auto other = fetch(session, get("/echo"));
    ASSERT_TRUE(other->result());

    // Once read, the rest comes, whole and in order.
    const auto stream = unread.response()->bodyStream();
    stream->open();
    std::vector<std::uint8_t> buffer(256 * 1024);
    std::size_t received = 0;
    bool intact = true;
    for (;;) {
        const auto count = stream->read(buffer.data(), buffer.size());
        ASSERT_GE(count, 0);
        if (count == 0)
            break;
        intact = intact && std::all_of(buffer.begin(), buffer.begin() + count,
                                       [](std::uint8_t byte) { return byte == 'q'; });
        received += static_cast<std::size_t>(count);
    }
    EXPECT_EQ(received, answer_.size());
    EXPECT_TRUE(intact);
}

// A task that completed while blocks of its body were still held for the reader has a whole
// body: a cancel that comes later, before or while the reader reads, from an owner whose cancel
// may cross the task's end or from one that should have known better, drops none of it.
TEST_F(HTTPStreamFlowIntegrationTest, ACancelAfterTheCompletionLeavesTheHeldBlocksToTheReader) {
    struct Case {
        const char* name;
        void (*cancel)(VKTAnyHTTPSessionTask& task);
        std::size_t readBefore;
    } cases[] = {
        {"cancelIfUnfinished before the reader reads",
         [](VKTAnyHTTPSessionTask& task) { task.cancelIfUnfinished(); }, 0},
        {"cancelIfUnfinished once the reader took half the buffer",
         [](VKTAnyHTTPSessionTask& task) { task.cancelIfUnfinished(); },
         VKTAnyHTTPSessionTask::maximumStreamBufferSize / 2},
        {"cancel before the reader reads", [](VKTAnyHTTPSessionTask& task) { task.cancel(); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto queue = VKTOperationQueue::make();
        auto session = serialSession(queue);
        // The session hears nothing until the transfer has ended: the whole body then comes to
        // the task at once, more than its stream holds, and the end with it.
        TestGate transferEnded;
        queue->addOperation([&transferEnded] { ASSERT_TRUE(transferEnded.wait()); });
        Completion<VKTBodyStreamResponse> completion;
        auto task =
            session->stream<VKTBodyStreamResponse>(get("/past-the-buffer"), completion.handler());
        task->resume();
        ASSERT_TRUE(pumpMainQueueUntil(
            [&] { return task->underlyingTask()->state() == URLSessionTask::State::completed; }));
        transferEnded.open();
        ASSERT_TRUE(completion.wait());
        ASSERT_TRUE(completion.result());
        ASSERT_TRUE(pumpMainQueueUntil(
            [&] { return task->state() == VKTAnyHTTPSessionTask::State::completed; }));
        EXPECT_FALSE(task->error());

        const auto stream = completion.response()->bodyStream();
        stream->open();
        const auto first = readToTheEnd(*stream, c.readBefore);
        ASSERT_EQ(first.received, c.readBefore);
        c.cancel(*task);
        const auto rest = readToTheEnd(*stream);
        EXPECT_EQ(first.received + rest.received, pastTheBuffer_.size());
        EXPECT_TRUE(first.intact && rest.intact);
        EXPECT_TRUE(rest.endedCleanly)
            << (stream->streamError() ? stream->streamError()->localizedDescription() : "");
        EXPECT_EQ(task->state(), VKTAnyHTTPSessionTask::State::completed);
        EXPECT_FALSE(task->error());
    }
}

}  // namespace
