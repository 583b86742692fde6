#include "Platform/URLLoading/URLCacheDiskWriter.h"

#include <chrono>
#include <cstdlib>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NoDestructor.h"

namespace {

constexpr auto batchDelay = std::chrono::milliseconds(50);

}  // namespace

DiskWriter& DiskWriter::shared() {
    static NoDestructor<DiskWriter> writer;  // queued writes may run while the process exits
    return *writer;
}

DiskWriter::DiskWriter() : queue_(DispatchQueue::make("URLCache disk writer")) {}

void DiskWriter::write(const std::filesystem::path& directory, UniqueFunction<void()> work) {
    bool start;
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(Job{directory, std::move(work)});
        ++queued_[directory];
        start = !std::exchange(draining_, true);
        if (start)
            hurry_ = false;  // a wait asked for earlier found nothing left to hurry
    }
    if (!start)
        return;
    static const bool flushesAtExit = [] { return std::atexit([] { shared().flush(); }); }();
    (void)flushesAtExit;
    queue_->async([this] { drain(); });
}

void DiskWriter::waitForWrites(const std::filesystem::path& directory) {
    std::unique_lock lock(mutex_);
    hurry_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !queued_.contains(directory); });
}

void DiskWriter::flush() {
    std::unique_lock lock(mutex_);
    hurry_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::seconds(2), [&] { return queued_.empty(); });
}

// On the queue: waits a moment (real time, whatever clock the process runs on), then runs every
// job queued by then and by the end of the jobs.
void DiskWriter::drain() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, batchDelay, [&] { return hurry_; });
    while (!jobs_.empty()) {
        auto jobs = std::move(jobs_);
        jobs_.clear();
        lock.unlock();
        for (auto& job : jobs) {
            job.work();
            job.work = nullptr;  // released outside the lock
            std::lock_guard done(mutex_);
            if (--queued_[job.directory] == 0)
                queued_.erase(job.directory);
        }
        jobs.clear();  // outside the lock
        lock.lock();
    }
    draining_ = false;
    hurry_ = false;
    changed_.notify_all();
}
