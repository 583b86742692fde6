#include "Platform/OSLog/CapturingOSLogSink.h"

#include <algorithm>
#include <utility>

std::shared_ptr<CapturingOSLogSink> CapturingOSLogSink::install() {
    auto sink = std::make_shared<CapturingOSLogSink>();
    sink->previous_ = OSLogSetSink(sink);
    return sink;
}

void CapturingOSLogSink::uninstall() {
    auto previous = std::exchange(previous_, nullptr);
    OSLogSetSink(std::move(previous));
}

void CapturingOSLogSink::write(const OSLogEntry& entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
    changed_.notify_all();
}

std::vector<OSLogEntry> CapturingOSLogSink::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<std::string> CapturingOSLogSink::messages(OSLogEntry::Source source) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& entry : entries_) {
        if (entry.source == source)
            out.push_back(entry.message);
    }
    return out;
}

void CapturingOSLogSink::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

bool CapturingOSLogSink::waitForEntry(const std::function<bool(const OSLogEntry&)>& predicate,
                                      std::chrono::milliseconds realTimeLimit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, realTimeLimit, [&] {
        return std::any_of(entries_.begin(), entries_.end(), predicate);
    });
}
