/*
 * Writes bytes to an exclusively created temporary file, then syncs, closes and renames it and
 * syncs the folder. System calls go through calls(), and failures come back as errno values, with
 * 0 for success. Three fields carry the state: fd_ is the open descriptor or -1, dirty_ says that
 * a sync is due, and named_ says that temporary_ must not be unlinked. A file dropped before its
 * rename is removed by discard(), which the destructor runs, so early returns need no cleanup.
 */
#include "Platform/Foundation/DurableFile.h"

#include <fcntl.h>

#include <cerrno>
#include <random>
#include <utility>

#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/Foundation/FileSystemCalls.h"
#include "Platform/Foundation/FolderSync.h"

namespace fs = std::filesystem;

namespace {

FileSystemCalls& calls() {
    return FileSystemCalls::current();
}

// A failed call that left errno at 0 must not be reported as 0, which callers read as success.
int errnoOr(int fallback) {
    return errno != 0 ? errno : fallback;
}

// Six characters as mkstemp(3) makes them: O_EXCL, not the name, keeps another's file safe.
std::string uniqueSuffix() {
    static constexpr char alphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    // sizeof counts the closing NUL, so 62 characters give 63, and 63 - 2 = 61 is the last valid
    // index.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
    std::string suffix;
    for (int i = 0; i < 6; ++i)
        suffix += alphabet[pick(random)];
    return suffix;
}

}  // namespace

int syncFolderToDisk(const fs::path& folder) {
    auto& seam = calls();
    const int fd = seam.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0)
        return errnoOr(EIO);
    // Cleared so that a stale errno is not taken for the reason of a failed fsync. The result is
    // worked out before close, which may change errno.
    errno = 0;
    const int result = seam.fsync(fd) == 0 ? 0 : errnoOr(EIO);
    seam.close(fd);
    return result;
}

DurableFile::DurableFile(fs::path temporary, int fd) : temporary_(std::move(temporary)), fd_(fd) {}

std::optional<DurableFile> DurableFile::create(fs::path temporary, int& error, mode_t mode) {
    const int fd = calls().open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        error = errnoOr(EIO);
        return std::nullopt;
    }
    error = 0;
    return DurableFile(std::move(temporary), fd);
}

std::optional<DurableFile> DurableFile::openInPlace(const fs::path& path, int flags, int& error,
                                                    mode_t mode) {
    const int fd = calls().open(path.c_str(), flags | O_CLOEXEC, mode);
    if (fd < 0) {
        error = errnoOr(EIO);
        return std::nullopt;
    }
    error = 0;
    DurableFile file(path, fd);
    // Its name is its own: never taken back.
    file.named_ = true;
    return file;
}

std::optional<DurableFile> DurableFile::createUnique(const std::string& prefix, int& error,
                                                     mode_t mode) {
    // Only a name already taken is worth another try; any other error returns at once. After 100
    // collisions the caller gets nothing, with `error` still EEXIST.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto file = create(prefix + uniqueSuffix(), error, mode);
        if (file || error != EEXIST)
            return file;
    }
    return std::nullopt;
}

// The source is left with fd_ -1 and named_ true, so its destructor neither closes the descriptor
// nor unlinks the file that now belongs here.
DurableFile::DurableFile(DurableFile&& other) noexcept
    : temporary_(std::move(other.temporary_)),
      fd_(std::exchange(other.fd_, -1)),
      dirty_(other.dirty_),
      named_(std::exchange(other.named_, true)) {}

DurableFile& DurableFile::operator=(DurableFile&& other) noexcept {
    if (this != &other) {
        // The file held so far is closed, and unlinked if unnamed, before its path and descriptor
        // are overwritten.
        discard();
        temporary_ = std::move(other.temporary_);
        fd_ = std::exchange(other.fd_, -1);
        dirty_ = other.dirty_;
        named_ = std::exchange(other.named_, true);
    }
    return *this;
}

DurableFile::~DurableFile() {
    discard();
}

int DurableFile::append(const void* data, std::size_t size) {
    return write(data, size, std::nullopt);
}

int DurableFile::writeAt(const void* data, std::size_t size, off_t offset) {
    return write(data, size, offset);
}

