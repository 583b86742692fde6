#pragma once
// One process at a time in a folder, as a phone runs one copy of an application over its files:
// a record lock on the file "veltra.lock" in the folder, which the kernel drops when the process
// ends, however it ends (a kill, a crash). The lock is held for the rest of the process.
//
// A record lock belongs to the process, not to a descriptor, and goes as soon as any descriptor
// of the process on that file is closed: nothing but this opens the lock file.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace FolderLock {

inline constexpr const char* fileName = "veltra.lock";

// Who holds the lock: its process id and the name it runs under ("veltra"), when it can be read.
struct Holder {
    pid_t pid = 0;
    std::string command;
};

struct Outcome {
    // This process holds the lock now (also when it held it already).
    bool taken = false;
    // Another process holds it.
    std::optional<Holder> holder;
    // Neither: the folder or its lock file cannot be used.
    std::error_code error;
};

// Takes the lock of `folder`, making the folder (0700) and the lock file (0600) when they are
// missing; a folder that exists is not changed, nor is anything else in it.
Outcome take(const std::filesystem::path& folder);

}  // namespace FolderLock
