#pragma once
// The simulated reader SDK's own log: lines "yyyy-MM-dd HH:mm:ss.SSS [LEVEL] text" appended to
// "tavrix-<n>.log" files in one folder; a full file (or rotate()) starts the next number, and
// the oldest files beyond the fifth are removed. Thread-safe.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>
#include "Platform/Foundation/Mutex.h"

class ReaderLog {
  public:
    static constexpr std::uintmax_t maximumFileSize = 256 * 1024;
    static constexpr std::size_t keptFiles = 5;

    // Starts in `directory` (made when missing), after the newest file already there; with
    // `afresh` the files already there are removed first.
    void open(std::filesystem::path directory, bool afresh = false);
    std::filesystem::path directory() const;

    // `level` is one of "TRACE", "INFO ", "WARN ", "ERROR", "DEBUG".
    void write(std::string_view level, std::string_view text);
    void appendBytes(std::string_view bytes);
    void rotate();
    // Newest first; empty before open().
    std::vector<std::filesystem::path> filePaths() const;

  private:
    std::filesystem::path fileAt(std::uint64_t index) const REQUIRES(mutex_);
    void appendLocked(std::string_view bytes) REQUIRES(mutex_);
    void removeOldFilesLocked() REQUIRES(mutex_);

    mutable veltra::Mutex mutex_;
    std::filesystem::path directory_ GUARDED_BY(mutex_);
    std::uint64_t index_ GUARDED_BY(mutex_) = 0;
    bool isOpen_ GUARDED_BY(mutex_) = false;
};
