#include "VeltraOffline/Sources/ClientStore/VKDBackgroundTimeRemainingObserver.h"

#include <chrono>
#include <limits>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"

namespace {

constexpr const char* timeObserverLogTag = "VKDBackgroundTimeRemainingObserver";

Clock::Duration seconds(double value) {
    return std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(value));
}

}  // namespace

std::shared_ptr<VKDBackgroundTimeRemainingObserver> VKDBackgroundTimeRemainingObserver::make(
    double minTimeRemaining) {
    auto observer = std::make_shared<VKDBackgroundTimeRemainingObserver>(Token{}, minTimeRemaining);
    std::weak_ptr<VKDBackgroundTimeRemainingObserver> weak = observer;
    auto center = NotificationCenter::defaultCenter();
    observer->foregroundObservation_ = center->addObserver(
        UIApplicationWillEnterForegroundNotification, nullptr, [weak](const Notification&) {
            if (auto self = weak.lock())
                self->stopObserving();
        });
    observer->backgroundObservation_ = center->addObserver(
        UIApplicationDidEnterBackgroundNotification, nullptr, [weak](const Notification&) {
            if (auto self = weak.lock())
                self->didEnterBackground();
        });
    return observer;
}

VKDBackgroundTimeRemainingObserver::VKDBackgroundTimeRemainingObserver(Token,
                                                                       double minTimeRemaining)
    : minTimeRemaining_(minTimeRemaining), handlerQueue_(DispatchQueue::make(handlerQueueLabel)) {}

VKDBackgroundTimeRemainingObserver::~VKDBackgroundTimeRemainingObserver() {
    if (timer_)
        timer_->cancel();
    if (observeTimer_)
        observeTimer_->cancel();
    backgroundTask_.end();
}

void VKDBackgroundTimeRemainingObserver::setMinTimeRemainingHandler(std::function<void()> handler) {
    VKTPreconditionIsMainThread();
    minTimeRemainingHandler_ = std::move(handler);
}

void VKDBackgroundTimeRemainingObserver::setDelegate(
    std::weak_ptr<VKDBackgroundTimeRemainingObserverDelegate> delegate) {
    VKTPreconditionIsMainThread();
    delegate_ = std::move(delegate);
}

void VKDBackgroundTimeRemainingObserver::didEnterBackground() {
    VKTPreconditionIsMainThread();
    if (observeTimer_)
        observeTimer_->cancel();
    std::weak_ptr<VKDBackgroundTimeRemainingObserver> weak = weak_from_this();
    observeTimer_ = DispatchQueue::main()->asyncAfter(seconds(0.1), [weak] {
        if (auto self = weak.lock())
            self->startObserving();
    });
}

void VKDBackgroundTimeRemainingObserver::startObserving() {
    std::weak_ptr<VKDBackgroundTimeRemainingObserver> weak = weak_from_this();
    DispatchQueue::main()->async([weak] {
        if (auto self = weak.lock())
            self->observe();
    });
}

void VKDBackgroundTimeRemainingObserver::observe() {
    VKTPreconditionIsMainThread();
    backgroundTask_.begin();
    auto stop = [this](const char* reason) {
        VKTLogDebug(timeObserverLogTag, reason);
        backgroundTask_.end();
    };
    if (timer_ && !timer_->isCancelled())
        return stop("Already observing.");
    if (auto delegate = delegate_.lock(); delegate && !delegate->shouldObserve())
        return stop("No need to observe. shouldObserve() returned false.");
    if (!minTimeRemainingHandler_)
        return stop("No need to observe. No one is listening.");
    const double remaining = UIApplication::shared()->backgroundTimeRemaining();
    if (!(remaining < std::numeric_limits<double>::max()))
        return stop("No need to observe. backgroundTimeRemaining is out of range.");
    if (remaining < minTimeRemaining_)
        return stop("No need to observe. backgroundTimeRemaining is less than minTimeRemaining.");
    const double interval = remaining - minTimeRemaining_;
    VKTLogDebug(timeObserverLogTag,
                [&] { return "Scheduling timer with timeInterval: " + std::to_string(interval); });
    std::weak_ptr<VKDBackgroundTimeRemainingObserver> weak = weak_from_this();
    timer_ = DispatchQueue::main()->asyncAfter(seconds(interval), [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        VKTPreconditionIsMainThread();
        self->timer_ = nullptr;
        self->handlerQueue_->async([weak, handler = self->minTimeRemainingHandler_] {
            if (handler)
                handler();
            if (auto observer = weak.lock())
                observer->backgroundTask_.end();
        });
    });
}

void VKDBackgroundTimeRemainingObserver::stopObserving() {
    VKTPreconditionIsMainThread();
    if (timer_)
        std::exchange(timer_, nullptr)->cancel();
    if (observeTimer_)
        std::exchange(observeTimer_, nullptr)->cancel();
    backgroundTask_.end();
}

bool VKDBackgroundTimeRemainingObserver::isObserving() const {
    VKTPreconditionIsMainThread();
    return timer_ && !timer_->isCancelled();
}

bool VKDBackgroundTimeRemainingObserver::isBelowMinTimeRemaining() const {
    if (Thread::isMainThread())
        return UIApplication::shared()->backgroundTimeRemaining() < minTimeRemaining_;
    double remaining = 0;
    DispatchQueue::main()->sync(
        [&] { remaining = UIApplication::shared()->backgroundTimeRemaining(); });
    return remaining < minTimeRemaining_;
}
