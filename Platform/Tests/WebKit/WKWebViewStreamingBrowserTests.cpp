// Answers that reach the page as they arrive, uploads and answers read as Blobs past the
// browser's memory for a page's Blobs, and the local addresses a served page may reach.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/Tests/WebKit/WebKitTestSupport.h"
#include "Platform/WebKit/DevTools/DevToolsConnection.h"

namespace {

Bytes bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// A loopback port that takes connections and never answers: it tells whether the page's
// WebSocket got as far as asking for its upgrade (a refused one may connect, then gives up).
class SilentListener {
  public:
    SilentListener() : listener_(listenOnLoopback(port_, SOCK_NONBLOCK)) {}
    int port() const { return port_; }
    // How many connections sent a request so far.
    int requests() {
        for (;;) {
            const int connection =
                ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (connection < 0)
                break;
            connections_.emplace_back(connection);
            received_.emplace_back();
        }
        int count = 0;
        for (std::size_t i = 0; i < connections_.size(); ++i) {
            char buffer[4096];
            const ssize_t n = ::recv(connections_[i].get(), buffer, sizeof buffer, 0);
            if (n > 0)
                received_[i].append(buffer, static_cast<std::size_t>(n));
            if (received_[i].starts_with("GET /qx"))
                ++count;
        }
        return count;
    }

  private:
    int port_ = 0;  // before the listener, which sets it
    FileDescriptor listener_;
    std::vector<FileDescriptor> connections_;
    std::vector<std::string> received_;
};

class WebKitStreamingBrowserTest : public WebKitBrowserTest {
  protected:
    // Runs `script` in the page, which must not throw; its value is dropped.
    void run(const std::string& script) {
        EXPECT_TRUE(evaluate(script + ";\nundefined").isSuccess()) << script;
    }
};

TEST_F(WebKitStreamingBrowserTest, AnEventSourceGetsEachEventAsTheHandlerDeliversIt) {
    handler->page("http://app.test/index.html", "<p>events</p>");
    handler->on("http://app.test/events", StubResponse{.hold = true});
    ASSERT_TRUE(loadAndWait("http://app.test/index.html"));
    run("window.events = [];"
        "window.source = new EventSource('/events');"
        "source.onmessage = event => window.events.push(event.data);"
        "source.onerror = () => { window.events.push('error'); source.close(); };");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return handler->heldTasks.size() == 1; }));
    auto task = handler->heldTasks[0];
    task->didReceiveResponse(HTTPURLResponse::make(
        *task->request().url(), 200, "HTTP/1.1",
        HTTPHeaderFields{{"Content-Type", "text/event-stream"}, {"X-Qx-Stream", "1"}}));
    task->didReceiveData(bytes("data: first\n\n"));
    ASSERT_TRUE(waitForScript("window.events.length === 1"));
    EXPECT_EQ(evaluateText("window.events.join()"), "first");
    task->didReceiveData(bytes("data: sec"));
    task->didReceiveData(bytes("ond\n\n"));
    ASSERT_TRUE(waitForScript("window.events.length === 2"));
    EXPECT_EQ(evaluateText("window.events.join()"), "first,second");
    run("source.close()");
}

// A served page's Blobs page to disk once the browser holds 2 GiB of them in memory, as a plain
// page's do: a page that makes a new Blob for each upload or answer and lets it go (its garbage
// collector, which the page's small heap gives no reason to run, has not freed them yet), or that
// holds many alive, loses none. The browser sizes its memory for Blobs a moment after it starts,
// and makes its folder for them then; before, every context of it keeps at most 500 MB of Blobs,
// in memory only, plain pages' too.
class WebKitBlobMemoryBrowserTest : public WebKitStreamingBrowserTest {
  protected:
    void SetUp() override {
        WebKitStreamingBrowserTest::SetUp();
        handler->page("http://app.test/index.html", "<p>blobs</p>");
        handler->on("http://app.test/upload",
                    StubResponse{.body = "stored", .contentType = "text/plain"});
        ASSERT_TRUE(loadAndWait("http://app.test/index.html"));
        const auto folder = DevToolsConnection::served()->profileFolder() / "Default/blob_storage";
        ASSERT_TRUE(pumpMainQueueUntil([&] { return std::filesystem::exists(folder); },
                                       std::chrono::minutes(1)));
        run("window.block = new Uint8Array(1 << 20); block.forEach((_, i) => block[i] = i % 251)");
    }

