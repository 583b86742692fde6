/*
 * Creates, copies and restricts files and folders so that their owner alone has access. The
 * functions that can fail clear `error` first, then report a failed filesystem call through it and
 * a false result. createEverythingPrivately instead changes the umask, which applies to the whole
 * process.
 */
#include "Platform/Foundation/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "Platform/Foundation/FileDescriptor.h"

namespace fs = std::filesystem;

bool createPrivateDirectories(const fs::path& folder, std::error_code& error) {
    error.clear();
    // The missing folders, innermost first.
    std::vector<fs::path> missing;
    // Climbs to the nearest path that exists: for a/b/c with only a there, this collects a/b/c,
    // then a/b. A relative path ends at an empty parent, an absolute one at the root, which is its
    // own parent.
    for (fs::path at = folder; !at.empty(); at = at.parent_path()) {
        if (fs::exists(at, error) || error)
            break;
        missing.push_back(at);
        if (at == at.parent_path())
            break;
    }
    if (error)
        return false;
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // Goes outermost first, since mkdir makes one level only. EEXIST passes because another
        // process may have made the folder meanwhile; the directory check below catches a plain
        // file of that name.
        if (::mkdir(it->c_str(), static_cast<mode_t>(privateFolderPermissions)) != 0 &&
            errno != EEXIST) {
            error = std::error_code(errno, std::generic_category());
            return false;
        }
    }
    if (!fs::is_directory(folder, error) && !error)
        error = std::make_error_code(std::errc::not_a_directory);
    return !error;
}

bool createPrivateFile(const fs::path& file, std::error_code& error) {
    error.clear();
    // With neither O_EXCL nor O_TRUNC, an existing file opens untouched; the mode applies only to
    // a new one.
    FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC,
                             static_cast<mode_t>(privateFilePermissions)));
    if (!fd) {
        error = std::error_code(errno, std::generic_category());
        return false;
    }
    return true;
}

bool copyFilePrivately(const fs::path& from, const fs::path& to, std::error_code& error,
                       bool replace) {
    error.clear();
    fs::copy_file(from, to, replace ? fs::copy_options::overwrite_existing : fs::copy_options::none,
                  error);
    // False can also mean that the copy was made but its mode could not be changed.
    return !error && makeFilePrivate(to, error);
}

bool makeFilePrivate(const fs::path& file, std::error_code& error) {
    error.clear();
    fs::permissions(file, privateFilePermissions, fs::perm_options::replace, error);
    return !error;
}

void createEverythingPrivately() {
    ::umask(S_IRWXG | S_IRWXO);
}
