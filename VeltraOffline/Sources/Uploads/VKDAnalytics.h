#pragma once
// The offline library's analytics service. Its users begin a named logbook, log events into it
// and end it; an event is kept only when the logbook's filter accepts it under the server's
// settings for that logbook. Ended logbooks are sent to the server's event logger at once and,
// while sending fails, every 300 seconds; entering the background stops the retries, entering
// the foreground sends at once. All logbook work, the configuration's replacement and every
// change of the retry timer run on the serial queue "com.veltra.Analytics".

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Observation.h"
#include "VeltraOffline/Sources/Uploads/VKDAnalyticsLogbook.h"

class DispatchQueue;
class HTTPAnalyticsLogbookSender;
class VKDAnalyticsConfiguration;
class VKDAnalyticsLogbookSender;
class VKTTimer;

class VKDAnalytics final : public std::enable_shared_from_this<VKDAnalytics> {
  public:
    static constexpr const char* queueLabel = "com.veltra.Analytics";
    static constexpr const char* timerQueueLabel = "com.veltra.AnalyticsTimer";
    static constexpr const char* filterMode = "synchronizationErrorTypeFilteringMode";
    static constexpr const char* analyticsDirectoryName = "VKDAnalytics";
    static constexpr const char* logbooksDirectoryName = "Logbooks";

    // Whether an event is kept: the logbook's filter mode setting, the event's type and data.
    using EventFilter = std::function<bool(const std::string& mode, VKDAnalyticsEventType type,
                                           const VKDAnalyticsEventData& data)>;

    // Made on first use, over the folders of the application home of that moment.
    static const std::shared_ptr<VKDAnalytics>& shared();
    // A service of its own over the current application home (tests; the program uses shared()).
    static std::shared_ptr<VKDAnalytics> make();
    ~VKDAnalytics();

    // Fetches the configuration; when it names an endpoint, logbooks are sent there through
    // `sender` (the SDK's shared HTTP session when null), at once. The completion then runs on
    // the main queue.
    void setupAnalytics(std::shared_ptr<HTTPAnalyticsLogbookSender> sender,
                        std::function<void()> completion);

    // Each returns at once; the work runs on the analytics queue in the order called.
    void beginLogbook(const std::string& name);
    void log(const std::string& logbook, VKDAnalyticsEventType type, VKDAnalyticsEventData data);
    void endLogbook(const std::string& name);
    // Sends every closed logbook file; true when they went (or there were none).
    void sendLogbooks(std::function<void(bool)> completion);
    // Sends at once and starts retrying every 300 seconds (when set up with an endpoint).
    void forceSendingLogbooks();
    // A successful sending stops the retries.
    void stopTimer(bool succeeded);

    // Whether the logbook keeps such an event now: it has a filter, the configuration has its
    // filter mode, and the filter says so (with no data: an empty event). Any thread.
    bool shouldLog(const std::string& logbook, VKDAnalyticsEventType type,
                   const VKDAnalyticsEventData& data = {}) const;

    // Replaces the filter of a logbook; any thread, at launch.
    void setEventFilter(const std::string& logbook, EventFilter filter);
    EventFilter eventFilter(const std::string& logbook) const;

    const std::shared_ptr<DispatchQueue>& analyticsQueue() const { return analyticsQueue_; }
    const std::filesystem::path& logbooksDirectory() const { return logbooksDirectory_; }
    // Any thread.
    std::shared_ptr<const VKDAnalyticsConfiguration> configuration() const;
    // The sender of the last set-up with an endpoint; waits for the analytics queue.
    std::shared_ptr<VKDAnalyticsLogbookSender> logbookSender() const;
    // Whether the retry timer runs; waits for the analytics queue.
    bool hasTimer() const;

    // Test-only: stops hearing the application's notifications and stops the retries, for good.
    void retireForTesting();

    struct Token {};
    explicit VKDAnalytics(Token);

  private:
    // Runs `work` on the analytics queue: at once when already there.
    void onQueue(std::function<void()> work);
    void closeActive(const std::string& name);
    void forceSendingOnQueue();
    void stopTimerOnQueue(bool succeeded);
    void sendOnQueue(std::function<void(bool)> completion);

    const std::shared_ptr<DispatchQueue> analyticsQueue_;
    const std::shared_ptr<DispatchQueue> analyticsTimerQueue_;
    const std::filesystem::path logbooksDirectory_;

    mutable veltra::Mutex mutex_;  // filters and configuration, read from any thread
    std::map<std::string, EventFilter> eventFilters_ GUARDED_BY(mutex_);
    std::shared_ptr<const VKDAnalyticsConfiguration> configuration_ GUARDED_BY(mutex_);

    // On analyticsQueue_ only.
    std::map<std::string, std::shared_ptr<VKDAnalyticsLogbook>> activeLogbooks_;
    std::map<std::string, std::shared_ptr<VKDAnalyticsLogbook>> closedLogbooks_;
    std::shared_ptr<VKDAnalyticsLogbookSender> logbookSender_;
    std::shared_ptr<VKTTimer> timer_;

    // Last: released first, so no notification reaches a half-destroyed service.
    ObservationToken foregroundObservation_;
    ObservationToken backgroundObservation_;
};

// Test-only: the shared service is retired and made anew at its next use, over the application
// home of that time, as a new process finds it. Call it between tests, while nothing else runs.
void resetSharedAnalyticsForTesting();
