/*
 * Takes the process's sink slot and keeps entries in memory until clear(). install() remembers the
 * sink it replaced and uninstall() puts that one back. The slot owns a reference too, so dropping
 * the caller's pointer does not uninstall the sink. One mutex guards the entries, and each write
 * wakes the threads blocked in waitForEntry().
 */
#include "Platform/OSLog/CapturingOSLogSink.h"
#include "Platform/Foundation/Mutex.h"

#include <algorithm>
#include <utility>

std::shared_ptr<CapturingOSLogSink> CapturingOSLogSink::install() {
    auto sink = std::make_shared<CapturingOSLogSink>();
    auto previous = OSLogSetSink(sink);
    veltra::MutexLock lock(sink->mutex_);
    sink->previous_ = std::move(previous);
    return sink;
}

void CapturingOSLogSink::uninstall() {
    std::shared_ptr<OSLogSink> previous;
    {
        veltra::MutexLock lock(mutex_);
        // A second call finds nullptr here and so installs the default sink.
        previous = std::exchange(previous_, nullptr);
    }
    OSLogSetSink(std::move(previous));
}

void CapturingOSLogSink::write(const OSLogEntry& entry) {
    veltra::MutexLock lock(mutex_);
    entries_.push_back(entry);
    changed_.notify_all();
}

std::vector<OSLogEntry> CapturingOSLogSink::entries() const {
    veltra::MutexLock lock(mutex_);
    return entries_;
}

std::vector<std::string> CapturingOSLogSink::messages(OSLogEntry::Source source) const {
    veltra::MutexLock lock(mutex_);
    std::vector<std::string> out;
    for (const auto& entry : entries_) {
        if (entry.source == source)
            out.push_back(entry.message);
    }
    return out;
}

void CapturingOSLogSink::clear() {
    veltra::MutexLock lock(mutex_);
    entries_.clear();
}

bool CapturingOSLogSink::waitForEntry(const std::function<bool(const OSLogEntry&)>& predicate,
                                      std::chrono::milliseconds realTimeLimit) const {
    veltra::MutexLock lock(mutex_);
    // The whole list is searched, so entries written before the call count too. The predicate runs
    // with mutex_ held and must not call this sink.
    return lock.waitFor(changed_, realTimeLimit, [&]() REQUIRES(mutex_) {
        return std::any_of(entries_.begin(), entries_.end(), predicate);
    });
}
