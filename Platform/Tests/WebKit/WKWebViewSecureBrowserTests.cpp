// https through the page proxy: a served page's requests reach its handler from inside their TLS
// tunnel as the browser sends them, and a web view that loads by itself trusts the servers whose
// certificates the process trusts.

#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>

#include <boost/json.hpp>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/Tests/WebKit/WebKitTestSupport.h"
#include "Platform/URLLoading/URLSession.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "Platform/WebKit/DevTools/DevToolsConnection.h"
#include "Platform/WebKit/DevTools/PageScripts.h"
#include "Platform/WebKit/DevTools/ProxyAuthority.h"
#include "Platform/WebKit/DevTools/ProxyChannel.h"
#include "Platform/WebKit/DevTools/RequestHead.h"
#include "TestSupport/PumpMainQueue.h"

namespace json = boost::json;

namespace {

using WebKitSecureBrowserTest = WebKitBrowserTest;

// An https page's upload was paused, and the browser put its body into the DevTools event, held
// whole: it reaches its handler as the browser sends it now.
TEST_F(WebKitSecureBrowserTest, AnHttpsPagesUploadReachesItsHandlerAsTheBrowserSendsIt) {
    std::mutex mutex;
    std::vector<std::string> paused;
    auto watch = DevToolsConnection::served()->subscribe(
        "Fetch.requestPaused", [&](const json::object& params, const std::string&) {
            std::lock_guard lock(mutex);
            paused.emplace_back(params.at("request").at("url").as_string());
        });
    const std::string page = "https://app.test/index.html";
    handler->page(page, "<p>secure</p>");
    handler->on("https://app.test/upload",
                StubResponse{.body = "stored", .contentType = "text/plain"});
    ASSERT_TRUE(loadAndWait(page));
    EXPECT_EQ(evaluateText("String(window.isSecureContext)"), "true");
    run("const bytes = new Uint8Array(1 << 20); bytes.forEach((_, i) => bytes[i] = i % 251);"
        "fetch('/upload', {method: 'POST', body: bytes}).then(r => r.text())"
        ".then(t => window.uploaded = t, e => window.uploaded = 'failed ' + e)");
    ASSERT_TRUE(waitForScript("window.uploaded"));
    EXPECT_EQ(evaluateText("window.uploaded"), "stored");
    EXPECT_EQ(handler->streamedBodySizes, std::vector<std::size_t>{1u << 20});
    EXPECT_EQ(handler->tasks.back()->request().url()->absoluteString(), "https://app.test/upload");
    // Only the document passed DevTools, for the navigation delegate (and the browser's own
    // favicon fetch, to be refused).
    std::lock_guard lock(mutex);
    std::erase(paused, "https://app.test/favicon.ico");
    EXPECT_EQ(paused, std::vector<std::string>{page});
}

// An https server on the loopback interface whose certificate `context` shows; it answers every
// request with a page titled "trusted".
class SecureServer {
  public:
    explicit SecureServer(std::shared_ptr<SSL_CTX> context)
        : context_(std::move(context)), listener_(listenOnLoopback(port_)) {
        thread_ = std::thread([this] { serve(); });
    }
    ~SecureServer() {
        stopping_ = true;
        ::shutdown(listener_.get(), SHUT_RDWR);
        thread_.join();
    }
    int port() const { return port_; }

