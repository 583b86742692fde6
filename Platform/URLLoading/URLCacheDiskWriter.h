#pragma once
// Writes the files of every cache, one at a time, on a queue of its own. Writes are taken up in
// batches a moment after the first of them is queued: a response stored again meanwhile (the
// same resource loaded over and over) is written once, and the loads that stored them share
// one wake-up of the writer instead of meeting it on every store. A cache that reads a folder
// for the first time has the writes queued for that folder done first, so that a second cache
// on the same folder sees what the first one stored; the rest are done at exit.
// Internal to URL loading.

#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/UniqueFunction.h"

class DispatchQueue;

class DiskWriter {
  public:
    static DiskWriter& shared();
    DiskWriter();

    // Runs `work` (which writes into `directory`) with the next batch.
    void write(const std::filesystem::path& directory, UniqueFunction<void()> work);
    // Has the queued writes of `directory` done now and waits for them.
    void waitForWrites(const std::filesystem::path& directory);

  private:
    struct Job {
        std::filesystem::path directory;
        UniqueFunction<void()> work;
    };

    void flush();
    void drain();

    std::shared_ptr<DispatchQueue> queue_;
    veltra::Mutex mutex_;
    std::condition_variable changed_;
    std::vector<Job> jobs_ GUARDED_BY(mutex_);
    std::map<std::filesystem::path, int> queued_ GUARDED_BY(mutex_);
    bool draining_ GUARDED_BY(mutex_) = false;
    bool hurry_ GUARDED_BY(mutex_) = false;
};
