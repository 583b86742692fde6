#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "Platform/WebKit/DevTools/PageProxy.h"
#include "Platform/WebKit/DevTools/ProxyAuthority.h"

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
    FileDescriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(PageProxy::shared().port());
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return "<no connection>";
    timeval timeout{10, 0};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (!sendAll(fd.get(), request))
        return "<not sent>";
    std::string answer;
    char chunk[512];
    while (answer.find("\r\n") == std::string::npos) {
        const ssize_t n = ::recv(fd.get(), chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        answer.append(chunk, static_cast<std::size_t>(n));
    }
    return answer.substr(0, answer.find("\r\n"));
}

// Only requests that name a page the browser was given are served: a process that finds the
// proxy's port gets nothing through it, with or without a made-up page field.
TEST(PageProxyTest, RequestsThatNameNoLivePageAreRefused) {
    const std::string forbidden = "HTTP/1.1 403 Forbidden";
    EXPECT_EQ(statusLineFor("GET http://qx.example/ HTTP/1.1\r\nHost: qx.example\r\n\r\n"),
              forbidden);
    EXPECT_EQ(statusLineFor("GET http://qx.example/ HTTP/1.1\r\nHost: qx.example\r\n"
                            "Content-Language: x-veltra-00000000000000000000000000000000\r\n\r\n"),
              forbidden);
    // A page that went takes its field with it.
    const std::string value = PageProxy::shared().enroll({});
    PageProxy::shared().withdraw(value);
    EXPECT_EQ(statusLineFor("GET http://qx.example/ HTTP/1.1\r\nHost: qx.example\r\n"
                            "Content-Language: " +
                            value + "\r\n\r\n"),
              forbidden);
    // A preflight names no page, so it is served only as a browser sends one, for an origin a
    // live page shows: never with credentials, a body, or for an origin no page shows.
    const std::string preflight =
        "OPTIONS http://qx.example/qxCases HTTP/1.1\r\nHost: qx.example\r\n"
        "Access-Control-Request-Method: PUT\r\n";
    for (const std::string extra :
         {"Origin: http://qx.example\r\n", "Origin: null\r\n", "",
          "Origin: http://qx.example\r\nCookie: qxSession=1\r\n",
          "Origin: http://qx.example\r\nAuthorization: Basic cXg6cXk=\r\n",
          "Origin: http://qx.example\r\nContent-Length: 2\r\n\r\nqx"}) {
        EXPECT_EQ(statusLineFor(preflight + extra + "\r\n"), forbidden) << extra;
    }
    // Inside a tunnel too: the request after CONNECT needs the field as well.
    const std::string tunnelled = statusLineFor(
        "CONNECT qx.example:80 HTTP/1.1\r\nHost: qx.example:80\r\n\r\n"
        "GET /socket HTTP/1.1\r\nHost: qx.example\r\nUpgrade: websocket\r\n\r\n");
    EXPECT_EQ(tunnelled, "HTTP/1.1 200 Connection Established");
}

TEST(PageProxyTest, ListensOnTheLoopbackInterfaceOnly) {
    // The kernel's table of listening sockets: the proxy's port, bound to 127.0.0.1 alone.
    const std::string port = fmt::format(":{:04X} ", PageProxy::shared().port());
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::vector<std::string> bound;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state == "0A" && (local + " ").ends_with(port))
            bound.push_back(local.substr(0, local.find(':')));
    }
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

