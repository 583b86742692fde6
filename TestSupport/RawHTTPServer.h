#pragma once
// A loopback TCP server whose answers a test writes byte for byte, for what no well-behaved
// HTTP server library sends: a status line that is not HTTP, conflicting Content-Length values,
// broken chunks, interim (1xx) answers at the pace the test sets. Each connection reads one
// request head, then runs the handler on a thread of its own. Plain http on 127.0.0.1.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/Foundation/Mutex.h"

class RawHTTPServer {
  public:
    class Connection {
      public:
        explicit Connection(int fd, std::string requestHead)
            : fd_(fd), requestHead_(std::move(requestHead)) {}
        // The request line and header fields as they came.
        const std::string& requestHead() const { return requestHead_; }
        // False once the client went away.
        bool send(std::string_view bytes);
        // Reads (and drops) what the client sends until it closes the connection; false when
        // `limit` ran out first.
        bool waitUntilClosed(std::chrono::milliseconds limit);

      private:
        int fd_;
        std::string requestHead_;
    };
    using Handler = std::function<void(Connection&)>;

    // Listening when the constructor returns.
    explicit RawHTTPServer(Handler handler);
    // Stops accepting, cuts every connection and waits for the handlers, which must not wait on
    // anything of the test's that is still closed.
    ~RawHTTPServer();
    RawHTTPServer(const RawHTTPServer&) = delete;
    RawHTTPServer& operator=(const RawHTTPServer&) = delete;

    std::string url(std::string_view path) const;
    // How many connections were accepted.
    int connections() const;

  private:
    void acceptLoop();
    void serve(int fd);

    // Set at construction, read-only after: not guarded.
    Handler handler_;
    FileDescriptor listener_;
    int port_ = 0;
    mutable veltra::Mutex mutex_;
    bool stopping_ GUARDED_BY(mutex_) = false;
    std::vector<FileDescriptor> connections_ GUARDED_BY(mutex_);
    std::vector<std::thread> threads_ GUARDED_BY(mutex_);
    std::thread acceptor_ GUARDED_BY(mutex_);
};
