// A stream task's body and a reader that takes it slowly, or not at all, in a session whose
// delegate queue runs one callback at a time (as the web view proxy's does).

#include <gtest/gtest.h>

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
    }
    std::shared_ptr<VKTHTTPSession> serialSession() {
        auto queue = VKTOperationQueue::make();
        queue->setMaxConcurrentOperationCount(1);
        auto session = std::make_shared<VKTHTTPSession>(
            URLSessionConfiguration::ephemeralConfiguration(), delegate_, queue);
        sessions_.push_back(session);
        return session;
    }
    const CountedAnswer answer_{32u * 1024 * 1024};
};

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

}  // namespace
