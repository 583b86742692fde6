#pragma once
// A sink that keeps every entry, for tests that check what reached the system log. Installing it
// replaces the process's sink until the sink is released.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Foundation/Mutex.h"
#include "Platform/OSLog/OSLog.h"

class CapturingOSLogSink final : public OSLogSink,
                                 public std::enable_shared_from_this<CapturingOSLogSink> {
  public:
    // Makes a sink and installs it; the previous sink comes back when uninstall() is called.
    static std::shared_ptr<CapturingOSLogSink> install();
    void uninstall();

    void write(const OSLogEntry& entry) override;

    std::vector<OSLogEntry> entries() const;
    // The messages of the entries from the given source, in the order written.
    std::vector<std::string> messages(OSLogEntry::Source source) const;
    void clear();

    // Waits until an entry satisfies the predicate. `realTimeLimit` only guards against a hung
    // test; returns false when it passes first.
    bool waitForEntry(const std::function<bool(const OSLogEntry&)>& predicate,
                      std::chrono::milliseconds realTimeLimit = std::chrono::seconds(10)) const;

  private:
    mutable veltra::Mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<OSLogEntry> entries_ GUARDED_BY(mutex_);
    std::shared_ptr<OSLogSink> previous_ GUARDED_BY(mutex_);
};
