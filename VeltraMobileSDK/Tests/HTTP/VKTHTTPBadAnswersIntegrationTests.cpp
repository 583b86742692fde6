// The HTTP client against answers meant to hurt it: compressed bodies that expand a
// thousandfold, and error answers with large bodies.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "LoopbackServer/ContentCoding.h"
#include "Platform/URLLoading/URLError.h"
#include "TestSupport/Sanitizers.h"
#include "VeltraMobileSDK/Tests/HTTP/HTTPTestSupport.h"

namespace {

using Method = VKTHTTPRequest::Method;

// Reads a body stream to its end on a thread of its own, keeping only the count.
class CountingReader {
  public:
    explicit CountingReader(std::shared_ptr<InputStream> stream)
        : stream_(std::move(stream)), thread_([this] { run(); }) {}
    ~CountingReader() { thread_.join(); }

    std::size_t received() const { return received_.load(); }
    bool finished() const { return finished_.load(); }
    // The last read's result: 0 at the end, -1 for an error.
    std::ptrdiff_t lastResult() const { return lastResult_.load(); }

  private:
    void run() {
        stream_->open();
        std::vector<std::uint8_t> buffer(64 * 1024);
        while (true) {
            const auto count = stream_->read(buffer.data(), buffer.size());
            lastResult_ = count;
            if (count <= 0)
                break;
            received_ += static_cast<std::size_t>(count);
        }
        finished_ = true;
    }

    std::shared_ptr<InputStream> stream_;
    std::atomic<std::size_t> received_{0};
    std::atomic<bool> finished_{false};
    std::atomic<std::ptrdiff_t> lastResult_{0};
    std::thread thread_;
};

// A size the kernel reports for the process in /proc/self/status ("VmRSS", "VmHWM": the peak
// since the last reset), in bytes.
std::size_t statusBytes(std::string_view field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
            return std::stoull(line.substr(field.size() + 1)) * 1024;
    }
    return 0;
}

void resetPeakResidentBytes() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Sanitizers keep freed memory aside, so the process's size says nothing about the client's.
constexpr bool measuresMemory =
#if defined(VELTRA_ADDRESS_SANITIZER) || defined(VELTRA_THREAD_SANITIZER)
    false;
#else
    true;
#endif

class HTTPBadAnswersIntegrationTest : public HTTPSessionIntegrationTest {};

}  // namespace

TEST_F(HTTPBadAnswersIntegrationTest, ACompressedBombStreamsInBoundedMemoryBesideAnotherSession) {
    constexpr std::size_t expanded = std::size_t{512} << 20;
    const std::string bomb = gzipOfZeros(expanded);
    server_.on("GET", "/bomb", [&](const LocalServer::Request&, LocalServer::Response& r) {
        r.set_header("Content-Encoding", "gzip");
        r.set_content(bomb, "application/octet-stream");
    });
    auto bombSession = makeSession();
    auto otherSession = makeSession();
    resetPeakResidentBytes();
    const std::size_t before = statusBytes("VmRSS");

    Completion<VKTBodyStreamResponse> streamed;
    bombSession
        ->stream<VKTBodyStreamResponse>(
            std::make_shared<VKTHTTPRequest>(Method::get, url("/bomb"), 60), streamed.handler())
        ->resume();
    ASSERT_TRUE(streamed.wait());
    ASSERT_TRUE(streamed.result());
    CountingReader reader(streamed.response()->bodyStream());
    // Small requests of another session go on while the bomb is being read.
    for (int i = 0; i < 20; ++i) {
        auto answer = fetch(otherSession, get("/echo"));
        ASSERT_TRUE(answer->result());
    }
    ASSERT_TRUE(pumpMainQueueUntil([&] { return reader.finished(); }, std::chrono::seconds(60)));
    EXPECT_EQ(reader.lastResult(), 0);
    EXPECT_EQ(reader.received(), expanded);
    if (measuresMemory) {
        // The body in flight is bounded by a few MiB (the bytes handed to the delegate queue and
        // the stream's buffer), whatever the expansion.
        const std::size_t grown = statusBytes("VmHWM") - before;
        EXPECT_LT(grown, std::size_t{32} << 20) << "peak grew " << (grown >> 20) << " MiB";
    }
}

TEST_F(HTTPBadAnswersIntegrationTest, ATripleCodedBombFailsWithTheBodySizeError) {
    // 256 MiB of zeros, gzip-coded three times over: a few kilobytes on the wire.
    const std::string bomb = gzipOfZeros(std::size_t{256} << 20, 3);
    server_.on("GET", "/bomb", [&](const LocalServer::Request&, LocalServer::Response& r) {
        r.set_header("Content-Encoding", "gzip, gzip, gzip");
        r.set_content(bomb, "application/octet-stream");
    });
    auto session = makeSession();
    auto completion = fetch(session, get("/bomb"));
    ASSERT_FALSE(completion->result());
    const auto error = completion->error();
    ASSERT_TRUE(error);
    ASSERT_TRUE(error->underlying());
    EXPECT_EQ(error->underlying()->code(), URLError::dataLengthExceedsMaximum)
        << error->description();
}

TEST_F(HTTPBadAnswersIntegrationTest, AnErrorAnswerKeepsTheStartOfItsBody) {
    const std::string large = std::string(100 * 1024, 'e');
    server_.on("GET", "/large-error", LocalServer::reply(500, large));
    server_.on("GET", "/small-error",
               LocalServer::reply(404, R"({"error":"qxMissing"})", "application/json"));
    auto session = makeSession();

    auto failed = fetch(session, get("/large-error"));
    ASSERT_TRUE(failed->error());
    EXPECT_EQ(failed->error()->statusCode(), VKTHTTPError::StatusCode::internalServerError);
    const auto kept = failed->error()->responseBody();
    ASSERT_TRUE(kept);
    EXPECT_EQ(text(*kept), large.substr(0, VKTHTTPError::maximumResponseBodyCopy));

    failed = fetch(session, get("/small-error"));
    ASSERT_TRUE(failed->error());
    EXPECT_EQ(failed->error()->failureCode(), VKTHTTPError::FailureCode{"qxMissing"});
    ASSERT_TRUE(failed->error()->responseBody());
    EXPECT_EQ(text(*failed->error()->responseBody()), R"({"error":"qxMissing"})");

    // A success carries no error at all.
    auto succeeded = fetch(session, get("/echo"));
    EXPECT_TRUE(succeeded->result());
}
