/*
 * Accepts loopback connections on one thread and gives each a thread that reads a request head,
 * runs the handler and ends the sending side. connections_ owns the accepted descriptors for the
 * server's whole life, while serve() and Connection only borrow the number. mutex_ covers
 * stopping_ and both lists, so a new connection is either dropped because of the stop or listed
 * where the destructor shuts it down.
 */
#include "TestSupport/RawHTTPServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "Platform/Foundation/Mutex.h"
#include "TestSupport/TestLabels.h"

namespace {

// Enough for the header fields a URL session sends.
constexpr std::size_t maximumRequestHead = 64 * 1024;

}  // namespace

bool RawHTTPServer::Connection::send(std::string_view bytes) {
    return sendAll(fd_, bytes);
}

bool RawHTTPServer::Connection::waitUntilClosed(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    while (true) {
        // Worked out anew in each round, so a client that keeps sending small pieces cannot
        // stretch the limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd readable{fd_, POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t received = ::recv(fd_, buffer, sizeof(buffer), 0);
        if (received < 0 && errno == EINTR)
            continue;
        // 0 is the client's orderly close; an error such as a reset counts as closed as well.
        if (received <= 0)
            return true;
    }
}

RawHTTPServer::RawHTTPServer(Handler handler)
    : handler_(std::move(handler)), listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    test_labels::checkMayStart("a loopback server");
    // sin_port stays 0, so the kernel picks a free port, and getsockname() below reads back which
    // one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (!listener_ ||
        ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener_.get(), SOMAXCONN) != 0 ||
        ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("RawHTTPServer: cannot listen on loopback");
    port_ = ntohs(address.sin_port);
    // Started last, when nothing can throw any more and the port is known: an exception after this
    // would destroy a thread that is still joinable.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

RawHTTPServer::~RawHTTPServer() {
    std::vector<std::thread> threads;
    {
        veltra::MutexLock lock(mutex_);
        stopping_ = true;
        // Blocked accept() and recv() calls return; the descriptors close after the threads end.
        ::shutdown(listener_.get(), SHUT_RDWR);
        for (const auto& connection : connections_)
            ::shutdown(connection.get(), SHUT_RDWR);
    }
    // Joined without mutex_, which acceptLoop() takes after each accept. Once it has ended,
    // threads_ grows no more, so the list moved out below is complete.
    acceptor_.join();
    {
        veltra::MutexLock lock(mutex_);
        threads = std::move(threads_);
    }
    // Also joined without the lock, since a handler may call connections().
    for (auto& thread : threads)
        thread.join();
}

std::string RawHTTPServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

int RawHTTPServer::connections() const {
    veltra::MutexLock lock(mutex_);
    return static_cast<int>(connections_.size());
}

void RawHTTPServer::acceptLoop() {
    while (true) {
        const int fd = ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0 && errno == EINTR)
            continue;
        veltra::MutexLock lock(mutex_);
        // A connection can be accepted just as the destructor sets stopping_, too late for its
        // round of shutdowns. It is closed here and gets no thread, as nothing would cut it off
        // later.
        if (fd < 0 || stopping_) {
            FileDescriptor late(fd);
            return;
        }
        connections_.emplace_back(fd);
        threads_.emplace_back([this, fd] { serve(fd); });
    }
}

void RawHTTPServer::serve(int fd) {
    std::string head;
    char buffer[4096];
    // The whole head is searched each time because the blank line may arrive split between two
    // reads.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < maximumRequestHead) {
        const ssize_t received = ::recv(fd, buffer, sizeof(buffer), 0);
        if (received < 0 && errno == EINTR)
            continue;
        // The client left, or the destructor cut the connection, before the head was complete: the
        // handler does not run.
        if (received <= 0)
            return;
        head.append(buffer, static_cast<std::size_t>(received));
    }
    // The + 4 keeps the blank line as part of the head; body bytes that arrived in the same read
    // are dropped.
    Connection connection(fd, head.substr(0, head.find("\r\n\r\n") + 4));
    // Runs without mutex_, so handlers of several connections can run at once and share whatever
    // the test's function captured.
    handler_(connection);
    // The answer ends with the connection.
    ::shutdown(fd, SHUT_WR);
}
