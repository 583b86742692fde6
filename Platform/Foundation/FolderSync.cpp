/*
 * Opens a folder read-only and syncs its descriptor, through a replaceable call kept behind a
 * mutex or, when none is set, fsync(2).
 */
#include "Platform/Foundation/FolderSync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"

namespace {

struct SyncSeam {
    veltra::Mutex mutex;
    FolderSyncCall call GUARDED_BY(mutex);
};

SyncSeam& syncSeam() {
    static NoDestructor<SyncSeam> seam;
    return *seam;
}

int syncCall(int fd) {
    FolderSyncCall call;
    {
        // Copied under the lock but run after it, so a slow sync does not hold up other threads.
        auto& seam = syncSeam();
        veltra::MutexLock lock(seam.mutex);
        call = seam.call;
    }
    return call ? call(fd) : ::fsync(fd);
}

}  // namespace

int syncFolderToDisk(const std::filesystem::path& folder) {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        return errno;
    // Cleared so that a replacement call that fails without setting errno gives EIO, not a stale
    // error or 0, which means success.
    errno = 0;
    if (syncCall(fd.get()) != 0)
        return errno != 0 ? errno : EIO;
    return 0;
}

void setFolderSyncCallForTesting(FolderSyncCall call) {
    auto& seam = syncSeam();
    veltra::MutexLock lock(seam.mutex);
    seam.call = std::move(call);
}
