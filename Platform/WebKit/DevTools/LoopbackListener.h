#pragma once
// The process's loopback endpoints for the browser (the response relay, the page proxy): a
// listener on 127.0.0.1 whose one thread waits on every connection, without a thread of its own,
// until it sent a whole request head, and then hands it to a bounded pool of threads that serve
// it; a connection kept for another request comes back to wait for it. Whatever any local
// process does, what it costs is bounded: connections waiting for a head (the one waiting longest
// goes when another comes past the bound), how long each may take over its head, the threads
// serving at once (more heads wait their turn), and a head's size. A resource that runs out (a
// thread that cannot start, no descriptor left) refuses a connection; the listener goes on.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/WebKit/DevTools/RequestHead.h"

namespace webpage {

struct LoopbackLimits {
    std::size_t waiting = 512;                     // connections waiting for a head
    std::size_t serving = 256;                     // threads serving at once
    std::chrono::seconds firstHead{10};            // a new connection's time for its head
    std::chrono::seconds nextHead{60};             // a kept connection's time for its next one
    std::size_t headLimit = 256 * 1024;            // a head's bytes
    std::chrono::milliseconds idleThread{30'000};  // a serving thread with nothing to do ends
};

// A connection whose request head came, with the bytes that followed it.
struct ArrivedRequest {
    FileDescriptor connection;
    RequestHead head;
    std::string rest;
};

// Serves `request` on a thread of the pool; true when the connection, still open, is to wait for
// its next request (with `request.rest`).
using ServeRequest = std::function<bool(ArrivedRequest& request)>;

// The port of a new listener (of the kernel's choice), which lives as long as the process; throws
// std::runtime_error naming `what` when it cannot listen. A head that cannot be read is answered
// 400 (two differing lengths, a malformed line), one too long 431, by the listener itself.
std::uint16_t serveOnLoopback(const char* what, LoopbackLimits limits, ServeRequest serve);

// Whether `port` is that of one of this process's listeners.
bool isLoopbackEndpoint(std::uint16_t port);

// How many of the listeners' threads serve now, and how many connections wait for a head.
struct LoopbackLoad {
    std::size_t threads = 0;
    std::size_t waiting = 0;
};
LoopbackLoad loopbackLoad();

// A seam for tests: the pool starts its threads with `start`, which throws std::system_error as
// std::thread does when none can be started; the default when empty.
void setLoopbackThreadStarter(std::function<void(std::function<void()>)> start);

}  // namespace webpage
