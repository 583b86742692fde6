#pragma once
// Writes the files of every cache, one at a time, on a queue of its own. Writes are taken up in
// batches a moment after the first of them is queued: a response stored again meanwhile (the
// same resource loaded over and over) is written once, and the loads that stored them share
// one wake-up of the writer instead of meeting it on every store. A cache that reads a folder
// for the first time has the writes queued for that folder done first, so that a second cache
// on the same folder sees what the first one stored; the rest are done at exit. Writes kept for
// the end (what only ages a file, which its cache knows meanwhile) wait for either of those.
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
    // Runs `work` only when the writes of `directory` (or all writes) are waited for.
    void writeAtEnd(const std::filesystem::path& directory, UniqueFunction<void()> work);
    // Has the queued writes of `directory` done now, those kept for the end included, and waits
    // for them.
    void waitForWrites(const std::filesystem::path& directory);
    // Has the batches queued by now done and waits for them; the writes kept for the end stay.
    void waitForBatches();

  private:
    struct Job {
        std::filesystem::path directory;
        UniqueFunction<void()> work;
    };

    void flush();
    void drain();
    // Hurries the writes (those kept for the end too when `finish`); true when a drain is to be
    // started for them.
    bool hurry(bool finish) REQUIRES(mutex_);
    static void flushAtEnd();

    std::shared_ptr<DispatchQueue> queue_;  // set at construction, read-only after
    veltra::Mutex mutex_;
    std::condition_variable changed_;
    std::vector<Job> jobs_ GUARDED_BY(mutex_);
    std::vector<Job> atEnd_ GUARDED_BY(mutex_);
    std::map<std::filesystem::path, int> queued_ GUARDED_BY(mutex_);
    bool draining_ GUARDED_BY(mutex_) = false;
    bool hurry_ GUARDED_BY(mutex_) = false;
    bool finishing_ GUARDED_BY(mutex_) = false;
};
