#include "VeltraMobileSDK/Sources/Core/VKTOperationObservers.h"

#include <fmt/format.h>

#include <cmath>

#include "Platform/Foundation/NotificationCenter.h"

// Time-out

VKTTimeoutObserver::VKTTimeoutObserver(double timeout) : timeout_(timeout) {
    VKTPrecondition(std::isfinite(timeout), "A time-out must be a finite number of seconds.");
}

std::string VKTTimeoutObserver::message(double timeout) {
    // The shortest text that reads back as the same number; whole numbers keep a ".0".
    std::string seconds = fmt::format("{}", timeout);
    if (seconds.find_first_of(".e") == std::string::npos)
        seconds += ".0";
    return "Timeout (" + seconds + "s) reached.";
}

void VKTTimeoutObserver::operationDidStart(const std::shared_ptr<VKTOperation>& operation) {
    // About 31 years: far enough never to fire, near enough that deadlines cannot overflow.
    constexpr double longestDelay = 1e18;
    const double nanoseconds = std::min(std::max(timeout_, 0.0) * 1e9, longestDelay);
    const auto delay = Clock::Duration(static_cast<Clock::Duration::rep>(nanoseconds));
    DispatchQueue::global()->asyncAfter(delay, [operation, text = message(timeout_)] {
        if (operation->isFinished() || operation->isCancelled())
            return;
        operation->cancelWithError(
            makeOperationError(VKTOperationError::Code::executionFailed, text));
    });
}

// Progress

VKTProgressObserver::ProgressHandler VKTProgressObserver::progressHandler() const {
    veltra::MutexLock lock(mutex_);
    return progressHandler_;
}

void VKTProgressObserver::setProgressHandler(ProgressHandler handler) {
    veltra::MutexLock lock(mutex_);
    progressHandler_ = std::move(handler);
}

void VKTProgressObserver::operationDidStart(const std::shared_ptr<VKTOperation>& operation) {
    std::weak_ptr<VKTProgressObserver> weakSelf = weak_from_this();
    // The operation owns its progress, so the observation holds it weakly.
    std::weak_ptr<VKTOperation> weakOperation = operation;
    auto token = operation->progress()->observeFractionCompleted(
        [weakSelf, weakOperation](double old, double now) {
            if (!(now > old))
                return;
            auto self = weakSelf.lock();
            auto observed = weakOperation.lock();
            if (!self || !observed)
                return;
            if (auto handler = self->progressHandler())
                handler(observed, now);
        });
    ObservationToken previous;
    {
        veltra::MutexLock lock(mutex_);
        previous = std::exchange(token_, std::move(token));
    }
}

void VKTProgressObserver::operationDidFinish(const std::shared_ptr<VKTOperation>& /*operation*/,
                                             const std::vector<ErrorPtr>& /*errors*/) {
    ObservationToken token;
    {
        veltra::MutexLock lock(mutex_);
        token = std::move(token_);
    }
    token.invalidate();
}

// Background

std::shared_ptr<VKTBackgroundObserver> VKTBackgroundObserver::make() {
    auto observer = std::make_shared<VKTBackgroundObserver>();
    std::weak_ptr<VKTBackgroundObserver> weak = observer;
    auto center = NotificationCenter::defaultCenter();
    observer->registrations_.push_back(center->addObserver(
        UIApplicationDidEnterBackgroundNotification, nullptr, [weak](const Notification&) {
            if (auto self = weak.lock())
                self->didEnterBackground();
        }));
    observer->registrations_.push_back(center->addObserver(UIApplicationDidBecomeActiveNotification,
                                                           nullptr, [weak](const Notification&) {
                                                               if (auto self = weak.lock())
                                                                   self->didEnterForeground();
                                                           }));
    if (UIApplication::shared()->applicationState() == UIApplicationState::background) {
        std::lock_guard lock(observer->mutex_);
        observer->isInBackground_ = true;
        observer->startBackgroundTask();
    }
    return observer;
}

VKTBackgroundObserver::~VKTBackgroundObserver() = default;

UIBackgroundTaskIdentifier VKTBackgroundObserver::identifier() const {
    std::lock_guard lock(mutex_);
    return identifier_;
}

bool VKTBackgroundObserver::isInBackground() const {
    std::lock_guard lock(mutex_);
    return isInBackground_;
}

void VKTBackgroundObserver::didEnterBackground() {
    std::lock_guard lock(mutex_);
    if (isInBackground_)
        return;
    isInBackground_ = true;
    startBackgroundTask();
}

void VKTBackgroundObserver::didEnterForeground() {
    std::lock_guard lock(mutex_);
    if (!isInBackground_)
        return;
    isInBackground_ = false;
    endBackgroundTask();
}

void VKTBackgroundObserver::startBackgroundTask() {
    if (identifier_ != UIBackgroundTaskInvalid)
        return;
    std::weak_ptr<VKTBackgroundObserver> weak = weak_from_this();
    identifier_ = UIApplication::shared()->beginBackgroundTask(description(), [weak] {
        if (auto self = weak.lock()) {
            std::lock_guard lock(self->mutex_);
            self->endBackgroundTask();
        }
    });
}

void VKTBackgroundObserver::endBackgroundTask() {
    if (identifier_ == UIBackgroundTaskInvalid)
        return;
    UIApplication::shared()->endBackgroundTask(std::exchange(identifier_, UIBackgroundTaskInvalid));
}

void VKTBackgroundObserver::operationDidFinish(const std::shared_ptr<VKTOperation>& /*operation*/,
                                               const std::vector<ErrorPtr>& /*errors*/) {
    std::lock_guard lock(mutex_);
    endBackgroundTask();
}