// The certificate the proxy shows the browser for a host: named for it, issued by this run's
// authority, and carrying the one key the browser is told to trust.
TEST(ProxyAuthorityTest, EachHostsCertificateNamesItAndCarriesTheTrustedKey) {
    auto& authority = ProxyAuthority::shared();
    EXPECT_EQ(authority.trustedKeyHash().size(), 44u);
    const auto issuer = readCertificate(authority.authorityCertificate());
    ASSERT_TRUE(issuer);
    EXPECT_EQ(X509_check_ca(issuer.get()), 1);
    for (const char* host : {"app.test", "127.0.0.1", "::1"}) {
        const auto certificate = readCertificate(authority.certificateFor(host));
        ASSERT_TRUE(certificate) << host;
        EXPECT_EQ(X509_check_ca(certificate.get()), 0) << host;
        EXPECT_EQ(X509_verify(certificate.get(), X509_get0_pubkey(issuer.get())), 1) << host;
        const bool named =
            std::string_view(host).find_first_not_of("0123456789.:") == std::string_view::npos
                ? X509_check_ip_asc(certificate.get(), host, 0) == 1
                : X509_check_host(certificate.get(), host, 0, 0, nullptr) == 1;
        EXPECT_TRUE(named) << host;
        EXPECT_NE(X509_check_host(certificate.get(), "other.test", 0, 0, nullptr), 1) << host;
    }
    // Every host's certificate carries the trusted key; a file of them yields it, once a host.
    const auto file = std::filesystem::temp_directory_path() /
                      fmt::format("veltra-proxy-authority-{}.pem", ::getpid());
    std::ofstream(file) << authority.authorityCertificate() << authority.certificateFor("app.test")
                        << authority.certificateFor("qx.example");
    EXPECT_EQ(webpage::serverKeyHashesIn(file),
              (std::vector<std::string>{authority.trustedKeyHash(), authority.trustedKeyHash()}));
    std::filesystem::remove(file);
    EXPECT_TRUE(webpage::serverKeyHashesIn("/nonexistent/veltra.pem").empty());
}

// The browser's switch trusts a key only where a handshake must prove it: the proxy's, and the
// server certificates of $VELTRA_EXTRA_CA_CERTS. An authority's key never joins it: the browser
// would then trust any chain that merely contains the authority's certificate.
TEST(ProxyAuthorityTest, TheBrowserIsToldToTrustServerKeysOnly) {
    ProxyAuthority other;
    const auto file = std::filesystem::temp_directory_path() /
                      fmt::format("veltra-extra-authorities-{}.pem", ::getpid());
    std::ofstream(file) << other.authorityCertificate() << other.certificateFor("127.0.0.1");
    const char* variable = URLSessionConfiguration::processCertificateAuthoritiesVariable;
    const char* before = std::getenv(variable);
    const std::optional<std::string> kept =
        before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv(variable, file.c_str(), 1);
    const auto& authority = ProxyAuthority::shared();
    EXPECT_EQ(webpage::certificateTrustSwitch(authority),
              "--ignore-certificate-errors-spki-list=" + authority.trustedKeyHash() + "," +
                  other.trustedKeyHash());
    std::ofstream(file) << other.authorityCertificate();
    EXPECT_EQ(webpage::certificateTrustSwitch(authority),
              "--ignore-certificate-errors-spki-list=" + authority.trustedKeyHash());
    if (kept)
        ::setenv(variable, kept->c_str(), 1);
    else
        ::unsetenv(variable);
    std::filesystem::remove(file);
}

// Inside a page's TLS tunnel the proxy shows the host's certificate, and a request there needs
// the page's field as any other.
TEST(PageProxyTest, ATLSTunnelShowsTheHostsCertificateAndRefusesRequestsThatNameNoPage) {
    FileDescriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(PageProxy::shared().port());
    ASSERT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    timeval timeout{10, 0};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ASSERT_TRUE(sendAll(fd.get(), "CONNECT app.test:443 HTTP/1.1\r\nHost: app.test:443\r\n\r\n"));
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
        "Content-Language: x-veltra-00000000000000000000000000000000\r\n\r\n";
    ASSERT_EQ(SSL_write(ssl.get(), request.data(), static_cast<int>(request.size())),
              static_cast<int>(request.size()));
    char answer[256] = {};
    const int n = SSL_read(ssl.get(), answer, sizeof answer - 1);
    ASSERT_GT(n, 0);
    EXPECT_TRUE(std::string_view(answer, n).starts_with("HTTP/1.1 403 Forbidden"))
        << std::string_view(answer, n);
}

}  // namespace
