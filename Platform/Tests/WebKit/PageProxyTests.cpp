#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <boost/json.hpp>

#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/Tests/WebKit/PageProxyTestSupport.h"
#include "Platform/Tests/WebKit/WebKitTestSupport.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "Platform/WebKit/DevTools/BrowserTrust.h"
#include "Platform/WebKit/DevTools/LoopbackListener.h"
#include "Platform/WebKit/DevTools/PageProxy.h"
#include "Platform/WebKit/DevTools/ProxyAuthority.h"
#include "Platform/WebKit/DevTools/RequestHead.h"
#include "Platform/WebKit/DevTools/ResponseRelay.h"
#include "TestSupport/PumpMainQueue.h"

namespace {

using webpage::PageProxy;
using webpage::ProxyAuthority;
using webpage::ScriptModes;

std::shared_ptr<X509> readCertificate(const std::string& pem) {
    BIO* input = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509* certificate = PEM_read_bio_X509(input, nullptr, nullptr, nullptr);
    BIO_free(input);
    return std::shared_ptr<X509>(certificate, X509_free);
}

// What the proxy answers a raw request of someone who is not the browser: its status line.
std::string statusLineFor(const std::string& request) {
    const auto lines = statusLinesFor(request);
    return lines.empty() ? "<no answer>" : lines.front();
}

std::string credential() {
    return proxyCredential();
}

// Even the browser's requests are served only when they name a live page: with the credential
// but with a made-up page field, or a withdrawn one, nothing is served.
TEST(PageProxyTest, RequestsThatNameNoLivePageAreRefused) {
    const std::string forbidden = "HTTP/1.1 403 Forbidden";
    EXPECT_EQ(statusLineFor("GET http://qx.example/ HTTP/1.1\r\nHost: qx.example\r\n" +
                            credential() + "\r\n"),
              forbidden);
    EXPECT_EQ(
        statusLineFor("GET http://qx.example/ HTTP/1.1\r\nHost: qx.example\r\n" + credential() +
                      "Width: 100000000000000000000000000000000000000\r\n\r\n"),
        forbidden);
    // A page that went takes its field with it.
    const std::string value = PageProxy::shared().enroll({});
    PageProxy::shared().withdraw(value);
    EXPECT_EQ(statusLineFor("GET http://qx.example/ HTTP/1.1\r\nHost: qx.example\r\n" +
                            credential() + "Width: " + value + "\r\n\r\n"),
              forbidden);
    // A preflight names no page: it is served only for an origin a live page shows.
    EXPECT_EQ(statusLineFor("OPTIONS http://qx.example/qxCases HTTP/1.1\r\nHost: qx.example\r\n"
                            "Access-Control-Request-Method: PUT\r\nOrigin: http://qx.example\r\n" +
                            credential() + "\r\n"),
              forbidden);
    // Inside a tunnel too: the request after CONNECT needs the field as well.
    EXPECT_EQ(
        statusLinesFor("CONNECT qx.example:80 HTTP/1.1\r\nHost: qx.example:80\r\n" + credential() +
                       "\r\nGET /socket HTTP/1.1\r\nHost: qx.example\r\n"
                       "Upgrade: websocket\r\n\r\n"),
        (std::vector<std::string>{"HTTP/1.1 200 Connection Established", forbidden}));
}

// The proxy's user and password answer a proxy's challenge from the proxy's own origin, and no
// other: not a server's (whatever its origin), not another proxy's, not one that names no source.
TEST(PageProxyTest, OnlyTheProxysOwnChallengeIsGivenItsCredential) {
    const std::string proxy = "http://127.0.0.1:4711";
    struct Row {
        const char* challenge;
        bool given;
    };
    const Row rows[] = {
        {R"({"source":"Proxy","origin":"http://127.0.0.1:4711","scheme":"basic"})", true},
        {R"({"source":"Server","origin":"http://qx.example","scheme":"basic"})", false},
        {R"({"source":"Server","origin":"http://127.0.0.1:4711","scheme":"basic"})", false},
        {R"({"source":"Proxy","origin":"http://127.0.0.1:4712","scheme":"basic"})", false},
        {R"({"source":"Proxy","origin":"http://localhost:4711","scheme":"basic"})", false},
        {R"({"origin":"http://127.0.0.1:4711","scheme":"basic"})", false},
        {R"("Proxy")", false},
    };
    for (const auto& row : rows) {
        boost::json::object params{{"requestId", "interception-job-1.0"},
                                   {"authChallenge", boost::json::parse(row.challenge)}};
        const auto answer = PageProxy::challengeResponse(params, proxy, "veltra", "qx-secret");
        EXPECT_EQ(boost::json::serialize(answer),
                  row.given ? R"({"response":"ProvideCredentials","username":"veltra",)"
                              R"("password":"qx-secret"})"
                            : R"({"response":"CancelAuth"})")
            << row.challenge;
    }
    EXPECT_EQ(boost::json::serialize(PageProxy::challengeResponse({}, proxy, "veltra", "qx")),
              R"({"response":"CancelAuth"})");
}

// A tunnel to one of the process's own endpoints (the proxy, the response relay) is refused
// under every name the browser may give this machine: its loopback names and addresses, the
// unspecified addresses (which reach its listeners too) and their IPv6-mapped forms. A tunnel to
// another loopback port is not.
TEST(PageProxyTest, ATunnelToTheProcesssOwnEndpointsIsRefusedUnderEveryNameOfThisMachine) {
    const std::uint16_t own[] = {PageProxy::shared().port(),
                                 webpage::ResponseRelay::shared().port()};
    const char* names[] = {"127.0.0.1",        "127.0.0.2",
                           "localhost",        "qx.localhost",
                           "LOCALHOST.",       "[::1]",
                           "0.0.0.0",          "[::]",
                           "[::ffff:7f00:1]",  "[::ffff:0.0.0.0]",
                           "[0:0:0:0:0:0:0:1]"};
    const std::string inner = "GET / HTTP/1.1\r\nHost: qx.example\r\n\r\n";
    for (const char* name : names) {
        for (const auto port : own) {
            const std::string target = fmt::format("{}:{}", name, port);
            EXPECT_EQ(statusLinesFor("CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n" +
                                     credential() + "\r\n" + inner),
                      std::vector<std::string>{"HTTP/1.1 403 Forbidden"})
                << target;
        }
    }
    // Another port of this machine: tunnelled, and its request refused for naming no page.
    int free = 0;
    const FileDescriptor other = listenOnLoopback(free);
    for (const char* name : {"127.0.0.1", "0.0.0.0"}) {
        const std::string target = fmt::format("{}:{}", name, free);
        EXPECT_EQ(statusLinesFor("CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n" +
                                 credential() + "\r\n" + inner),
                  (std::vector<std::string>{"HTTP/1.1 200 Connection Established",
                                            "HTTP/1.1 403 Forbidden"}))
            << target;
    }
}

// A server on the loopback interface that counts who connects to it.
class CountingServer {
  public:
    CountingServer() : listener_(listenOnLoopback(port_, SOCK_NONBLOCK)) {}
    int port() const { return port_; }
    // The connections waiting now: nobody takes them.
    int connected() const {
        int count = 0;
        while (FileDescriptor(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC)))
            ++count;
        return count;
    }

  private:
    int port_ = 0;  // before the listener, which sets it
    FileDescriptor listener_;
};

using PageProxyBrowserTest = WebKitBrowserTest;

// Any local process may find the proxy's port. Whatever it sends, with no credential or a
// made-up one, and even as a preflight of an origin a live page shows, it is asked for the
// browser's credential and nothing else happens: no handler starts, no server is reached, no
// certificate is made. Before, such a preflight was served by the page's handler.
TEST_F(PageProxyBrowserTest, ARawClientsEveryShapeIsRefusedWithoutAnUpstreamRequest) {
    CountingServer upstream;
    handler->page("http://qx.example/index.html", "<p>qx</p>");
    ASSERT_TRUE(loadAndWait("http://qx.example/index.html"));
    const std::size_t tasks = handler->tasks.size();
    const std::string up = fmt::format("127.0.0.1:{}", upstream.port());
    std::map<std::string, bool> kept;
    for (const char* host : {"127.0.0.1", "unseen.qx.example"})
        kept[host] = ProxyAuthority::shared().keeps(host);
    const std::string preflight =
        "Origin: http://qx.example\r\nAccess-Control-Request-Method: PUT\r\n";
    for (const std::string proof : {"", "Proxy-Authorization: Basic dmVsdHJhOnF4\r\n"}) {
        const std::vector<std::pair<const char*, std::string>> shapes = {
            {"plain", "GET http://" + up + "/ HTTP/1.1\r\nHost: " + up + "\r\n" + proof + "\r\n"},
            {"preflight", "OPTIONS http://" + up + "/qxCases HTTP/1.1\r\nHost: " + up + "\r\n" +
                              preflight + proof + "\r\n"},
            {"chunked upload", "POST http://" + up + "/ HTTP/1.1\r\nHost: " + up +
                                   "\r\nTransfer-Encoding: chunked\r\n" + proof +
                                   "\r\n2\r\nqx\r\n0\r\n\r\n"},
            {"WebSocket", "GET http://" + up + "/socket HTTP/1.1\r\nHost: " + up +
                              "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Key: cXhxeHF4cXhxeHF4cXhxeA==\r\n"
                              "Sec-WebSocket-Version: 13\r\n" +
                              proof + "\r\n"},
            {"tunnel", "CONNECT " + up + " HTTP/1.1\r\nHost: " + up + "\r\n" + proof +
                           "\r\nOPTIONS /qxCases HTTP/1.1\r\nHost: " + up + "\r\n" + preflight +
                           "\r\n"},
            {"TLS tunnel",
             "CONNECT unseen.qx.example:443 HTTP/1.1\r\nHost: "
             "unseen.qx.example:443\r\n" +
                 proof + "\r\n"},
        };
        for (const auto& [shape, request] : shapes) {
            EXPECT_EQ(statusLineFor(request), "HTTP/1.1 407 Proxy Authentication Required")
                << shape << (proof.empty() ? "" : ", with a made-up credential");
        }
    }
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(handler->tasks.size(), tasks);
    EXPECT_EQ(upstream.connected(), 0);
    // Of the hosts named here (the browser's own requests, to its vendor's hosts, may have
    // certificates made meanwhile).
    for (const auto& [host, before] : kept)
        EXPECT_EQ(ProxyAuthority::shared().keeps(host), before) << host;
}

// The page's own fields reach its handler as the browser sent them, Content-Language among them
// (before, the page's proof rode there and took its place); neither proof reaches a handler.
TEST_F(PageProxyBrowserTest, APagesOwnFieldsReachItsHandlerAndTheProofsDoNot) {
    handler->page("http://qx.example/index.html", "<p>qx</p>");
    for (const char* path : {"/fetched", "/sent"})
        handler->on(std::string("http://qx.example") + path,
                    StubResponse{.body = "qx", .contentType = "text/plain"});
    ASSERT_TRUE(loadAndWait("http://qx.example/index.html"));
    run("Promise.all([fetch('/fetched', {headers: {'Content-Language': 'de'}}).then(r => r.text()),"
        "  new Promise(done => { const request = new XMLHttpRequest();"
        "    request.open('POST', '/sent'); request.setRequestHeader('Content-Language', 'fr');"
        "    request.onload = () => done(request.responseText); request.send('qx'); })])"
        ".then(texts => window.answered = texts.join(), e => window.answered = 'failed ' + e)");
    ASSERT_TRUE(waitForScript("window.answered !== undefined"));
    EXPECT_EQ(evaluateText("window.answered"), "qx,qx");
    std::map<std::string, std::string> languages;
    for (const auto& task : handler->tasks) {
        const auto& request = task->request();
        EXPECT_FALSE(request.value(std::string(PageProxy::pageField)))
            << request.url()->absoluteString();
        EXPECT_FALSE(request.value("Proxy-Authorization")) << request.url()->absoluteString();
        languages[request.url()->path()] = request.value("Content-Language").value_or("<none>");
    }
    EXPECT_EQ(languages["/fetched"], "de");
    EXPECT_EQ(languages["/sent"], "fr");
}

// A shared worker belongs to no page: it has a field of its own, and its requests are served by
// a page that shows its origin, as a dedicated worker's are by its page. Before, they were
// refused.
TEST_F(PageProxyBrowserTest, AWorkersRequestsAreServedWhetherItIsSharedOrNot) {
    handler->page("http://qx.example/index.html", "<p>qx</p>");
    handler->on("http://qx.example/shared.js",
                StubResponse{.body = "onconnect = event => { const port = event.ports[0];"
                                     " fetch('/from-shared', {headers: {'Content-Language': 'de'}})"
                                     ".then(r => r.text()).then(t => port.postMessage(t),"
                                     " e => port.postMessage('failed ' + e)); };",
                             .contentType = "text/javascript"});
    handler->on("http://qx.example/dedicated.js",
                StubResponse{.body = "fetch('/from-dedicated').then(r => r.text())"
                                     ".then(t => postMessage(t), e => postMessage('failed ' + e));",
                             .contentType = "text/javascript"});
    handler->on("http://qx.example/from-shared",
                StubResponse{.body = "served to the shared worker", .contentType = "text/plain"});
    handler->on("http://qx.example/from-dedicated",
                StubResponse{.body = "served to the worker", .contentType = "text/plain"});
    ASSERT_TRUE(loadAndWait("http://qx.example/index.html"));
    run("new SharedWorker('/shared.js').port.onmessage = event => window.shared = event.data;"
        "new Worker('/dedicated.js').onmessage = event => window.dedicated = event.data;");
    ASSERT_TRUE(waitForScript("window.shared !== undefined && window.dedicated !== undefined"));
    EXPECT_EQ(evaluateText("window.shared"), "served to the shared worker");
    EXPECT_EQ(evaluateText("window.dedicated"), "served to the worker");
    for (const auto& task : handler->tasks) {
        const auto& request = task->request();
        EXPECT_FALSE(request.value(std::string(PageProxy::pageField)))
            << request.url()->absoluteString();
        if (request.url()->path() == "/from-shared") {
            EXPECT_EQ(request.value("Content-Language"), "de");
        }
    }
}

// A figure of this process from /proc/self/status ("Threads", "VmRSS" in kB).
long processFigure(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(name + ":"))
            return std::stol(line.substr(name.size() + 1));
    }
    return -1;
}

// A connection to the proxy that sends the start of a head and never the rest.
FileDescriptor slowConnection() {
    FileDescriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(PageProxy::shared().port());
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        !sendAll(fd.get(), "GET http://qx.example/ HTTP/1.1\r\nHost: qx.example\r\n"))
        fd.reset();
    return fd;
}

// Any local process can open connections and never finish their heads: 1,000 of them hold no
// thread each and little memory, and the page is served meanwhile. Before, each held a thread
// of its own (and 16 MB of address space) until it closed.
TEST_F(PageProxyBrowserTest,
       AThousandSlowConnectionsLeaveThreadsAndMemoryBoundedWhileAPageIsServed) {
    rlimit descriptors{};
    ::getrlimit(RLIMIT_NOFILE, &descriptors);
    descriptors.rlim_cur =
        std::max<rlim_t>(descriptors.rlim_cur, std::min<rlim_t>(descriptors.rlim_max, 4096));
    ::setrlimit(RLIMIT_NOFILE, &descriptors);
    handler->page("http://qx.example/index.html", "<p>qx</p>");
    handler->on("http://qx.example/answer",
                StubResponse{.body = "served", .contentType = "text/plain"});
    ASSERT_TRUE(loadAndWait("http://qx.example/index.html"));
    const long threads = processFigure("Threads");
    const long memory = processFigure("VmRSS");
    std::vector<FileDescriptor> slow;
    for (int i = 0; i < 1000; ++i)
        slow.push_back(slowConnection());
    EXPECT_EQ(std::count_if(slow.begin(), slow.end(), [](const auto& fd) { return !fd; }), 0);
    run("fetch('/answer').then(r => r.text()).then(t => window.answered = t,"
        " e => window.answered = 'failed ' + e)");
    ASSERT_TRUE(waitForScript("window.answered !== undefined"));
    EXPECT_EQ(evaluateText("window.answered"), "served");
    const long threadsThen = processFigure("Threads");
    const long memoryThen = processFigure("VmRSS");
    std::fprintf(stderr, "threads %ld -> %ld, resident memory %ld kB -> %ld kB\n", threads,
                 threadsThen, memory, memoryThen);
    EXPECT_LT(threadsThen - threads, 20);
    EXPECT_LT(memoryThen - memory, 64 * 1024);
}

// A connection to a loopback port (the proxy's unless told) that reads its answers one by one,
// framed by their lengths, running the main queue meanwhile: the proxy's requests are served
// there.
class RawConnection {
  public:
    explicit RawConnection(std::uint16_t port = PageProxy::shared().port())
        : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        connected_ =
            fd_ && ::connect(fd_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    bool send(const std::string& bytes) { return connected_ && sendAll(fd_.get(), bytes); }
    // The next answer's status line and body, or "<closed>".
    std::pair<std::string, std::string> answer() {
        std::size_t end;
        while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
            if (!receive())
                return {"<closed>", buffer_};
        }
        const std::string head = buffer_.substr(0, end + 4);
        buffer_.erase(0, end + 4);
        std::size_t length = 0;
        const auto at = head.find("Content-Length: ");
        if (at != std::string::npos)
            length = std::stoul(head.substr(at + 16));
        while (buffer_.size() < length) {
            if (!receive())
                break;
        }
        std::string body = buffer_.substr(0, length);
        buffer_.erase(0, length);
        return {head.substr(0, head.find("\r\n")), body};
    }

  private:
    bool receive() {
        if (!connected_)
            return false;
        bool ended = false;
        const std::size_t before = buffer_.size();
        pumpMainQueueUntil([&] {
            char chunk[4096];
            const ssize_t n = ::recv(fd_.get(), chunk, sizeof chunk, MSG_DONTWAIT);
            if (n > 0)
                buffer_.append(chunk, static_cast<std::size_t>(n));
            ended = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
            return n > 0 || ended;
        });
        return buffer_.size() > before;
    }
    FileDescriptor fd_;
    bool connected_ = false;
    std::string buffer_;
};

// A listener of the test's own whose every request is answered "served".
std::uint16_t answeringListener() {
    return webpage::serveOnLoopback("a test's endpoint", {}, [](webpage::ArrivedRequest& request) {
        return sendAll(request.connection.get(),
                       "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nserved");
    });
}

const std::string aRequest = "GET / HTTP/1.1\r\nHost: qx.example\r\n\r\n";

// When no thread can start, the connection is refused and the program goes on; the next one is
// served. Before, the exception escaped a detached thread and the process aborted.
TEST(LoopbackListenerTest, NoThreadLeftRefusesTheConnectionAndEndsNoProcess) {
    const auto port = answeringListener();
    webpage::setLoopbackThreadStarter(
        [](std::function<void()>) { throw std::system_error(EAGAIN, std::generic_category()); });
    RawConnection refused(port);
    ASSERT_TRUE(refused.send(aRequest));
    const auto answer = refused.answer();
    webpage::setLoopbackThreadStarter(nullptr);
    EXPECT_EQ(answer.first, "HTTP/1.1 503 Service Unavailable");
    RawConnection served(port);
    ASSERT_TRUE(served.send(aRequest));
    EXPECT_EQ(served.answer().second, "served");
}

// With no descriptor left, a connection is refused (the listener gives up one it keeps for that,
// rather than being woken by the same pending connection again and again); once descriptors are
// free again, the next is served.
TEST(LoopbackListenerTest, NoDescriptorLeftRefusesTheConnectionAndEndsNoProcess) {
    const auto port = answeringListener();
    // Its threads run before descriptors run out: a thread that starts then cannot start well.
    RawConnection first(port);
    ASSERT_TRUE(first.send(aRequest));
    ASSERT_EQ(first.answer().second, "served");
    rlimit before{};
    ::getrlimit(RLIMIT_NOFILE, &before);
    {
        FileDescriptor refused(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        timeval patience{10, 0};
        ::setsockopt(refused.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        // From here on this process may open no descriptor: the listener's next accept fails.
        // Nothing else is done meanwhile, so that nothing else needs one.
        FileDescriptor probe(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        rlimit none = before;
        none.rlim_cur = static_cast<rlim_t>(probe.get());
        probe.reset();
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
        const bool sent =
            ::connect(refused.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            sendAll(refused.get(), aRequest);
        char byte;
        const ssize_t answered = ::recv(refused.get(), &byte, 1, 0);
        const int why = errno;
        ::setrlimit(RLIMIT_NOFILE, &before);
        EXPECT_TRUE(sent);
        // Closed without an answer (reset, as the request went unread), not left waiting.
        EXPECT_TRUE(answered == 0 || (answered < 0 && why == ECONNRESET))
            << answered << " " << std::strerror(why);
    }
    // The listener rests a moment, then takes connections again.
    std::string served;
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        RawConnection connection(port);
        if (connection.send(aRequest))
            served = connection.answer().second;
        return served == "served";
    }));
}

// A chunked body comes whole however its bytes are cut, with what follows it left over.
TEST(RequestHeadTest, AChunkedBodyIsDecodedInPiecesOfAnySize) {
    const std::string wire = "2\r\nqx\r\n5;ext=1\r\ncases\r\n0\r\nTrailer: 1\r\n\r\nGET";
    for (std::size_t piece : {1u, 2u, 7u, 64u}) {
        webpage::ChunkedBody body;
        std::string input, decoded;
        for (std::size_t at = 0; at < wire.size() && !body.finished(); at += piece) {
            input += wire.substr(at, piece);
            ASSERT_TRUE(body.take(input, decoded)) << piece;
        }
        EXPECT_TRUE(body.finished()) << piece;
        EXPECT_EQ(decoded, "qxcases") << piece;
    }
    webpage::ChunkedBody broken;
    std::string input = "zz\r\nqx\r\n", decoded;
    EXPECT_FALSE(broken.take(input, decoded));
}

// RFC 9112 framing, by the parser: a length that says two things, a length beside chunked
// framing, or a transfer coding the body's end cannot be told by, is 400 and closes, inside a
// tunnel as well; so is a head of another version than 1.0 or 1.1. Before, two differing lengths
// were framed by the first and went on to the handler as "0, 40".
TEST(PageProxyTest, ARequestWhoseLengthIsUnclearIsRefused) {
    for (const char* framing :
         {"Content-Length: 0\r\nContent-Length: 40\r\n", "Content-Length: 0, 40\r\n",
          "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n",
          "Transfer-Encoding: chunked\r\nContent-Length: 2\r\n", "Transfer-Encoding: gzip\r\n",
          "Content-Length: -1\r\n", "Content-Length: 1x\r\n"}) {
        EXPECT_EQ(statusLineFor("POST http://qx.example/ HTTP/1.1\r\nHost: qx.example\r\n" +
                                std::string(framing) + credential() + "\r\n"),
                  "HTTP/1.1 400 Bad Request")
            << framing;
        EXPECT_EQ(statusLinesFor("CONNECT qx.example:80 HTTP/1.1\r\nHost: qx.example:80\r\n" +
                                 credential() + "\r\nPOST / HTTP/1.1\r\nHost: qx.example\r\n" +
                                 framing + "\r\n"),
                  (std::vector<std::string>{"HTTP/1.1 200 Connection Established",
                                            "HTTP/1.1 400 Bad Request"}))
            << framing;
    }
    EXPECT_EQ(statusLineFor("GET http://qx.example/ HTTP/1.1\r\nHost: qx.example\r\n" +
                            std::string(300 * 1024, 'q') + "\r\n\r\n"),
              "HTTP/1.1 431 Request Header Fields Too Large");
    // Only HTTP/1.0 and 1.1 heads: the browser speaks 1.1 to its proxy.
    for (const char* version : {"HTTP/2.0", "HTTP/0.9", "HTTP/1.2"}) {
        EXPECT_EQ(statusLineFor(
                      fmt::format("GET http://qx.example/ {}\r\nHost: qx.example\r\n", version) +
                      credential() + "\r\n"),
                  "HTTP/1.1 400 Bad Request")
            << version;
    }
}

// A chunked body is taken as any other, and the connection carries the next request; a
// handler's answer never runs past the length it gives, so the next answer on the same
// connection is whole. Before, a chunked body was refused (411).
TEST_F(PageProxyBrowserTest, AChunkedBodyIsTakenAndAnAnswerNeverRunsPastItsLength) {
    handler->page("http://qx.example/index.html", "<p>qx</p>");
    handler->on("http://qx.example/upload",
                StubResponse{.body = "stored",
                             .contentType = "text/plain",
                             .headers = HTTPHeaderFields{{"Content-Length", "6"}}});
    handler->on("http://qx.example/long",
                StubResponse{.body = "qxqxqxqxqx",
                             .contentType = "text/plain",
                             .headers = HTTPHeaderFields{{"Content-Length", "2"}}});
    ASSERT_TRUE(loadAndWait("http://qx.example/index.html"));
    // A field of its own, served by the page that shows its origin.
    const std::string field =
        "Width: " + PageProxy::shared().enrollWorker("http://qx.example") + "\r\n";
    RawConnection connection;
    auto request = [&](const std::string& path, const std::string& rest) {
        return "POST http://qx.example" + path + " HTTP/1.1\r\nHost: qx.example\r\n" +
               credential() + field + rest;
    };
    ASSERT_TRUE(connection.send(request("/upload",
                                        "Transfer-Encoding: chunked\r\n\r\n"
                                        "2\r\nqx\r\n5;ext=1\r\ncases\r\n0\r\n\r\n")));
    EXPECT_EQ(connection.answer(),
              std::make_pair(std::string("HTTP/1.1 200 OK"), std::string("stored")));
    EXPECT_EQ(handler->streamedBodySizes, std::vector<std::size_t>{7u});
    ASSERT_TRUE(connection.send(request("/long", "Content-Length: 0\r\n\r\n")));
    EXPECT_EQ(connection.answer(),
              std::make_pair(std::string("HTTP/1.1 200 OK"), std::string("qx")));
    ASSERT_TRUE(connection.send(request("/upload", "Content-Length: 2\r\n\r\nqx")));
    EXPECT_EQ(connection.answer(),
              std::make_pair(std::string("HTTP/1.1 200 OK"), std::string("stored")));
}

TEST(PageProxyTest, ListensOnTheLoopbackInterfaceOnly) {
    // The kernel's table of listening sockets: the proxy's port, bound to 127.0.0.1 alone.
    std::vector<std::string> bound;
    for (const auto& socket : kernelSocketsOn(PageProxy::shared().port()))
        if (socket.listening)
            bound.push_back(socket.address);
    EXPECT_EQ(bound, std::vector<std::string>{"0100007F"});
}

// A WebSocket of a page reaches what the browser lets a page of its origin reach.
TEST(PageProxyTest, AWebSocketReachesOnlyTheAddressSpacesItsPageMayReach) {
    struct Case {
        const char* page;
        const char* target;
        bool reaches;
    };
    const Case cases[] = {
        {"203.0.113.7", "127.0.0.1", false},
        {"203.0.113.7", "192.168.1.2", false},
        {"203.0.113.7", "qx.example", true},
        {"127.0.0.1", "127.0.0.1", true},
        {"localhost", "127.0.0.1", true},
        {"127.0.0.1", "192.168.1.2", false},
        {"192.168.1.2", "10.0.0.1", true},
        {"192.168.1.2", "127.0.0.1", false},
        {"", "127.0.0.1", false},
        {"", "qx.example", true},
    };
    for (const auto& [page, target, reaches] : cases)
        EXPECT_EQ(PageProxy::reaches(page, target), reaches) << page << " -> " << target;
}

// A script's modes come off the request's "Accept" field, which keeps what the page put there.
TEST(PageProxyTest, TheScriptsModesComeOffTheAcceptField) {
    struct Case {
        std::optional<std::string> accept;
        std::optional<std::string> left;
        std::optional<std::string> cache;
        std::optional<std::string> credentials;
        bool followsRedirects;
    };
    const Case cases[] = {
        {"application/json, application/x-veltra;cache=reload;credentials=include;redirect=manual",
         "application/json", "reload", "include", false},
        {"application/x-veltra;credentials=omit", "*/*", std::nullopt, "omit", true},
        {"text/html, */*;q=0.8", "text/html, */*;q=0.8", std::nullopt, std::nullopt, true},
        {"Application/X-Veltra ; cache=only-if-cached ; redirect=error, text/plain", "text/plain",
         "only-if-cached", std::nullopt, false},
        // Values no script sends are no modes.
        {"application/x-veltra;cache=sometimes;credentials=all;redirect=never", "*/*", std::nullopt,
         std::nullopt, true},
        {"application/x-veltra-other;cache=reload", "application/x-veltra-other;cache=reload",
         std::nullopt, std::nullopt, true},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, true},
    };
    for (const auto& [accept, left, cache, credentials, followsRedirects] : cases) {
        URLRequest request(URL::make("http://qx.example/qxCases"));
        request.setValue(accept, "Accept");
        const ScriptModes modes = ScriptModes::takeFrom(request);
        const std::string name = accept.value_or("<none>");
        EXPECT_EQ(request.value("Accept"), left) << name;
        EXPECT_EQ(modes.cache, cache) << name;
        EXPECT_EQ(modes.credentials, credentials) << name;
        EXPECT_EQ(modes.followsRedirects, followsRedirects) << name;
    }
}

// The certificate the proxy shows the browser for a host: named for it and for nothing else,
// and issued by this run's authority, which a chain check takes it to.
TEST(ProxyAuthorityTest, EachHostsCertificateNamesItAndLeadsToTheRunsAuthority) {
    auto& authority = ProxyAuthority::shared();
    const auto issuer = readCertificate(authority.authorityCertificate());
    ASSERT_TRUE(issuer);
    EXPECT_EQ(X509_check_ca(issuer.get()), 1);
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(),
                                                                  X509_STORE_free);
    X509_STORE_add_cert(store.get(), issuer.get());
    for (const char* host : {"app.test", "127.0.0.1", "::1"}) {
        const auto certificate = readCertificate(authority.certificateFor(host));
        ASSERT_TRUE(certificate) << host;
        EXPECT_EQ(X509_check_ca(certificate.get()), 0) << host;
        std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> check(X509_STORE_CTX_new(),
                                                                              X509_STORE_CTX_free);
        X509_STORE_CTX_init(check.get(), store.get(), certificate.get(), nullptr);
        X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(check.get());
        X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
        const bool address =
            std::string_view(host).find_first_not_of("0123456789.:") == std::string_view::npos;
        if (address)
            X509_VERIFY_PARAM_set1_ip_asc(param, host);
        else
            X509_VERIFY_PARAM_set1_host(param, host, 0);
        EXPECT_EQ(X509_verify_cert(check.get()), 1)
            << host << ": " << X509_verify_cert_error_string(X509_STORE_CTX_get_error(check.get()));
        EXPECT_NE(X509_check_host(certificate.get(), "other.test", 0, 0, nullptr), 1) << host;
    }
    // Another run's authority has a name of its own: a browser given both tells them apart.
    ProxyAuthority other;
    const auto otherIssuer = readCertificate(other.authorityCertificate());
    EXPECT_NE(X509_NAME_cmp(X509_get_subject_name(issuer.get()),
                            X509_get_subject_name(otherIssuer.get())),
              0);
}

// Any local process may ask for a tunnel to any name: the hosts whose certificates are kept
// are bounded, the least recently used going first.
TEST(ProxyAuthorityTest, TheCertificatesKeptAreBounded) {
    ProxyAuthority authority;
    const auto first = authority.serverContextFor("first.qx.example");
    for (std::size_t i = 0; i < ProxyAuthority::keptHosts + 40; ++i) {
        authority.serverContextFor(fmt::format("host{}.qx.example", i));
        if (i % 16 == 0) {
            EXPECT_EQ(authority.serverContextFor("first.qx.example"), first);
        }
    }
    EXPECT_EQ(authority.keptCount(), ProxyAuthority::keptHosts);
    EXPECT_EQ(authority.serverContextFor("first.qx.example"), first);
    EXPECT_NE(authority.serverContextFor("host0.qx.example"), nullptr);
}

// What $VELTRA_EXTRA_CA_CERTS lists becomes the browser's anchors as it is: each authority as
// an authority, each server certificate as its own anchor.
TEST(BrowserTrustTest, AListedFileGivesEachCertificateAsItIs) {
    ProxyAuthority other;
    const auto file = std::filesystem::temp_directory_path() /
                      fmt::format("veltra-extra-authorities-{}.pem", ::getpid());
    std::ofstream(file) << other.authorityCertificate() << other.certificateFor("127.0.0.1");
    const auto anchors = webpage::trustAnchorsIn(file);
    std::filesystem::remove(file);
    ASSERT_EQ(anchors.size(), 2u);
    EXPECT_TRUE(anchors[0].authority);
    EXPECT_FALSE(anchors[1].authority);
    EXPECT_TRUE(webpage::trustAnchorsIn("/nonexistent/veltra.pem").empty());
    // The database is its owner's alone.
    const auto home =
        std::filesystem::temp_directory_path() / fmt::format("veltra-browser-trust-{}", ::getpid());
    webpage::writeBrowserTrust(home, webpage::browserTrustAnchors());
    EXPECT_TRUE(std::filesystem::exists(home / ".pki/nssdb/cert9.db"));
    // Nothing of it stays open in this process (a browser launched next would inherit it).
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const auto target = std::filesystem::read_symlink(entry.path(), ec).string();
        EXPECT_EQ(target.find("nssdb"), std::string::npos) << target;
    }
    EXPECT_EQ(std::filesystem::status(home / ".pki/nssdb").permissions(),
              std::filesystem::perms::owner_all);
    std::filesystem::remove_all(home);
}

// Inside the browser's TLS tunnel the proxy shows the host's certificate, and a request there
// needs the page's field as any other.
TEST(PageProxyTest, ATLSTunnelShowsTheHostsCertificateAndRefusesRequestsThatNameNoPage) {
    FileDescriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(PageProxy::shared().port());
    ASSERT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    timeval timeout{10, 0};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ASSERT_TRUE(sendAll(fd.get(), "CONNECT app.test:443 HTTP/1.1\r\nHost: app.test:443\r\n" +
                                      credential() + "\r\n"));
    std::string established;
    char byte;
    while (!established.ends_with("\r\n\r\n") && ::recv(fd.get(), &byte, 1, 0) == 1)
        established += byte;
    EXPECT_TRUE(established.starts_with("HTTP/1.1 200")) << established;

    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()),
                                                              SSL_CTX_free);
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(context.get()), SSL_free);
    SSL_set_tlsext_host_name(ssl.get(), "app.test");
    SSL_set_fd(ssl.get(), fd.get());
    ASSERT_EQ(SSL_connect(ssl.get()), 1);
    std::shared_ptr<X509> shown(SSL_get1_peer_certificate(ssl.get()), X509_free);
    ASSERT_TRUE(shown);
    EXPECT_EQ(X509_check_host(shown.get(), "app.test", 0, 0, nullptr), 1);
    const auto issuer = readCertificate(ProxyAuthority::shared().authorityCertificate());
    EXPECT_EQ(X509_verify(shown.get(), X509_get0_pubkey(issuer.get())), 1);

    const std::string request =
        "GET /qxCases HTTP/1.1\r\nHost: app.test\r\n"
        "Width: 100000000000000000000000000000000000000\r\n\r\n";
    ASSERT_EQ(SSL_write(ssl.get(), request.data(), static_cast<int>(request.size())),
              static_cast<int>(request.size()));
    char answer[256] = {};
    const int n = SSL_read(ssl.get(), answer, sizeof answer - 1);
    ASSERT_GT(n, 0);
    EXPECT_TRUE(std::string_view(answer, n).starts_with("HTTP/1.1 403 Forbidden"))
        << std::string_view(answer, n);
}

}  // namespace
