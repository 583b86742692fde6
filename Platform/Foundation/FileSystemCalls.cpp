#include "Platform/Foundation/FileSystemCalls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/Foundation/NoDestructor.h"

namespace {

struct Installed {
    // Read on every call, swapped by tests only between writes.
    std::atomic<std::shared_ptr<FileSystemCalls>> calls;
};

Installed& installed() {
    static NoDestructor<Installed> current;
    return *current;
}

FileSystemCalls& systemCalls() {
    static NoDestructor<FileSystemCalls> calls;
    return *calls;
}

}  // namespace

int FileSystemCalls::open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

ssize_t FileSystemCalls::write(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}

ssize_t FileSystemCalls::pwrite(int fd, const void* data, std::size_t size, off_t offset) {
    return ::pwrite(fd, data, size, offset);
}

int FileSystemCalls::fdatasync(int fd) {
    return ::fdatasync(fd);
}

int FileSystemCalls::fsync(int fd) {
    return ::fsync(fd);
}

int FileSystemCalls::ftruncate(int fd, off_t length) {
    return ::ftruncate(fd, length);
}

int FileSystemCalls::fchmod(int fd, mode_t mode) {
    return ::fchmod(fd, mode);
}

int FileSystemCalls::rename(const char* from, const char* to) {
    return ::rename(from, to);
}

int FileSystemCalls::renameNoReplace(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system without the flag: a link fails where a file exists.
    if (::link(from, to) != 0)
        return -1;
    ::unlink(from);
    return 0;
}

int FileSystemCalls::link(const char* from, const char* to) {
    return ::link(from, to);
}

int FileSystemCalls::unlink(const char* path) {
    return ::unlink(path);
}

int FileSystemCalls::close(int fd) {
    FileDescriptor descriptor(fd);
    return descriptor.close() ? 0 : -1;
}

int FileSystemCalls::statvfs(const char* path, struct statvfs* info) {
    return ::statvfs(path, info);
}

FileSystemCalls& FileSystemCalls::current() {
    // A test's calls stay alive while a thread uses them: the shared pointer is held by the
    // installation until the next one replaces it, which a test does only between writes.
    if (auto* calls = installed().calls.load().get())
        return *calls;
    return systemCalls();
}

void FileSystemCalls::setCurrentForTesting(std::shared_ptr<FileSystemCalls> calls) {
    installed().calls.store(std::move(calls));
}
