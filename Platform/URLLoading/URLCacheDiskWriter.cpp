/*
 * Jobs collect in two lists, and one drain at a time, marked by draining_, runs them on the queue
 * with mutex_ released. Jobs kept for the end join the others only once finishing_ is set. The
 * count per directory covers both lists and the jobs being run; waiters watch it, or draining_,
 * through changed_, which drain() signals when it has run out of jobs.
 */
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

void DiskWriter::flushAtEnd() {
    static const bool flushesAtExit = [] {
        ProcessEnd::add([] { shared().flush(); });
        return true;
    }();
    (void)flushesAtExit;
}

void DiskWriter::write(const std::filesystem::path& directory, UniqueFunction<void()> work) {
    bool start;
    {
        veltra::MutexLock lock(mutex_);
        jobs_.push_back(Job{directory, std::move(work)});
        ++queued_[directory];
        // Only a write that finds no drain under way starts one: three writes within 50 ms make
        // one async() call and one batch.
        start = !std::exchange(draining_, true);
        if (start)
            hurry_ = finishing_ = false;  // a wait asked for earlier found nothing left to hurry
    }
    if (!start)
        return;
    flushAtEnd();
    queue_->async([this] { drain(); });
}

void DiskWriter::writeAtEnd(const std::filesystem::path& directory, UniqueFunction<void()> work) {
    {
        veltra::MutexLock lock(mutex_);
        atEnd_.push_back(Job{directory, std::move(work)});
        ++queued_[directory];
    }
    flushAtEnd();
}

// Returning true also claims draining_, so no second drain can start while the caller releases the
// lock to queue this one. A drain already under way sees finishing_ by itself.
bool DiskWriter::hurry(bool finish) {
    hurry_ = true;
    finishing_ |= finish;
    changed_.notify_all();
    // Writes kept for the end have no drain of their own.
    return finish && !atEnd_.empty() && !std::exchange(draining_, true);
}

void DiskWriter::waitForWrites(const std::filesystem::path& directory) {
    veltra::MutexLock lock(mutex_);
    if (!queued_.contains(directory))
        return;
    if (hurry(true)) {
        lock.unlock();
        queue_->async([this] { drain(); });
        lock.lock();
    }
    lock.wait(changed_, [&]() REQUIRES(mutex_) { return !queued_.contains(directory); });
}

void DiskWriter::waitForBatches() {
    veltra::MutexLock lock(mutex_);
    if (!draining_)
        return;
    hurry(false);
    lock.wait(changed_, [&]() REQUIRES(mutex_) { return !draining_; });
}

void DiskWriter::flush() {
    veltra::MutexLock lock(mutex_);
    if (queued_.empty())
        return;
    if (hurry(true)) {
        lock.unlock();
        queue_->async([this] { drain(); });
        lock.lock();
    }
    // Bounded, so that a slow disk holds up the end of the process for two seconds at most.
    lock.waitFor(changed_, std::chrono::seconds(2),
                 [&]() REQUIRES(mutex_) { return queued_.empty(); });
}

// On the queue: waits a moment (real time, whatever clock the process runs on), then runs every
// job queued by then and by the end of the jobs.
void DiskWriter::drain() {
    veltra::MutexLock lock(mutex_);
    lock.waitFor(changed_, batchDelay, [&]() REQUIRES(mutex_) { return hurry_; });
    for (;;) {
        // Checked again on each round, so a finish asked for while a batch runs still brings in
        // the end jobs.
        if (finishing_) {
            for (auto& job : atEnd_)
                jobs_.push_back(std::move(job));
            atEnd_.clear();
        }
        if (jobs_.empty())
            break;
        auto jobs = std::move(jobs_);
        jobs_.clear();
        lock.unlock();
        for (auto& job : jobs) {
            job.work();
            job.work = nullptr;  // released outside the lock
            veltra::MutexLock done(mutex_);
            // Counted down only after the work has run: a directory missing from the map has no
            // write waiting or in progress.
            if (--queued_[job.directory] == 0)
                queued_.erase(job.directory);
        }
        jobs.clear();  // outside the lock
        lock.lock();
    }
    // Still under the lock that found jobs_ empty, so a new write is either taken by this drain or
    // starts the next.
    draining_ = false;
    hurry_ = false;
    finishing_ = false;
    changed_.notify_all();
}
