#include "Platform/Tests/WebKit/PageProxyTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "Platform/WebKit/DevTools/PageProxy.h"

FileDescriptor connectedToLoopback(std::uint16_t port) {
    FileDescriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port ? port : webpage::PageProxy::shared().port());
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        fd.reset();
    timeval timeout{10, 0};
    if (fd)
        ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    return fd;
}

std::string receivedUntilClosed(int fd, bool* closed) {
    std::string bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (closed)
            *closed = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        if (n <= 0)
            return bytes;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
}

std::string receivedUntil(int fd, std::string_view end) {
    std::string bytes;
    char chunk[4096];
    while (bytes.find(end) == std::string::npos) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return bytes;
}

std::vector<std::string> statusLinesFor(const std::string& request) {
    FileDescriptor fd = connectedToLoopback();
    if (!fd || !sendAll(fd.get(), request))
        return {"<not sent>"};
    const std::string answer = receivedUntilClosed(fd.get());
    std::vector<std::string> lines;
    for (std::size_t at = answer.find("HTTP/1.1 "); at != std::string::npos;
         at = answer.find("HTTP/1.1 ", at + 1)) {
        if (at == 0 || answer.compare(at - 2, 2, "\r\n") == 0)
            lines.push_back(answer.substr(at, answer.find("\r\n", at) - at));
    }
    return lines;
}

std::string proxyCredential() {
    return "Proxy-Authorization: " + webpage::PageProxy::shared().authorization() + "\r\n";
}

std::vector<KernelSocket> kernelSocketsOn(std::uint16_t port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the titles
    std::vector<KernelSocket> sockets;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        const auto colon = local.find(':');
        const auto queueColon = queues.find(':');
        if (colon == std::string::npos || queueColon == std::string::npos ||
            std::stoul(local.substr(colon + 1), nullptr, 16) != port)
            continue;
        sockets.push_back({local.substr(0, colon), port, state == "0A", state == "01",
                           std::stoul(queues.substr(queueColon + 1), nullptr, 16)});
    }
    return sockets;
}
