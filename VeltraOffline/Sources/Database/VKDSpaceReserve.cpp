#include "VeltraOffline/Sources/Database/VKDSpaceReserve.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/DurableFile.h"
#include "Platform/Foundation/FileSystemCalls.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraOffline/Sources/Database/VKDDatabaseProvider.h"
#include "VeltraOffline/Sources/Database/VKDFilesInFlight.h"
#include "VeltraOffline/Sources/Database/VKDRandomDataGenerator.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* reserveTag = "VKDSpaceReserve";

void logReleased() {
    VKTLogWarning(reserveTag, "The disk is full: the room kept for it is given back.");
}

std::string temporaryPrefix() {
    return "." + std::string(VKDSpaceReserve::fileName) + ".";
}

}  // namespace

VKDSpaceReserve::VKDSpaceReserve(fs::path folder) : folder_(std::move(folder)) {}

std::uint64_t VKDSpaceReserve::freeBytes() const {
    struct statvfs info {};
    if (FileSystemCalls::current().statvfs(folder_.c_str(), &info) != 0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

bool VKDSpaceReserve::isWhole() const {
    // Its size alone may come before its bytes: a file system that allocates late, cut off, leaves
    // holes that keep no room.
    struct stat info {};
    return ::stat(path().c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           static_cast<std::uint64_t>(info.st_size) == reserveBytes &&
           static_cast<std::uint64_t>(info.st_blocks) * 512 >= reserveBytes;
}

void VKDSpaceReserve::removeLeftovers() const {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder_, error)) {
        if (entry.path().filename().string().starts_with(temporaryPrefix()) &&
            !VKDFilesInFlight::isWritten(entry.path()))
            FileSystemCalls::current().unlink(entry.path().c_str());
    }
}

bool VKDSpaceReserve::keep() const {
    removeLeftovers();
    if (isWhole())
        return true;
    const auto warn = [](const std::string& why) {
        VKTLogWarning(reserveTag, [&] { return "Cannot keep room for a full disk: " + why; });
    };
    // A reserve that is not whole is made again: the room it holds is the new one's.
    FileSystemCalls::current().unlink(path().c_str());
    if (freeBytes() < neededBytes) {
        warn(std::to_string(freeBytes()) + " bytes free.");
        return false;
    }
    // Made whole under a temporary name and only then named: a reserve that has its name holds
    // all its bytes, after a power cut too.
    int error = 0;
    const auto temporary = folder_ / (temporaryPrefix() + VKDRandomDataGenerator::randomString(16));
    // Declared first, so that the file is named or removed before it leaves the registry.
    const VKDFilesInFlight::Writing writing(temporary);
    auto file = DurableFile::create(temporary, error);
    if (!file) {
        warn(std::strerror(error));
        return false;
    }
    // Written, not only allocated, and with bytes a compressing file system cannot shrink.
    std::vector<std::uint8_t> block(1 << 20);
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (std::uint64_t written = 0; written < reserveBytes && error == 0; written += block.size()) {
        for (auto& byte : block) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            byte = static_cast<std::uint8_t>(state);
        }
        error = file->append(block.data(), block.size());
    }
    const auto named = error == 0 ? file->name(path(), DurableFile::Naming::replace)
                                  : DurableFile::Named{error, DurableFile::Step::none, false};
    if (named.error != 0)
        warn(std::strerror(named.error));
    // Named with its folder's sync refused, it is whole; a power cut may only take it away.
    return named.named;
}

bool VKDSpaceReserve::giveBackIfDiskIsFull() const {
    return freeBytes() < reserveBytes && FileSystemCalls::current().unlink(path().c_str()) == 0;
}

bool VKDSpaceReserve::releaseIfDiskIsFull() const {
    if (!giveBackIfDiskIsFull())
        return false;
    logReleased();
    return true;
}

bool VKDSpaceReserve::releaseTheStoresIfDiskIsFull() {
    return VKDSpaceReserve(VKDDatabaseProvider::storeDirectory()).releaseIfDiskIsFull();
}

bool VKDSpaceReserve::releaseTheStoresForTheLog() {
    if (!VKDSpaceReserve(VKDDatabaseProvider::storeDirectory()).giveBackIfDiskIsFull())
        return false;
    DispatchQueue::global()->async([] { logReleased(); });
    return true;
}
