/*
 * Binds a loopback socket without listening on it and keeps it open, so the port stays taken while
 * connections to it are refused; url() builds addresses from the port number read back at
 * construction.
 */
#include "TestSupport/RefusingPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

RefusingPort::RefusingPort() {
    socket_ = FileDescriptor(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket_)
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    // The port is left 0, which lets the kernel choose a free one; getsockname() then fills in its
    // number.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Bound without listen(): the port is this socket's, and a connection finds no listener.
    if (::bind(socket_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(socket_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error(std::string("bind: ") + std::strerror(errno));
    port_ = ntohs(address.sin_port);
}

std::string RefusingPort::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}