    // Runs `step` (an expression of a promise of a text, which may use `block`, 1 MiB) `times`
    // times in a row after `before`, and waits for every outcome; a failed step's outcome is
    // "failed".
    void repeat(int times, const std::string& step, const std::string& before = {}) {
        run(fmt::format(R"(
            window.outcomes = [];
            (async () => {{
                {}
                for (let i = 0; i < {}; ++i)
                    window.outcomes.push(await ({}).catch(e => 'failed ' + e.message));
            }})();)",
                        before, times, step));
        ASSERT_TRUE(::waitForScript(*webView, fmt::format("window.outcomes.length === {}", times),
                                    std::chrono::minutes(5)));
    }

    static std::string upload(int mebibytes) {
        return fmt::format(
            "fetch('/upload', {{method: 'POST', body: new Blob(Array({}).fill(block))}})"
            ".then(r => r.text())",
            mebibytes);
    }
};

// 24 of 100 MiB, let go: 2.3 GiB.
TEST_F(WebKitBlobMemoryBrowserTest, UploadsOfNewBlobsPastTheBrowsersBlobMemoryAllArrive) {
    repeat(24, upload(100));
    EXPECT_EQ(evaluateText("window.outcomes.filter(o => o !== 'stored').join()"), "");
    EXPECT_EQ(handler->streamedBodySizes, std::vector<std::size_t>(24, 100u << 20));
}

// 10 of 200 MiB, let go, while the page holds 1.5 GiB of others alive.
TEST_F(WebKitBlobMemoryBrowserTest, UploadsOfNewBlobsBesideHeldBlobsPastTheBrowsersMemoryArrive) {
    repeat(10, upload(200),
           "window.held = Array.from({length: 16}, () => new Blob(Array(96).fill(block)));");
    EXPECT_EQ(evaluateText("window.outcomes.filter(o => o !== 'stored').join()"), "");
    EXPECT_EQ(handler->streamedBodySizes, std::vector<std::size_t>(10, 200u << 20));
    // The held ones are whole still.
    repeat(1,
           "Promise.all(held.map(b => b.slice(b.size - 1).arrayBuffer()))"
           ".then(ends => ends.map(e => new Uint8Array(e)[0]).join())");
    EXPECT_EQ(evaluateText("window.outcomes[0]"),
              fmt::format(
                  "{}", fmt::join(std::vector<int>(16, ((96 << 20) - 1) % (1 << 20) % 251), ",")));
}

// 24 answers of 100 MB read as Blobs, let go.
TEST_F(WebKitBlobMemoryBrowserTest, AnswersReadAsBlobsPastTheBrowsersBlobMemoryAllArrive) {
    constexpr std::size_t size = 100'000'000;
    handler->on("http://app.test/large", StubResponse{.body = std::string(size, 'q'),
                                                      .contentType = "application/octet-stream"});
    repeat(24, "fetch('/large').then(r => r.blob()).then(b => String(b.size))");
    EXPECT_EQ(evaluateText(fmt::format("window.outcomes.filter(o => o !== '{}').join()", size)),
              "");
}

