/*
 * Inspects permission bits and file identities through the file system's status calls.
 * notPrivate() gathers one line for each offending entry, and ScopedUmask swaps the process's mask
 * in and out.
 */
#include "TestSupport/FileModes.h"

#include <sys/stat.h>

#include <algorithm>

#include <fmt/format.h>

namespace fs = std::filesystem;

namespace {

void reportIfNotPrivate(const fs::path& path, const fs::file_status& status,
                        std::vector<std::string>& found) {
    const auto mode = static_cast<unsigned>(status.permissions());
    // A link's own status is neither folder nor regular file, so links drop out here. A file with
    // mode 0640 gives "<path>: 640".
    if ((fs::is_directory(status) && mode != 0700) || (fs::is_regular_file(status) && mode != 0600))
        found.push_back(fmt::format("{}: {:03o}", path.string(), mode));
}

}  // namespace

std::vector<std::string> notPrivate(const fs::path& root) {
    std::vector<std::string> found;
    std::error_code error;
    // The iterator below does not yield the root itself, so it is checked first. An error ends the
    // walk and keeps what was found.
    reportIfNotPrivate(root, fs::symlink_status(root, error), found);
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::end(it);
         it.increment(error)) {
        // A file that went meanwhile has no mode to report.
        std::error_code gone;
        reportIfNotPrivate(it->path(), it->symlink_status(gone), found);
    }
    return found;
}

ScopedUmask::ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}

ScopedUmask::~ScopedUmask() {
    ::umask(previous_);
}

bool isDescriptorOf(int fd, const fs::path& path) {
    struct stat opened {
    }, named{};
    // Device and inode together identify a file. stat() follows links, so a link to the open file
    // matches too; a failed call gives false.
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

std::vector<std::string> entryNamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order.
    std::sort(names.begin(), names.end());
    return names;
}
