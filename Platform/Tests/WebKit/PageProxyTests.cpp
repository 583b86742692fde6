#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/WebKit/DevTools/PageProxy.h"

namespace {

using webpage::PageProxy;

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

}  // namespace
