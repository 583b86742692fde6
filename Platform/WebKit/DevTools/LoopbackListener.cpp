#include "Platform/WebKit/DevTools/LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "Platform/Foundation/FileDescriptor.h"

namespace webpage {

std::uint16_t serveOnLoopback(const char* what, std::function<void(int connection)> serve) {
    auto listener =
        std::make_shared<FileDescriptor>(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const int fd = listener->get();
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 128) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error(std::string("cannot open ") + what);
    }
    // Lives as long as the process, as the browser does.
    std::thread([listener, serve = std::move(serve)] {
        for (;;) {
            const int connection = ::accept4(listener->get(), nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) {
                if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE)
                    continue;
                return;
            }
            std::thread([serve, connection] { serve(connection); }).detach();
        }
    }).detach();
    return ntohs(address.sin_port);
}

}  // namespace webpage
