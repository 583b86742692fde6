#include "VeltraMobileClient/VeltraMobileClient/Location/Recorder.h"

#include <boost/json.hpp>

#include <cmath>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/SequenceChecker.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/RecorderDatabase.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/RecorderRegistry.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/RecorderSender.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/Tracker.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

namespace VeltraMobileClient {

namespace {

std::optional<std::int64_t> recorderWholeNumber(const boost::json::value& value) {
    if (value.is_int64())
        return value.as_int64();
    if (value.is_uint64() && value.as_uint64() <= static_cast<std::uint64_t>(INT64_MAX))
        return static_cast<std::int64_t>(value.as_uint64());
    if (value.is_double()) {
        const double number = value.as_double();
        if (number == std::trunc(number) && std::fabs(number) < 9e15)
            return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

const char* recorderActionName(Recorder::Action action) {
    switch (action) {
        case Recorder::Action::start:
            return "start";
        case Recorder::Action::pause:
            return "pause";
        case Recorder::Action::resume:
            return "resume";
        case Recorder::Action::stop:
            return "stop";
        case Recorder::Action::remove:
            return "remove";
        case Recorder::Action::removeWithoutSendData:
            return "removeWithoutSendData";
    }
    return "";
}

}  // namespace

std::optional<Recorder::Config> Recorder::Config::fromJSON(const boost::json::value& json) {
    const auto* object = json.if_object();
    if (!object)
        return std::nullopt;
    const auto* highAccuracy = object->if_contains("highAccuracy");
    const auto* distanceFilter = object->if_contains("distanceFilter");
    const auto* timeFilter = object->if_contains("timeFilter");
    const auto* workingPeriod = object->if_contains("workingPeriod");
    if (!highAccuracy || !highAccuracy->is_bool() || !distanceFilter ||
        !distanceFilter->is_number() || !timeFilter || !workingPeriod)
        return std::nullopt;
    const auto time = recorderWholeNumber(*timeFilter);
    const auto period = recorderWholeNumber(*workingPeriod);
    if (!time || !period)
        return std::nullopt;
    return Config{highAccuracy->as_bool(), distanceFilter->to_number<double>(), *time, *period};
}

boost::json::object Recorder::Config::toJSON() const {
    return {{"highAccuracy", highAccuracy},
            {"distanceFilter", distanceFilter},
            {"timeFilter", timeFilter},
            {"workingPeriod", workingPeriod}};
}

std::shared_ptr<Recorder> Recorder::make(std::string id, std::optional<Config> config,
                                         std::shared_ptr<RecorderCache> cache,
                                         std::shared_ptr<RecorderSender> sender,
                                         std::shared_ptr<DispatchQueue> syncQueue,
                                         std::shared_ptr<Tracker> tracker) {
    auto recorder =
        std::make_shared<Recorder>(std::move(id), std::move(config), std::move(cache),
                                   std::move(sender), std::move(syncQueue), std::move(tracker));
    recorder->setUp();
    return recorder;
}

Recorder::Recorder(std::string id, std::optional<Config> config,
                   std::shared_ptr<RecorderCache> cache, std::shared_ptr<RecorderSender> sender,
                   std::shared_ptr<DispatchQueue> syncQueue, std::shared_ptr<Tracker> tracker)
    : id_(std::move(id)),
      config_(config.value_or(Config{})),
      listeners_(std::make_shared<RecorderListeners>(syncQueue)),
      tracker_(tracker ? std::move(tracker)
                       : std::make_shared<Tracker>(config_.highAccuracy, syncQueue, nullptr,
                                                   config_.distanceFilter)),
      cache_(std::move(cache)),
      sender_(std::move(sender)),
      syncQueue_(std::move(syncQueue)) {
    sender_->setSendInterval(std::max<double>(static_cast<double>(config_.timeFilter), 30));
}

Recorder::~Recorder() = default;

void Recorder::setUp() {
    std::weak_ptr<Recorder> weakSelf = weak_from_this();
    tracker_->setStoppedHandler([weakSelf](const RecorderError& error) {
        if (auto self = weakSelf.lock())
            self->perform(Action::stop, error);
    });
    tracker_->setNextLocationsHandler([weakSelf](const std::vector<CLLocation>& locations) {
        if (auto self = weakSelf.lock())
            self->handle(locations);
    });
    sessionObserver_ = NotificationCenter::defaultCenter()->addObserver(
        VKTAuthenticationSession::didBecomeInvalidNotification, nullptr,
        [weakSelf](const Notification&) {
            if (auto self = weakSelf.lock())
                self->perform(Action::removeWithoutSendData);
        });
}

Recorder::State Recorder::state() const {
    veltra::MutexLock lock(mutex_);
    return state_;
}

std::optional<std::string> Recorder::attributes() const {
    veltra::MutexLock lock(mutex_);
    return attributes_;
}

void Recorder::setAttributes(std::optional<std::string> attributes) {
    std::optional<std::string> previous;
    {
        veltra::MutexLock lock(mutex_);
        previous = std::exchange(attributes_, std::move(attributes));
    }
    syncQueue_->async([self = shared_from_this(), previous = std::move(previous)] {
        const auto current = self->attributes();
        const auto state = self->state();
        if ((current != previous && state == State::recording) || state == State::paused)
            self->cache_->writeHeader(current.value_or(""));
    });
}

void Recorder::perform(Action action, std::optional<RecorderError> reason, Success onSuccess,
                       Failure onFailure) {
    syncQueue_->async([self = shared_from_this(), action, reason = std::move(reason),
                       onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)] {
        VKTLogDebug([&] {
            return std::string("LocationRecorder: Performing ") + recorderActionName(action) +
                   " action on " + rawValue(self->state()) + " state for '" + self->id_ +
                   "' recorder.";
        });
        State newState;
        try {
            newState = self->apply(action);
        } catch (const RecorderError& error) {
            if (onFailure)
                DispatchQueue::main()->sync([&] { onFailure(error); });
            return;
        } catch (const std::exception&) {
            if (onFailure) {
                DispatchQueue::main()->sync(
                    [&] { onFailure(RecorderError(RecorderError::ErrorType::internal)); });
            }
            return;
        }
        if (onSuccess)
            DispatchQueue::main()->sync([&] { onSuccess(); });
        VKTLogDebug([&] {
            return "LocationRecorder: Recorder with id: '" + self->id_ +
                   "' changed state to: " + rawValue(newState);
        });
        self->listeners_->recorderDidChangeState(*self, newState, reason);
    });
}

Recorder::State Recorder::apply(Action action) {
    veltra::dcheckOnQueue(*syncQueue_);
    const auto current = state();
    const auto illegal = [] { return RecorderError(RecorderError::ErrorType::illegalOperation); };
    State next = current;
    switch (action) {
        case Action::start: {
            if (current != State::stopped)
                throw illegal();
            if (!sender_->clientStoreService()->configuration())
                throw RecorderError(RecorderError::ErrorType::clientStoreClosed);
            tracker_->start();
            sender_->start();
            const auto now = Clock::current()->date();
            recorderStartTime_ = now;
            cache_->writeHeader(attributes().value_or(""));
            finishTime_.reset();
            if (config_.workingPeriod >= 1)
                finishTime_ = now + std::chrono::seconds(config_.workingPeriod);
            next = State::recording;
            break;
        }
        case Action::pause:
            if (current != State::recording)
                throw illegal();
            next = State::paused;
            break;
        case Action::resume:
            if (current != State::paused)
                throw illegal();
            next = State::recording;
            break;
        case Action::stop:
            if (current != State::recording && current != State::paused)
                throw illegal();
            tracker_->stop();
            sender_->stop();
            sender_->send();
            next = State::stopped;
            break;
        case Action::remove:
        case Action::removeWithoutSendData:
            tracker_->stop();
            sender_->stop();
            if (action == Action::remove)
                sender_->send();
            // The file goes now, before the identifier is free again, so that a recorder made
            // next under it cannot lose its new file to this one's release.
            if (const auto& database = cache_->database())
                database->removeFile();
            RecorderRegistry::shared()->syncQueue()->sync(
                [this] { RecorderRegistry::shared()->removeRecorder(id_); });
            next = State::removed;
            break;
    }
    veltra::MutexLock lock(mutex_);
    state_ = next;
    return next;
}

void Recorder::handle(const std::vector<CLLocation>& locations) {
    veltra::dcheckOnQueue(*syncQueue_);
    if (state() == State::recording) {
        for (const auto& location : locations) {
            if (location.horizontalAccuracy < 0)
                continue;
            if (lastRetrievalTime_ != std::chrono::system_clock::time_point::min() &&
                location.timestamp < lastRetrievalTime_ + std::chrono::seconds(config_.timeFilter))
                continue;
            lastRetrievalTime_ = location.timestamp;
            cache_->add(location);
        }
    }
    if (finishTime_ && Clock::current()->date() >= *finishTime_) {
        finishTime_.reset();
        perform(Action::stop);
    }
}

std::optional<boost::json::object> Recorder::recorderInfo() const {
    return boost::json::object{{"identifier", id_},
                               {"configuration", config_.toJSON()},
                               {"attributes", attributes().value_or("")},
                               {"status", pageStatus(state())}};
}

}  // namespace VeltraMobileClient
