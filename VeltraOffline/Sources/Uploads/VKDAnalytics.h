#pragma once
// The offline library's analytics service. This form only configures the service with its
// logbook sender; recording, filtering and sending logbooks are not part of it yet.

#include <functional>
#include <memory>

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
    const std::shared_ptr<DispatchQueue>& analyticsQueue() const { return analyticsQueue_; }

  private:
    std::shared_ptr<DispatchQueue> analyticsQueue_;
    std::shared_ptr<HTTPAnalyticsLogbookSender> sender_;  // on analyticsQueue_ only
};
