#pragma once
// A file open for reading, and the platform's readability handler for it: while a handler is
// set, it runs on a serial background queue of the handle's own each time the file holds data
// beyond the handle's position (inotify tells when the file is written to). The handler reads
// with availableData(), which moves the position; data the handler leaves unread calls it again.

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/Foundation/Mutex.h"

class DispatchQueue;

class FileHandle : public std::enable_shared_from_this<FileHandle> {
  public:
    using ReadabilityHandler = std::function<void(FileHandle& handle)>;

    // Null when the file cannot be opened for reading.
    static std::shared_ptr<FileHandle> forReadingAtPath(const std::filesystem::path& path);

    // Moves the position to the end of the file; its offset, or nothing when that fails.
    std::optional<std::uint64_t> seekToEndOfFile();
    std::uint64_t offsetInFile() const;
    // The bytes from the position to the end of the file as it is now (at most `limit`), and
    // moves the position past them. Empty at the end of the file or when reading fails.
    std::string availableData(std::size_t limit = 1 << 20);

    // Replaces the handler; nothing stops watching. Once this returns the handler replaced is
    // never called again: a call of it that is running on the queue finishes first (so the
    // caller must not hold what that handler waits for), unless this is called from inside
    // that call. False when the file cannot be watched.
    bool setReadabilityHandler(ReadabilityHandler handler);

    FileHandle(FileDescriptor fd, std::filesystem::path path);
    ~FileHandle();
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

  private:
    struct Watch;
    bool startWatching();
    void stopWatching();
    // On the handler queue: runs the handler while data waits beyond the position.
    void deliver();
    bool hasUnreadData() const;

    // Opened at construction, read-only after: not guarded.
    FileDescriptor fd_;
    std::filesystem::path path_;
    mutable veltra::Mutex mutex_;  // the position and the handler
    off_t position_ GUARDED_BY(mutex_) = 0;
    ReadabilityHandler handler_ GUARDED_BY(mutex_);
    // The handler call running on the queue, if any, and which handler it is by the count of
    // replacements when it began; signalled when it ends.
    std::uint64_t handlerGeneration_ GUARDED_BY(mutex_) = 0;
    bool delivering_ GUARDED_BY(mutex_) = false;
    std::uint64_t deliveringGeneration_ GUARDED_BY(mutex_) = 0;
    std::thread::id deliveringThread_ GUARDED_BY(mutex_);
    std::condition_variable deliveryFinished_;
    // Made and ended by setReadabilityHandler on its caller's thread; the watch's thread never
    // touches them.
    std::shared_ptr<DispatchQueue> queue_;
    std::shared_ptr<Watch> watch_;
};
