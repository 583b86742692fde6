#include "VeltraOffline/Sources/Database/VKDFileSystemCalls.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>

#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/Foundation/NoDestructor.h"

namespace {

struct Installed {
    // Read on every call, swapped by tests only between runs.
    std::atomic<std::shared_ptr<VKDFileSystemCalls>> calls;
};

Installed& installed() {
    static NoDestructor<Installed> current;
    return *current;
}

VKDFileSystemCalls& systemCalls() {
    static NoDestructor<VKDFileSystemCalls> calls;
    return *calls;
}

}  // namespace

int VKDFileSystemCalls::open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

ssize_t VKDFileSystemCalls::pwrite(int fd, const void* data, std::size_t size, off_t offset) {
    return ::pwrite(fd, data, size, offset);
}

int VKDFileSystemCalls::fdatasync(int fd) {
    return ::fdatasync(fd);
}

int VKDFileSystemCalls::fsync(int fd) {
    return ::fsync(fd);
}

int VKDFileSystemCalls::ftruncate(int fd, off_t length) {
    return ::ftruncate(fd, length);
}

int VKDFileSystemCalls::rename(const char* from, const char* to) {
    return ::rename(from, to);
}

int VKDFileSystemCalls::unlink(const char* path) {
    return ::unlink(path);
}

int VKDFileSystemCalls::close(int fd) {
    FileDescriptor descriptor(fd);
    return descriptor.close() ? 0 : -1;
}

int VKDFileSystemCalls::statvfs(const char* path, struct statvfs* info) {
    return ::statvfs(path, info);
}

VKDFileSystemCalls& VKDFileSystemCalls::current() {
    // A test's calls stay alive while a thread of the store uses them: the shared pointer is
    // held by the installation until the next one replaces it, which a test does only between
    // runs.
    if (auto* calls = installed().calls.load().get())
        return *calls;
    return systemCalls();
}

void VKDFileSystemCalls::setCurrentForTesting(std::shared_ptr<VKDFileSystemCalls> calls) {
    installed().calls.store(std::move(calls));
}