  private:
    void serve() {
        while (!stopping_) {
            FileDescriptor connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (!connection)
                return;
            // One connection at a time: one the browser opens ahead and leaves idle, or whose
            // handshake it gives up, must not hold up the next.
            timeval patience{2, 0};
            ::setsockopt(connection.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
            auto secure = webpage::acceptTLS(connection.get(), context_);
            if (!secure)
                continue;
            std::string rest;
            auto receive = [&](char* buffer, std::size_t count) {
                return secure->receive(buffer, count);
            };
            auto head = webpage::readRequestHead(receive, rest, 64 * 1024);
            if (!head)
                continue;
            if (!head->field("Sec-WebSocket-Key").empty()) {
                echoOneMessage(*secure, head->field("Sec-WebSocket-Key"));
                continue;
            }
            const std::string body = "<!doctype html><title>trusted</title>";
            secure->send(
                fmt::format("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                            "Content-Length: {}\r\nConnection: close\r\n\r\n{}",
                            body.size(), body));
        }
    }

    // Accepts the WebSocket and sends its first text message back.
    static void echoOneMessage(webpage::Channel& socket, const std::string& key) {
        const std::string accepted = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
        unsigned char digest[SHA_DIGEST_LENGTH];
        SHA1(reinterpret_cast<const unsigned char*>(accepted.data()), accepted.size(), digest);
        socket.send(
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
            "Connection: Upgrade\r\nSec-WebSocket-Accept: " +
            pagescripts::base64Encode(Bytes(digest, digest + sizeof digest)) + "\r\n\r\n");
        // A short masked text frame: two bytes, the mask, the payload.
        std::string frame;
        char chunk[256];
        while (frame.size() < 6 || frame.size() < 6u + (frame[1] & 0x7F)) {
            const long n = socket.receive(chunk, sizeof chunk);
            if (n <= 0)
                return;
            frame.append(chunk, static_cast<std::size_t>(n));
        }
        const std::size_t length = frame[1] & 0x7F;
        std::string payload = frame.substr(6, length);
        for (std::size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<char>(payload[i] ^ frame[2 + i % 4]);
        socket.send(std::string{'\x81', static_cast<char>(payload.size())} + payload);
    }

    std::shared_ptr<SSL_CTX> context_;
    int port_ = 0;  // before the listener, which sets it
    FileDescriptor listener_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// Sets $VELTRA_EXTRA_CA_CERTS to a file of `pem` while it lives.
class ExtraCertificates {
  public:
    explicit ExtraCertificates(const std::string& pem)
        : file_(std::filesystem::temp_directory_path() /
                fmt::format("veltra-extra-certificates-{}.pem", ::getpid())) {
        std::ofstream(file_) << pem;
        if (const char* before = std::getenv(variable))
            before_ = before;
        ::setenv(variable, file_.c_str(), 1);
    }
    ~ExtraCertificates() {
        if (before_)
            ::setenv(variable, before_->c_str(), 1);
        else
            ::unsetenv(variable);
        std::filesystem::remove(file_);
    }

  private:
    static constexpr const char* variable =
        URLSessionConfiguration::processCertificateAuthoritiesVariable;
    std::filesystem::path file_;
    std::optional<std::string> before_;
};

// What `browser` shows for `url` in a page of the default context: the page's title, or the
// browser's error.
std::string loadedBy(DevToolsConnection& browser, const std::string& url) {
    auto target = browser.sendAndWait("Target.createTarget", {{"url", "about:blank"}});
    auto attached = browser.sendAndWait("Target.attachToTarget",
                                        {{"targetId", target.at("targetId")}, {"flatten", true}});
    const std::string session(attached.at("sessionId").as_string());
    auto navigated = browser.sendAndWait("Page.navigate", {{"url", url}}, session);
    std::string outcome;
    if (auto error = navigated.if_contains("errorText")) {
        outcome = std::string(error->as_string());
    } else {
        auto title =
            browser.sendAndWait("Runtime.evaluate",
                                {{"expression",
                                  "new Promise(done => document.readyState === 'complete' ? "
                                  "done(document.title) : addEventListener('load', () => "
                                  "done(document.title)))"},
                                 {"awaitPromise", true},
                                 {"returnByValue", true}},
                                session);
        outcome = std::string(title.at("result").at("value").as_string());
    }
    browser.sendAndWait("Target.closeTarget", {{"targetId", target.at("targetId")}});
    return outcome;
}

// What the SDK's sessions (which serve a served view's requests) get from `url`: "trusted", or
// the error's code.
std::string fetchedBySession(const std::string& url) {
    auto session = URLSession::make(URLSessionConfiguration::ephemeralConfiguration());
    // Answered on the session's delegate queue.
    auto outcome = std::make_shared<std::promise<std::string>>();
    auto answer = outcome->get_future();
    session
        ->dataTask(URLRequest(URL::make(url)),
                   [outcome](std::optional<Bytes> body, URLResponsePtr, ErrorPtr error) {
                       const bool page =
                           body &&
                           std::string(body->begin(), body->end()).find("<title>trusted</title>") !=
                               std::string::npos;
                       outcome->set_value(error  ? std::to_string(error->code())
                                          : page ? "trusted"
                                                 : "<other>");
                   })
        ->resume();
    const bool answered = answer.wait_for(kTestWaitLimit) == std::future_status::ready;
    session->invalidateAndCancel();
    return answered ? answer.get() : "<none>";
}

// What a page's wss: socket to `port` meets on its way on from the proxy: whether its TLS
// session to the server stands.
bool secureSocketReaches(int port) {
    FileDescriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return false;
    return webpage::connectTLS(fd.get(), "127.0.0.1",
                               URLSessionConfiguration().trustedCertificateAuthorities()) !=
           nullptr;
}

std::shared_ptr<X509> certificateOf(const std::string& pem) {
    BIO* input = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    std::shared_ptr<X509> certificate(PEM_read_bio_X509(input, nullptr, nullptr, nullptr),
                                      X509_free);
    BIO_free(input);
    return certificate;
}

// Every client of the process trusts what $VELTRA_EXTRA_CA_CERTS lists as a real anchor: an
// authority for the names it vouches for, a server certificate for its own names. A chain that
// merely carries a certificate the program has shown (the page proxy's, which any local process
// can have from it) or been given (its authority, a listed one) proves nothing: before, the
// browser was told to overlook errors of any chain holding such a key, for any name.
TEST(WebKitTrustBrowserTest, EveryClientRefusesAChainThatMerelyCarriesACertificateItTrusts) {
    webpage::ProxyAuthority servers;
    webpage::ProxyAuthority vouching;
    const std::string listed = servers.certificateFor("127.0.0.1");
    ExtraCertificates trusted(listed + servers.certificateFor("qx.example") +
                              vouching.authorityCertificate());
    auto& proxy = webpage::ProxyAuthority::shared();
    struct Case {
        const char* peer;
        std::shared_ptr<SSL_CTX> context;
        std::string addedToChain;  // PEM
        const char* browser;       // what a plain web view shows
        bool accepted;             // by the SDK's sessions and a page's wss: socket
    };
    std::vector<webpage::ProxyAuthority> impostors(4);
    const std::string unauthorized = "net::ERR_CERT_AUTHORITY_INVALID";
    std::vector<Case> cases = {
        {"a listed server certificate", servers.serverContextFor("127.0.0.1"), {}, "trusted", true},
        {"a listed authority's certificate",
         vouching.serverContextFor("127.0.0.1"),
         {},
         "trusted",
         true},
        {"a listed server certificate of another name",
         servers.serverContextFor("qx.example"),
         {},
         "net::ERR_CERT_COMMON_NAME_INVALID",
         false},
        {"a listed authority's certificate of another name",
         vouching.serverContextFor("qx.example"),
         {},
         "net::ERR_CERT_COMMON_NAME_INVALID",
         false},
        {"an impostor with the proxy's certificate", impostors[0].serverContextFor("127.0.0.1"),
         proxy.certificateFor("127.0.0.1"), unauthorized.c_str(), false},
        {"an impostor with the proxy's authority", impostors[1].serverContextFor("127.0.0.1"),
         proxy.authorityCertificate(), unauthorized.c_str(), false},
        {"an impostor with a listed server certificate", impostors[2].serverContextFor("127.0.0.1"),
         listed, unauthorized.c_str(), false},
        {"an impostor with a listed authority", impostors[3].serverContextFor("127.0.0.1"),
         vouching.authorityCertificate(), unauthorized.c_str(), false},
    };
    std::vector<std::unique_ptr<SecureServer>> peers;
    for (const auto& entry : cases) {
        if (!entry.addedToChain.empty()) {
            ASSERT_EQ(SSL_CTX_add1_chain_cert(entry.context.get(),
                                              certificateOf(entry.addedToChain).get()),
                      1);
        }
        peers.push_back(std::make_unique<SecureServer>(entry.context));
    }
    auto browser = DevToolsConnection::launch({});
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string url = fmt::format("https://127.0.0.1:{}/", peers[i]->port());
        EXPECT_EQ(loadedBy(*browser, url), cases[i].browser) << cases[i].peer;
        EXPECT_EQ(fetchedBySession(url) == "trusted", cases[i].accepted) << cases[i].peer;
        EXPECT_EQ(secureSocketReaches(peers[i]->port()), cases[i].accepted) << cases[i].peer;
    }
    browser->close();
}

// The browser of the web views (the sign-in's pages among them) trusts the page proxy's
// authority for the proxy's tunnels, and so checks a chain to it as any other: a server that
// shows the proxy's certificates along with its own is refused.
TEST(WebKitTrustBrowserTest, TheWebViewsBrowserRefusesAChainThatCarriesTheProxysCertificates) {
    auto& proxy = webpage::ProxyAuthority::shared();
    webpage::ProxyAuthority impostors;
    auto impostor = impostors.serverContextFor("127.0.0.1");
    ASSERT_EQ(SSL_CTX_add1_chain_cert(impostor.get(),
                                      certificateOf(proxy.certificateFor("127.0.0.1")).get()),
              1);
    ASSERT_EQ(
        SSL_CTX_add1_chain_cert(impostor.get(), certificateOf(proxy.authorityCertificate()).get()),
        1);
    SecureServer server(impostor);
    EXPECT_EQ(loadedBy(*DevToolsConnection::shared(),
                       fmt::format("https://127.0.0.1:{}/", server.port())),
              "net::ERR_CERT_AUTHORITY_INVALID");
}

// A page's wss: socket goes on from the proxy's TLS tunnel to its server over TLS of the proxy's
// own, which checks the server as the SDK's sessions check theirs: the browser sees only the
// proxy's certificate. Before, the proxy closed every page's TLS tunnel it could not read.
TEST_F(WebKitSecureBrowserTest, APagesSecureWebSocketReachesOnlyAServerTheProcessTrusts) {
    webpage::ProxyAuthority servers;
    SecureServer server(servers.serverContextFor("127.0.0.1"));
    const std::string origin = fmt::format("https://127.0.0.1:{}", server.port());
    handler->page(origin + "/index.html", "<p>secure</p>");
    ASSERT_TRUE(loadAndWait(origin + "/index.html"));
    auto opened = [&](const std::string& key, const std::string& address) {
        run(
            fmt::format("{{ const socket = new WebSocket('{}/echo');"
                        "socket.onopen = () => socket.send('ping');"
                        "socket.onmessage = event => window['{}'] = event.data;"
                        "socket.onerror = () => window['{}'] = 'error'; }}",
                        address, key, key));
        if (!waitForScript(fmt::format("window['{}'] !== undefined", key)))
            return std::string("<none>");
        return evaluateText(fmt::format("window['{}']", key));
    };
    const std::string byAddress = fmt::format("wss://127.0.0.1:{}", server.port());
    // By name, the name is checked: a certificate of the server's address alone names no host.
    SecureServer named(servers.serverContextFor("localhost"));
    {
        ExtraCertificates trusted(servers.authorityCertificate());
        EXPECT_EQ(opened("trusted", byAddress), "ping");
        EXPECT_EQ(opened("named", fmt::format("wss://localhost:{}", named.port())), "ping");
        EXPECT_EQ(opened("misnamed", fmt::format("wss://localhost:{}", server.port())), "error");
    }
    EXPECT_EQ(opened("untrusted", byAddress), "error");
}

}  // namespace
