#include "LoopbackServer/TemporaryDirectory.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "Platform/Foundation/FileDescriptor.h"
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

// Removes the folders it is given once this process has ended, however it ends: a shell of its
// own reads their paths from a socket until this process's end closes it, then removes them. It
// lives in a session of its own, so that a terminal's interrupt of this process spares it.
class FolderRemoverAtExit {
  public:
    // This process's remover. A process forked from one that had a remover gets one of its own:
    // the inherited one removes only once the parent has ended too, and the parent's folders are
    // not the child's to keep waiting.
    static FolderRemoverAtExit& shared() {
        // Never destroyed: the socket stays open to the process's end.
        static std::atomic<FolderRemoverAtExit*> current{nullptr};
        FolderRemoverAtExit* remover = current.load();
        if (remover && remover->owner_ == ::getpid())
            return *remover;
        auto* made = new FolderRemoverAtExit;
        if (!current.compare_exchange_strong(remover, made)) {
            delete made;
            return *remover;
        }
        if (remover)
            remover->forgetInherited();
        return *made;
    }

    // False when no remover could be started (the folder then waits for a later sweep).
    bool add(const fs::path& folder) {
        const std::string line = folder.string() + "\n";
        if (!socket_ || folder.string().find('\n') != std::string::npos)
            return false;
        // One send of a short line is never interleaved with another's; a remover that is gone
        // is no reason to stop this process.
        return ::send(socket_.get(), line.data(), line.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(line.size());
    }

  private:
    // In a forked child: the parent's remover is left to the parent.
    void forgetInherited() { socket_.reset(); }

    FolderRemoverAtExit() {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            return;
        FileDescriptor ours(pair[1]);
        const FileDescriptor theirs(pair[0]);  // the remover's end, closed here once it has it
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, theirs.get(), 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        // Nothing else of this process's: a pipe's end held by the remover would keep its
        // reader waiting until this process ended.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
        // Paths one a line, split on line ends alone and never globbed.
        char shell[] = "/bin/sh";
        char option[] = "-c";
        char script[] =
            "set -f; IFS='\n'; folders=$(cat); [ -z \"$folders\" ] || exec rm -rf -- $folders";
        char* arguments[] = {shell, option, script, nullptr};
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, shell, &actions, &attributes, arguments, environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return;
        ::shutdown(ours.get(), SHUT_RD);
        socket_ = std::move(ours);
    }

    FileDescriptor socket_;
    const pid_t owner_ = ::getpid();
};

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

void TemporaryDirectory::removeAtProcessEnd() const {
    FolderRemoverAtExit::shared().add(path_);
}

TemporaryDirectory::~TemporaryDirectory() {
    // A file still open here belongs to something that outlives the test (the process-wide log
    // database, which would re-create a deleted file at once): the folder goes once the process
    // has ended (or, when that cannot be arranged, when a later process sweeps it).
    if (holdsFileBelow(path_)) {
        FolderRemoverAtExit::shared().add(path_);
        return;
    }
    // Moved aside first: something that re-creates a deleted file inside then builds a fresh
    // folder at the old path instead of racing the removal.
    fs::path removed = path_;
    removed += ".removed";
    std::error_code renameError, ignored;
    fs::rename(path_, removed, renameError);
    fs::remove_all(renameError ? path_ : removed, ignored);
}
