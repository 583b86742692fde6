#pragma once
// Raw clients of the page proxy and of the process's other loopback endpoints, for tests that
// speak to them as any local process can.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/FileDescriptor.h"

// A connection to `port` on 127.0.0.1 (the page proxy's unless told) that gives up a read after
// 10 s; closed when it could not connect.
FileDescriptor connectedToLoopback(std::uint16_t port = 0);
// Everything that comes on `fd` until its other end closes it (or a read gives up, when `closed`
// is set false).
std::string receivedUntilClosed(int fd, bool* closed = nullptr);
// What comes on `fd` until `end` has come (or the connection ends, or a read gives up).
std::string receivedUntil(int fd, std::string_view end);
// The status lines of every answer to `request` sent on a new connection to the proxy, until it
// closes the connection.
std::vector<std::string> statusLinesFor(const std::string& request);
// A row of the kernel's table of IPv4 TCP sockets ("/proc/net/tcp").
struct KernelSocket {
    std::string address;  // 127.0.0.1 is "0100007F"
    std::uint16_t port = 0;
    bool listening = false;
    bool established = false;
    std::size_t unread = 0;  // bytes come that no one has read yet
};
// The sockets of the whole machine bound to local port `port`.
std::vector<KernelSocket> kernelSocketsOn(std::uint16_t port);
// What the browser sends with each request to the proxy; the test's process may know it, as the
// browser's does.
std::string proxyCredential();
