#pragma once
// The system calls through which the process writes the files that must survive a crash (the
// client store's, the keychain's, atomically replaced files, downloads): one seam, so that a test
// can fail any of them as a failing disk does (EIO, ENOSPC, EROFS) or watch which bytes reached
// the disk. Each call answers as the system call does: -1 with errno set on failure.
//
// The calls of the process are the system's unless a test installed others.

#include <sys/statvfs.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>

class FileSystemCalls {
  public:
    virtual ~FileSystemCalls() = default;

    virtual int open(const char* path, int flags, mode_t mode);
    virtual ssize_t write(int fd, const void* data, std::size_t size);
    virtual ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset);
    // The file's data and the metadata needed to read it back.
    virtual int fdatasync(int fd);
    // A folder's entries (made, renamed, removed) reach the disk.
    virtual int fsync(int fd);
    virtual int ftruncate(int fd, off_t length);
    virtual int fchmod(int fd, mode_t mode);
    virtual int rename(const char* from, const char* to);
    // rename(2) that fails with EEXIST instead of replacing a file at `to`.
    virtual int renameNoReplace(const char* from, const char* to);
    virtual int link(const char* from, const char* to);
    virtual int unlink(const char* path);
    virtual int close(int fd);
    virtual int statvfs(const char* path, struct statvfs* info);

    static FileSystemCalls& current();
    // Tests only: nullptr goes back to the system's calls. Not while files are written.
    static void setCurrentForTesting(std::shared_ptr<FileSystemCalls> calls);
};
