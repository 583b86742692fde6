#include "Platform/Foundation/AtomicFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/Foundation/FolderSync.h"

int writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    std::string temporary = path.parent_path() / ("." + path.filename().string() + ".XXXXXX");
    FileDescriptor fd(::mkstemp(temporary.data()));
    if (fd.get() < 0)
        return errno;
    const bool written = fd.writeAll(bytes) && ::fsync(fd.get()) == 0;
    const int writeErrno = errno;
    if (!fd.close() || !written) {
        const int failure = written ? errno : writeErrno;
        ::unlink(temporary.c_str());
        return failure;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int renameErrno = errno;
        ::unlink(temporary.c_str());
        return renameErrno;
    }
    // Without it a crash may bring the old content back after the caller heard the new is saved.
    return syncFolderToDisk(path.parent_path());
}
