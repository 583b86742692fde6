#include "Platform/URLLoading/URLCacheDiskWriter.h"

#include <chrono>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/ProcessEnd.h"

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
        veltra::MutexLock lock(mutex_);
        jobs_.push_back(Job{directory, std::move(work)});
        ++queued_[directory];
        start = !std::exchange(draining_, true);
        if (start)
            hurry_ = false;  // a wait asked for earlier found nothing left to hurry
    }
    if (!start)
        return;
    static const bool flushesAtExit = [] {
        ProcessEnd::add([] { shared().flush(); });
        return true;
    }();
    (void)flushesAtExit;
    queue_->async([this] { drain(); });
}

void DiskWriter::waitForWrites(const std::filesystem::path& directory) {
    veltra::MutexLock lock(mutex_);
    hurry_ = true;
    changed_.notify_all();
    lock.wait(changed_, [&]() REQUIRES(mutex_) { return !queued_.contains(directory); });
}

void DiskWriter::flush() {
    veltra::MutexLock lock(mutex_);
    hurry_ = true;
    changed_.notify_all();
    lock.waitFor(changed_, std::chrono::seconds(2),
                 [&]() REQUIRES(mutex_) { return queued_.empty(); });
}

// On the queue: waits a moment (real time, whatever clock the process runs on), then runs every
// job queued by then and by the end of the jobs.
void DiskWriter::drain() {
    veltra::MutexLock lock(mutex_);
    lock.waitFor(changed_, batchDelay, [&]() REQUIRES(mutex_) { return hurry_; });
    while (!jobs_.empty()) {
        auto jobs = std::move(jobs_);
        jobs_.clear();
        lock.unlock();
        for (auto& job : jobs) {
            job.work();
            job.work = nullptr;  // released outside the lock
            veltra::MutexLock done(mutex_);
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
