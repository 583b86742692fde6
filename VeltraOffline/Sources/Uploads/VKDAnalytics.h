#pragma once
// The offline library's analytics service: its logbook sender and the event filters of the
// logbooks. Recording and sending logbooks are not part of it yet: no logbook accepts an event,
// so nothing is recorded.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class DispatchQueue;

// Sends closed logbooks to the analytics endpoint.
class HTTPAnalyticsLogbookSender {
  public:
    virtual ~HTTPAnalyticsLogbookSender() = default;
};

// The sender used when set-up is given none.
class HTTPAnalyticsLogbookSenderDefault final : public HTTPAnalyticsLogbookSender {};

class VKDAnalytics final : public std::enable_shared_from_this<VKDAnalytics> {
  public:
    static constexpr const char* queueLabel = "com.veltra.Analytics";

    // Made on first use.
    static const std::shared_ptr<VKDAnalytics>& shared();

    struct Token {};
    explicit VKDAnalytics(Token);

    // Takes `sender`, or the default sender when null, on the analytics queue; then queues the
    // completion on the main queue.
    void setupAnalytics(std::shared_ptr<HTTPAnalyticsLogbookSender> sender,
                        std::function<void()> completion);

    // The sender of the last set-up; null before the first. Waits for the analytics queue.
    std::shared_ptr<HTTPAnalyticsLogbookSender> sender() const;

    // The data of an event: text keys to text values.
    using EventData = std::map<std::string, std::string>;
    // Whether an event is recorded under a logbook's filter mode ("NONE",
    // "ALL_BUT_NETWORK_FAILURES", "ALL_FAILURES"); the flag says the event is a failure.
    using EventFilter =
        std::function<bool(const std::string& mode, bool isFailure, const EventData& data)>;

    // Replaces the filter under `key`; any thread.
    void setEventFilter(const std::string& key, EventFilter filter);
    EventFilter eventFilter(const std::string& key) const;
    // Whether the named logbook records the event now. No logbook is configured yet: false.
    bool logbookAcceptsEvent(const std::string& logbook, bool isFailure,
                             const EventData& data) const;
    const std::shared_ptr<DispatchQueue>& analyticsQueue() const { return analyticsQueue_; }

  private:
    std::shared_ptr<DispatchQueue> analyticsQueue_;
    std::shared_ptr<HTTPAnalyticsLogbookSender> sender_;  // on analyticsQueue_ only
    mutable std::mutex filtersMutex_;
    std::map<std::string, EventFilter> eventFilters_;
};
