#pragma once
// One named location recording that a page controls: a small state machine (stopped, recording,
// paused, removed) over a tracker, a cache over its own database and a sender, all working on the
// recorder's serial queue. It filters fixes by time, stops itself when its working period is
// over or its tracker loses permission, and removes itself without sending when the user's
// session ends.

#include <boost/json/fwd.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/CoreLocation/CLLocation.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Observation.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/RecorderError.h"

class DispatchQueue;

namespace VeltraMobileClient {

class RecorderCache;
class RecorderSender;
class Tracker;

class Recorder final : public std::enable_shared_from_this<Recorder> {
  public:
    struct Config {
        bool highAccuracy = true;
        double distanceFilter = 5;
        std::int64_t timeFilter = 10;
        std::int64_t workingPeriod = 0;
        bool operator==(const Config&) const = default;

        // All four members, of their types; none otherwise.
        static std::optional<Config> fromJSON(const boost::json::value& json);
        boost::json::object toJSON() const;
    };
    using State = RecorderState;
    enum class Action { start, pause, resume, stop, remove, removeWithoutSendData };

    using Success = std::function<void()>;
    using Failure = std::function<void(const RecorderError&)>;

    // Without a tracker one is made.
    static std::shared_ptr<Recorder> make(std::string id, std::optional<Config> config,
                                          std::shared_ptr<RecorderCache> cache,
                                          std::shared_ptr<RecorderSender> sender,
                                          std::shared_ptr<DispatchQueue> syncQueue,
                                          std::shared_ptr<Tracker> tracker = nullptr);
    Recorder(std::string id, std::optional<Config> config, std::shared_ptr<RecorderCache> cache,
             std::shared_ptr<RecorderSender> sender, std::shared_ptr<DispatchQueue> syncQueue,
             std::shared_ptr<Tracker> tracker);
    ~Recorder();

    const std::string& id() const { return id_; }
    const Config& config() const { return config_; }
    State state() const;
    std::optional<std::string> attributes() const;
    // Stored at once; whether a header is written is decided on the queue.
    void setAttributes(std::optional<std::string> attributes);
    const std::shared_ptr<RecorderListeners>& listeners() const { return listeners_; }
    const std::shared_ptr<Tracker>& tracker() const { return tracker_; }
    const std::shared_ptr<RecorderSender>& sender() const { return sender_; }
    const std::shared_ptr<DispatchQueue>& syncQueue() const { return syncQueue_; }

    // Returns at once; the closures run synchronously on the main queue once the action was
    // applied on the recorder's queue.
    void perform(Action action, std::optional<RecorderError> reason = std::nullopt,
                 Success onSuccess = nullptr, Failure onFailure = nullptr);

    // {"identifier", "configuration", "attributes", "status"}.
    std::optional<boost::json::object> recorderInfo() const;

  private:
    void setUp();
    State apply(Action action);
    void handle(const std::vector<CLLocation>& locations);

    // Set at construction, read-only after: not guarded.
    std::string id_;
    // Set at construction, read-only after: not guarded.
    Config config_;
    mutable veltra::Mutex mutex_;
    std::optional<std::string> attributes_ GUARDED_BY(mutex_);
    State state_ GUARDED_BY(mutex_) = State::stopped;
    // Set at construction, read-only after: not guarded.
    std::shared_ptr<RecorderListeners> listeners_;
    std::shared_ptr<Tracker> tracker_;
    // Set at construction, read-only after: not guarded.
    std::shared_ptr<RecorderCache> cache_;
    std::shared_ptr<RecorderSender> sender_;
    std::shared_ptr<DispatchQueue> syncQueue_;
    // Sync queue only: the actions and the fixes are applied there, one at a time.
    std::chrono::system_clock::time_point lastRetrievalTime_ =
        std::chrono::system_clock::time_point::min();
    std::optional<std::chrono::system_clock::time_point> finishTime_;
    std::optional<std::chrono::system_clock::time_point> recorderStartTime_;
    // Set by make() before the recorder is handed out, read-only after: not guarded.
    ObservationToken sessionObserver_;
};

}  // namespace VeltraMobileClient