TEST_F(WebKitStreamingBrowserTest, AFetchReadsAStreamedBodyWithItsStatusAndFields) {
    handler->page("http://app.test/index.html", "<p>fetch</p>");
    handler->on("http://app.test/api/items", StubResponse{.hold = true});
    ASSERT_TRUE(loadAndWait("http://app.test/index.html"));
    run(R"(
        window.out = { chunks: [] };
        fetch('/api/items', { method: 'PATCH', headers: { 'X-Qx-Kind': 'item' }, body: 'qx' })
            .then(async response => {
                out.head = response.status + ' ' + response.headers.get('X-Qx-Total') + ' ' +
                           response.url;
                const reader = response.body.getReader();
                const decoder = new TextDecoder();
                for (;;) {
                    const { done, value } = await reader.read();
                    if (done) break;
                    out.chunks.push(decoder.decode(value));
                }
                out.done = true;
            }).catch(e => out.error = e.message);)");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return handler->heldTasks.size() == 1; }));
    auto task = handler->heldTasks[0];
    EXPECT_EQ(task->request().httpMethod(), "PATCH");
    task->didReceiveResponse(HTTPURLResponse::make(
        *task->request().url(), 207, "HTTP/1.1",
        HTTPHeaderFields{{"Content-Type", "text/plain"}, {"X-Qx-Total", "2"}}));
    task->didReceiveData(bytes("one"));
    ASSERT_TRUE(waitForScript("out.chunks.length === 1 || out.error !== undefined"));
    EXPECT_EQ(evaluateText("out.head"), "207 2 http://app.test/api/items");
    task->didReceiveData(bytes("two"));
    task->didFinish();
    ASSERT_TRUE(waitForScript("out.done === true || out.error !== undefined"));
    EXPECT_EQ(evaluateText("out.chunks.join('')"), "onetwo");
}

TEST_F(WebKitStreamingBrowserTest, AFailureAfterTheFirstDataFailsTheStreamedRead) {
    handler->page("http://app.test/index.html", "<p>fetch</p>");
    handler->on("http://app.test/api/broken", StubResponse{.hold = true});
    ASSERT_TRUE(loadAndWait("http://app.test/index.html"));
    run(R"(
        window.out = {};
        fetch('/api/broken').then(response => response.text())
            .then(text => out.result = 'read: ' + text, e => out.result = 'failed');)");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return handler->heldTasks.size() == 1; }));
    auto task = handler->heldTasks[0];
    task->didReceiveResponse(
        HTTPURLResponse::make(*task->request().url(), 200, "HTTP/1.1", HTTPHeaderFields{}));
    task->didReceiveData(bytes("partial"));
    task->didFailWithError(makeError("qx", 1, "broken off"));
    ASSERT_TRUE(waitForScript("out.result !== undefined"));
    EXPECT_EQ(evaluateText("out.result"), "failed");
}

TEST_F(WebKitStreamingBrowserTest, AServedPageReachesItsOwnLoopbackServerAndAPublicOneNone) {
    SilentListener own;
    const std::string origin = "http://127.0.0.1:" + std::to_string(own.port());
    const char* page =
        "<script>window.tryLoopback = port => {"
        "    window.socket = 'connecting';"
        "    const socket = new WebSocket('ws://127.0.0.1:' + port + '/qx');"
        "    socket.onerror = () => window.socket = 'error';"
        "    socket.onopen = () => window.socket = 'open';"
        "};</script>";
    handler->page(origin + "/page.html", page);
    handler->page("http://203.0.113.7/page.html", page);

    // A page of a public server reaches no loopback address.
    ASSERT_TRUE(loadAndWait("http://203.0.113.7/page.html"));
    run("tryLoopback(" + std::to_string(own.port()) + ")");
    ASSERT_TRUE(waitForScript("window.socket === 'error'"));
    EXPECT_EQ(own.requests(), 0);

    // A page of the loopback server reaches that server.
    ASSERT_TRUE(loadAndWait(origin + "/page.html"));
    run("tryLoopback(" + std::to_string(own.port()) + ")");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return own.requests() == 1; }));
}

}  // namespace
