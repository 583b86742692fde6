/*
 * Closes descriptors exactly once and pushes whole buffers through write(2) and send(2), which may
 * take only part of them. Both loops advance by what was taken and repeat a call interrupted by a
 * signal.
 */
#include "Platform/Foundation/FileDescriptor.h"

#include <csignal>
#include <mutex>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

void FileDescriptor::reset(int fd) {
    // Resetting to the number already held must not close it, or fd_ would name a closed
    // descriptor.
    if (fd_ >= 0 && fd_ != fd)
        ::close(fd_);
    fd_ = fd;
}

bool FileDescriptor::close() {
    if (fd_ < 0)
        return true;
    // Linux releases the descriptor even when close(2) fails; retrying could close another one.
    return ::close(release()) == 0;
}

bool FileDescriptor::writeAll(const void* data, std::size_t size) const {
    return ::writeAll(fd_, data, size);
}

bool writeAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            // A write of 0 sets no errno, so one is supplied for the caller.
            errno = EIO;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool sendAll(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

void ignoreBrokenPipes() {
    // The signal's disposition belongs to the whole process, so one call serves all threads.
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}
