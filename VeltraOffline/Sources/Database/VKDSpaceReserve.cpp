#include "VeltraOffline/Sources/Database/VKDSpaceReserve.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>
#include <vector>

#include "Platform/Foundation/FileSystemCalls.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* reserveTag = "VKDSpaceReserve";

}  // namespace

VKDSpaceReserve::VKDSpaceReserve(fs::path folder) : folder_(std::move(folder)) {}

std::uint64_t VKDSpaceReserve::freeBytes() const {
    struct statvfs info {};
    if (FileSystemCalls::current().statvfs(folder_.c_str(), &info) != 0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

bool VKDSpaceReserve::keep() const {
    std::error_code error;
    if (fs::file_size(path(), error) == reserveBytes && !error)
        return true;
    if (freeBytes() < neededBytes) {
        VKTLogWarning(reserveTag, [&] {
            return "Cannot keep room for a full disk: " + std::to_string(freeBytes()) +
                   " bytes free.";
        });
        return false;
    }
    auto& calls = FileSystemCalls::current();
    const int fd = calls.open(path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int openError = errno;
        VKTLogWarning(reserveTag, [&] {
            return "Cannot keep room for a full disk: " + std::string(std::strerror(openError));
        });
        return false;
    }
    // Written, not only allocated: a file system that allocates lazily keeps no room otherwise.
    const std::vector<std::uint8_t> zeros(1 << 20);
    bool written = true;
    for (std::uint64_t offset = 0; written && offset < reserveBytes; offset += zeros.size())
        written = calls.pwrite(fd, zeros.data(), zeros.size(), static_cast<off_t>(offset)) ==
                  static_cast<ssize_t>(zeros.size());
    written = written && calls.fdatasync(fd) == 0;
    const int writeError = errno;
    calls.close(fd);
    if (!written) {
        calls.unlink(path().c_str());
        VKTLogWarning(reserveTag, [&] {
            return "Cannot keep room for a full disk: " + std::string(std::strerror(writeError));
        });
    }
    return written;
}

bool VKDSpaceReserve::releaseIfDiskIsFull() const {
    if (freeBytes() >= reserveBytes)
        return false;
    if (FileSystemCalls::current().unlink(path().c_str()) != 0)
        return false;
    VKTLogWarning(reserveTag, "The disk is full: the room kept for it is given back.");
    return true;
}
