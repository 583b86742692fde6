/*
 * Takes a write record lock on one file per folder and keeps its descriptor in a process-wide map,
 * so that the lock stays with the process. take() looks in that map first, then makes the folder,
 * opens the file and tries the lock; when another process has it, a second fcntl call asks which,
 * and /proc gives its name. The map's mutex is held throughout, so threads of this process go
 * through one at a time.
 */
#include "Platform/Foundation/FolderLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <map>

#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/PrivateFiles.h"

namespace fs = std::filesystem;

namespace FolderLock {

namespace {

// The descriptors of the locks taken, open until the process ends: closing one would drop its
// lock.
struct Taken {
    veltra::Mutex mutex;
    std::map<fs::path, int> descriptors GUARDED_BY(mutex);
};

Taken& taken() {
    static NoDestructor<Taken> locks;
    return *locks;
}

// Empty when the process has ended meanwhile or its entry cannot be read.
std::string commandOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string command;
    std::getline(in, command);
    return command;
}

flock wholeFile(short type) {
    flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    // Length 0 means up to the end of the file however far it grows, so an empty file can be
    // locked too.
    lock.l_len = 0;
    return lock;
}

}  // namespace

Outcome take(const fs::path& folder) {
    std::error_code error;
    const auto path = fs::absolute(folder, error) / fileName;
    if (error)
        return {false, std::nullopt, error};
    auto& locks = taken();
    veltra::MutexLock guard(locks.mutex);
    // Must come before the open: opening the file again and closing that second descriptor would
    // drop the lock already held.
    if (locks.descriptors.contains(path))
        return {true, std::nullopt, {}};
    if (!createPrivateDirectories(path.parent_path(), error))
        return {false, std::nullopt, error};
    FileDescriptor file(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!file)
        return {false, std::nullopt, std::error_code(errno, std::generic_category())};
    // Another process's lock may go between the two calls: then the next try takes it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto lock = wholeFile(F_WRLCK);
        if (::fcntl(file.get(), F_SETLK, &lock) == 0) {
            // For a person who looks: the process that holds it.
            const auto pid = std::to_string(::getpid()) + "\n";
            if (::ftruncate(file.get(), 0) == 0)
                (void)writeAll(file.get(), pid.data(), pid.size());
            locks.descriptors.emplace(path, file.release());
            return {true, std::nullopt, {}};
        }
        if (errno != EACCES && errno != EAGAIN)
            return {false, std::nullopt, std::error_code(errno, std::generic_category())};
        auto probe = wholeFile(F_WRLCK);
        if (::fcntl(file.get(), F_GETLK, &probe) != 0)
            return {false, std::nullopt, std::error_code(errno, std::generic_category())};
        // F_UNLCK here means that the lock in the way is gone, so there is no holder to name and
        // the loop tries again.
        if (probe.l_type != F_UNLCK)
            return {false, Holder{probe.l_pid, commandOf(probe.l_pid)}, {}};
    }
    return {false, std::nullopt, std::make_error_code(std::errc::resource_unavailable_try_again)};
}

}  // namespace FolderLock
