#pragma once
// Checks that what a test made is its owner's alone: the folders and files under a folder whose
// mode is not 0700 or 0600, and a file-creation mask set for one test; and the names in a folder.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

// "<path>: 755" for each folder (the root included) that is not 0700 and each regular file that
// is not 0600; links are not followed.
std::vector<std::string> notPrivate(const std::filesystem::path& root);

// The names of the entries in `folder` (not below it), sorted.
std::vector<std::string> entryNamesIn(const std::filesystem::path& folder);

// Whether the open descriptor `fd` is the file or folder at `path` (a folder-sync seam's call
// told apart by the folder it syncs).
bool isDescriptorOf(int fd, const std::filesystem::path& path);

// The process's file-creation mask for the object's life, the previous one back after it.
class ScopedUmask {
  public:
    explicit ScopedUmask(mode_t mask);
    ~ScopedUmask();
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

  private:
    mode_t previous_;
};
