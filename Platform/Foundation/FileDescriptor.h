#pragma once
// A POSIX file descriptor closed with its owner, and a write that retries short writes.

#include <cstddef>
#include <string_view>
#include <utility>

class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    explicit operator bool() const { return isOpen(); }

    // Gives the descriptor up without closing it.
    int release() { return std::exchange(fd_, -1); }
    // Closes the held descriptor (ignoring the result) and holds `fd` instead.
    void reset(int fd = -1);
    // Closes the held descriptor and reports whether close(2) succeeded (errno says why not):
    // written data may only fail to reach the file at this point.
    [[nodiscard]] bool close();

    // writeAll() on the held descriptor.
    [[nodiscard]] bool writeAll(const void* data, std::size_t size) const;
    [[nodiscard]] bool writeAll(std::string_view bytes) const {
        return writeAll(bytes.data(), bytes.size());
    }

  private:
    int fd_ = -1;
};

// Writes all `size` bytes, retrying interrupted and short writes. False with errno set when the
// descriptor refuses them (a write of nothing counts as a failure, EIO).
[[nodiscard]] bool writeAll(int fd, const void* data, std::size_t size);
[[nodiscard]] inline bool writeAll(int fd, std::string_view bytes) {
    return writeAll(fd, bytes.data(), bytes.size());
}
// The same for a socket, without the SIGPIPE that a peer gone away would raise: false once the
// peer is gone.
bool sendAll(int socket, std::string_view bytes);
// From now on a write to a pipe or socket whose reader left fails with EPIPE instead of ending
// the process (a TLS session writes without MSG_NOSIGNAL). Set once for the process; any thread.
void ignoreBrokenPipes();
