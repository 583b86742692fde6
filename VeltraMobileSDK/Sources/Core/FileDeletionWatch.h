#pragma once
// Tells a queue when a file is deleted (its last link removed), also while it is held open.
// Renames and other changes are not reported. One watcher thread per watch (inotify).

#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/Foundation/UniqueFunction.h"

class DispatchQueue;

class [[nodiscard]] FileDeletionWatch {
  public:
    // Starts watching; throws std::system_error when the file cannot be watched. The handler runs
    // on `queue`, at most once.
    FileDeletionWatch(const std::filesystem::path& path, std::shared_ptr<DispatchQueue> queue,
                      UniqueFunction<void()> handler);
    // Stops the watch; a deletion not yet reported is not reported any more.
    ~FileDeletionWatch();
    FileDeletionWatch(const FileDeletionWatch&) = delete;
    FileDeletionWatch& operator=(const FileDeletionWatch&) = delete;

  private:
    void run(UniqueFunction<void()> handler);
    bool fileIsDeleted() const;

    FileDescriptor inotifyFd_;
    FileDescriptor fileFd_;  // O_PATH: tells the link count without keeping the file from going
    FileDescriptor stopFd_;
    std::shared_ptr<DispatchQueue> queue_;
    std::thread thread_;
};
