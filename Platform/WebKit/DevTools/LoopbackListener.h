#pragma once
// The process's loopback endpoints for the browser (the response relay, the page proxy): a
// listener on 127.0.0.1 that serves each connection on a thread of its own, for as long as the
// process lives.

#include <cstdint>
#include <functional>

namespace webpage {

// The port of a new listener (of the kernel's choice) whose connections go to `serve`, each on a
// thread of its own; throws std::runtime_error naming `what` when it cannot listen.
std::uint16_t serveOnLoopback(const char* what, std::function<void(int connection)> serve);

}  // namespace webpage