// Loops until all bytes are taken. With 10 bytes at offset 100, a write of 4 leaves 6 to go at
// offset 104. An error midway leaves the earlier part in the file, which is why dirty_ is set
// before the first write.
int DurableFile::write(const void* data, std::size_t size, std::optional<off_t> offset) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    dirty_ = true;
    while (size > 0) {
        const ssize_t written =
            offset ? calls().pwrite(fd_, bytes, size, *offset) : calls().write(fd_, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errnoOr(EIO);
        if (written == 0)
            return ENOSPC;
        bytes += written;
        size -= static_cast<std::size_t>(written);
        if (offset)
            *offset += written;
    }
    return 0;
}

int DurableFile::setMode(mode_t mode) {
    return calls().fchmod(fd_, mode) == 0 ? 0 : errnoOr(EIO);
}

// The descriptor is opened before the rename and stays on the same file through it. If a step
// fails, fd_ and the temporary file are still the old ones, though the source may already have its
// new mode.
int DurableFile::adopt(const fs::path& source) {
    auto& seam = calls();
    const int fd = seam.open(source.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0)
        return errnoOr(EIO);
    // Private while it still lies where its writer made it, where nobody else can open it.
    if (seam.fchmod(fd, S_IRUSR | S_IWUSR) != 0 ||
        seam.rename(source.c_str(), temporary_.c_str()) != 0) {
        const int error = errnoOr(EIO);
        seam.close(fd);
        return error;
    }
    // The temporary file gives way to the source, under the same private name.
    seam.close(std::exchange(fd_, fd));
    // Nothing shows that the other writer synced its bytes, so name() has to.
    dirty_ = true;
    return 0;
}

int DurableFile::sync() {
    if (calls().fdatasync(fd_) != 0)
        return errnoOr(EIO);
    // Cleared only on success, so that name() tries again after a failed sync.
    dirty_ = false;
    return 0;
}

int DurableFile::truncate(off_t length) {
    dirty_ = true;
    return calls().ftruncate(fd_, length) == 0 ? 0 : errnoOr(EIO);
}

int DurableFile::close() {
    errno = 0;
    // fd_ becomes -1 before the outcome is known, so a later discard() cannot close a number that
    // may have been reused.
    if (calls().close(std::exchange(fd_, -1)) != 0 && errno != EINTR)
        return errnoOr(EIO);
    return 0;
}

// The order matters: content is synced before the rename, so the destination never points at bytes
// that are not yet on disk. A failure up to the rename leaves named_ false, and the temporary file
// is removed with its owner.
DurableFile::Named DurableFile::name(const fs::path& destination, Naming naming) {
    if (dirty_) {
        if (const int error = sync())
            return {error, Step::sync, false};
    }
    if (const int error = close())
        return {error, Step::close, false};
    auto& seam = calls();
    const int renamed = naming == Naming::replace
                            ? seam.rename(temporary_.c_str(), destination.c_str())
                            : seam.renameNoReplace(temporary_.c_str(), destination.c_str());
    if (renamed != 0)
        return {errnoOr(EIO), Step::rename, false};
    // Set before the folder sync: even if that fails, the temporary name is gone and discard()
    // must not unlink it.
    named_ = true;
    // Without it a crash may take the name back after the caller heard the file is saved.
    if (const int error = syncFolderToDisk(destination.parent_path()))
        return {error, Step::folderSync, true};
    return {0, Step::none, true};
}

void DurableFile::discard() {
    if (fd_ >= 0)
        calls().close(std::exchange(fd_, -1));
    if (!named_ && !temporary_.empty()) {
        calls().unlink(temporary_.c_str());
        // Makes a second call, such as the destructor's, do nothing, even if another file has
        // taken the name since.
        named_ = true;
    }
}

int writeFileDurably(const fs::path& path, std::string_view bytes, DurableFile::Naming naming,
                     mode_t mode) {
    int error = 0;
    // For "/data/a.txt" the prefix is "/data/.a.txt.", in the same folder because a rename cannot
    // cross file systems.
    auto file = DurableFile::createUnique(
        (path.parent_path() / ("." + path.filename().string() + ".")).string(), error, mode);
    if (!file)
        return error;
    if (const int written = file->append(bytes))
        return written;
    return file->name(path, naming).error;
}
