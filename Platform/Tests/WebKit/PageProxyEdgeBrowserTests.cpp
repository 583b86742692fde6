#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Tests/WebKit/PageProxyTestSupport.h"
#include "Platform/Tests/WebKit/WebKitTestSupport.h"
#include "Platform/WebKit/DevTools/PageProxy.h"
#include "TestSupport/PumpMainQueue.h"

namespace {

using webpage::PageProxy;

using PageProxyEdgeBrowserTest = WebKitBrowserTest;

// What comes on a new connection to the proxy that sent `request`: its first line, or all until
// it closes (`closed` says whether it did), with the main queue running meanwhile (the proxy's
// requests are served there).
std::string answerOf(const std::string& request, bool* closed = nullptr) {
    FileDescriptor fd = connectedToLoopback();
    if (!fd || !sendAll(fd.get(), request))
        return "<not sent>";
    std::string answer;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        if (closed) {
            answer = receivedUntilClosed(fd.get(), closed);
        } else {
            answer = receivedUntil(fd.get(), "\r\n");
            answer = answer.substr(0, answer.find("\r\n"));
        }
        done = true;
    });
    pumpMainQueueUntil([&] { return done.load(); });
    reader.join();
    return answer;
}

// A request without the page's field is served only as a preflight (of an origin a live page
// shows): an OPTIONS that carries an `Origin` but asks for no method is none.
TEST_F(PageProxyEdgeBrowserTest, OnlyARealPreflightIsServedWithoutThePagesField) {
    handler->page("http://qx.example/index.html", "<p>qx</p>");
    handler->on("http://qx.example/qxCases", StubResponse{.body = "", .contentType = "text/plain"});
    ASSERT_TRUE(loadAndWait("http://qx.example/index.html"));
    struct Case {
        const char* shape;
        const char* fields;
        const char* status;
    };
    const Case cases[] = {
        {"a preflight", "Origin: http://qx.example\r\nAccess-Control-Request-Method: PUT\r\n",
         "HTTP/1.1 200 OK"},
        {"an OPTIONS with an Origin", "Origin: http://qx.example\r\n", "HTTP/1.1 403 Forbidden"},
        {"a preflight of no origin", "Origin: null\r\nAccess-Control-Request-Method: PUT\r\n",
         "HTTP/1.1 403 Forbidden"},
    };
    for (const auto& [shape, fields, status] : cases) {
        const std::string answer =
            answerOf("OPTIONS http://qx.example/qxCases HTTP/1.1\r\nHost: qx.example\r\n" +
                     proxyCredential() + fields + "\r\n");
        EXPECT_EQ(answer, status) << shape;
    }
}

// An answer that ends short of the length it announced ends its connection too: the browser
// would read the next answer's bytes as the rest of this one.
TEST_F(PageProxyEdgeBrowserTest, AnAnswerShorterThanItsLengthClosesItsConnection) {
    handler->page("http://qx.example/index.html", "<p>qx</p>");
    handler->on("http://qx.example/short",
                StubResponse{.body = "qx",
                             .contentType = "text/plain",
                             .headers = HTTPHeaderFields{{"Content-Length", "10"}}});
    ASSERT_TRUE(loadAndWait("http://qx.example/index.html"));
    const std::string field =
        "Width: " + PageProxy::shared().enrollWorker("http://qx.example") + "\r\n";
    bool closed = false;
    const std::string answer =
        answerOf("GET http://qx.example/short HTTP/1.1\r\nHost: qx.example\r\n" +
                     proxyCredential() + field + "\r\n",
                 &closed);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK")) << answer;
    EXPECT_TRUE(answer.ends_with("\r\n\r\nqx")) << answer;
}

// A page's WebSocket reaches its server with the page's own fields and neither of the proxy's
// proofs: not the browser's credential, not the page's field.
TEST_F(PageProxyEdgeBrowserTest, AWebSocketsHandshakeReachesItsServerWithoutTheProofs) {
    int port = 0;
    FileDescriptor listener = listenOnLoopback(port);
    std::string handshake;
    std::thread server([&] {
        FileDescriptor connection(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (connection)
            handshake = receivedUntil(connection.get(), "\r\n\r\n");
    });
    const std::string origin = fmt::format("http://127.0.0.1:{}", port);
    handler->page(origin + "/index.html", "<p>qx</p>");
    ASSERT_TRUE(loadAndWait(origin + "/index.html"));
    run(fmt::format(
        "window.socket = undefined; const socket = new WebSocket('ws://127.0.0.1:{}/qx');"
        "socket.onerror = socket.onclose = () => window.socket = 'closed';",
        port));
    const bool closed = waitForScript("window.socket !== undefined");
    server.join();
    ASSERT_TRUE(closed);
    ASSERT_TRUE(handshake.starts_with("GET /qx HTTP/1.1\r\n")) << handshake;
    EXPECT_NE(handshake.find("\r\nSec-WebSocket-Key: "), std::string::npos) << handshake;
    for (const char* proof : {"\r\nproxy-authorization:", "\r\nwidth:", "\r\nproxy-connection:"})
        EXPECT_EQ(asciiLowercase(handshake).find(proof), std::string::npos) << proof;
}

}  // namespace
