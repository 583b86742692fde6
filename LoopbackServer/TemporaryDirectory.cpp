#include "LoopbackServer/TemporaryDirectory.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "Platform/Foundation/NumberText.h"

namespace fs = std::filesystem;

fs::path TemporaryDirectory::base() {
    if (const char* binaryDir = std::getenv("VELTRA_TEST_BINARY_DIR"); binaryDir && *binaryDir) {
        return fs::path(binaryDir) / "tmp";
    }
    return fs::temp_directory_path() / "veltra-tests";
}

namespace {

// The process id in a folder name "<prefix>-<pid>-XXXXXX" (or "...-XXXXXX.removed"), or 0.
pid_t ownerOf(const std::string& name) {
    const auto last = name.rfind('-');
    if (last == std::string::npos || last == 0)
        return 0;
    const auto before = name.rfind('-', last - 1);
    if (before == std::string::npos)
        return 0;
    return parseDecimal<pid_t>(std::string_view(name).substr(before + 1, last - before - 1))
        .value_or(0);
}

// Removes the folders of processes that no longer run, once per process.
void sweepLeftovers(const fs::path& parent) {
    static std::once_flag once;
    std::call_once(once, [&parent] {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(parent, error)) {
            const pid_t owner = ownerOf(entry.path().filename().string());
            if (owner > 0 && owner != ::getpid() && ::kill(owner, 0) != 0 && errno == ESRCH) {
                std::error_code ignored;
                fs::remove_all(entry.path(), ignored);
            }
        }
    });
}

// Whether this process holds a file below `folder` open.
bool holdsFileBelow(const fs::path& folder) {
    const std::string prefix = folder.string() + "/";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
        std::error_code ignored;
        if (fs::read_symlink(entry.path(), ignored).string().starts_with(prefix))
            return true;
    }
    return false;
}

}  // namespace

TemporaryDirectory::TemporaryDirectory(const std::string& prefix) {
    fs::path parent = base();
    fs::create_directories(parent);
    sweepLeftovers(parent);
    std::string pattern =
        (parent / (prefix + "-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    // A file still open here belongs to something that outlives the test (the process-wide log
    // database, which would re-create a deleted file at once): the folder stays until a later
    // process sweeps it.
    if (holdsFileBelow(path_))
        return;
    // Moved aside first: something that re-creates a deleted file inside then builds a fresh
    // folder at the old path instead of racing the removal.
    fs::path removed = path_;
    removed += ".removed";
    std::error_code renameError, ignored;
    fs::rename(path_, removed, renameError);
    fs::remove_all(renameError ? path_ : removed, ignored);
}
