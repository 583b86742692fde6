#pragma once
// The system's file-system calls with some of them replaced by a test, installed on the one seam
// of the files that must survive a crash (FileSystemCalls) while the scope lives: a failing disk,
// a read-only folder, a watch on what the disk holds at a sync. A replacement gets the call's
// arguments and answers as the call does (-1 with errno set on failure); the others are the
// system's.
//
//     const ScriptedFileSystemCalls failing([](auto& calls) { calls.onFsync = failingWith(EIO); });
//
// The script is written before the calls are installed: another thread may call them at once.
// One scope at a time; a test that changes its script installs a new scope.

#include <sys/statvfs.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "Platform/Foundation/FileSystemCalls.h"

class ScriptedFileSystemCalls {
  public:
    struct Calls final : FileSystemCalls {
        std::function<ssize_t(int fd, const void* data, std::size_t size)> onWrite;
        std::function<ssize_t(int fd, const void* data, std::size_t size, off_t offset)> onPwrite;
        std::function<int(int fd)> onFdatasync;
        // A folder's sync (files are synced with fdatasync).
        std::function<int(int fd)> onFsync;
        std::function<int(int fd, mode_t mode)> onFchmod;
        std::function<int(const char* from, const char* to)> onRename;
        std::function<int(const char* from, const char* to)> onRenameNoReplace;
        std::function<int(const char* path)> onUnlink;
        // What the disk says of its free room.
        std::function<int(const char* path, struct statvfs* info)> onStatvfs;

        ssize_t write(int fd, const void* data, std::size_t size) override {
            return onWrite ? onWrite(fd, data, size) : FileSystemCalls::write(fd, data, size);
        }
        ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset) override {
            return onPwrite ? onPwrite(fd, data, size, offset)
                            : FileSystemCalls::pwrite(fd, data, size, offset);
        }
        int fdatasync(int fd) override {
            return onFdatasync ? onFdatasync(fd) : FileSystemCalls::fdatasync(fd);
        }
        int fsync(int fd) override { return onFsync ? onFsync(fd) : FileSystemCalls::fsync(fd); }
        int fchmod(int fd, mode_t mode) override {
            return onFchmod ? onFchmod(fd, mode) : FileSystemCalls::fchmod(fd, mode);
        }
        int rename(const char* from, const char* to) override {
            return onRename ? onRename(from, to) : FileSystemCalls::rename(from, to);
        }
        int renameNoReplace(const char* from, const char* to) override {
            return onRenameNoReplace ? onRenameNoReplace(from, to)
                                     : FileSystemCalls::renameNoReplace(from, to);
        }
        int unlink(const char* path) override {
            return onUnlink ? onUnlink(path) : FileSystemCalls::unlink(path);
        }
        int statvfs(const char* path, struct statvfs* info) override {
            return onStatvfs ? onStatvfs(path, info) : FileSystemCalls::statvfs(path, info);
        }
    };

    explicit ScriptedFileSystemCalls(const std::function<void(Calls&)>& script)
        : calls_(std::make_shared<Calls>()) {
        script(*calls_);
        FileSystemCalls::setCurrentForTesting(calls_);
    }
    ~ScriptedFileSystemCalls() { FileSystemCalls::setCurrentForTesting(nullptr); }
    ScriptedFileSystemCalls(const ScriptedFileSystemCalls&) = delete;
    ScriptedFileSystemCalls& operator=(const ScriptedFileSystemCalls&) = delete;

  private:
    std::shared_ptr<Calls> calls_;
};

// A folder sync (or any call of the same shape) that fails with `error`.
inline std::function<int(int)> failingWith(int error) {
    return [error](int) {
        errno = error;
        return -1;
    };
}

// A write that fails with `error`.
inline std::function<ssize_t(int, const void*, std::size_t)> writesFailingWith(int error) {
    return [error](int, const void*, std::size_t) {
        errno = error;
        return ssize_t{-1};
    };
}

// A disk with `bytes` free, whatever the real one has.
inline std::function<int(const char*, struct statvfs*)> freeBytesOf(std::uint64_t bytes) {
    return [bytes](const char* path, struct statvfs* info) {
        if (::statvfs(path, info) != 0)
            return -1;
        info->f_bavail = info->f_bfree = bytes / info->f_frsize;
        return 0;
    };
}
