#include "VeltraMobileSDK/Sources/Core/VKTTimer.h"

#include "Platform/Foundation/Dispatch.h"

std::shared_ptr<VKTTimer> VKTTimer::make(Clock::Duration interval, Clock::Duration tolerance,
                                         bool repeats, std::shared_ptr<DispatchQueue> queue,
                                         Handler handler) {
    return std::make_shared<VKTTimer>(interval, tolerance, repeats, std::move(queue),
                                      std::move(handler));
}

VKTTimer::VKTTimer(Clock::Duration interval, Clock::Duration tolerance, bool repeats,
                   std::shared_ptr<DispatchQueue> queue, Handler handler)
    : interval_(interval),
      tolerance_(tolerance),
      repeats_(repeats),
      handler_(std::move(handler)),
      timer_(DispatchSourceTimer::make(std::move(queue))) {}

VKTTimer::~VKTTimer() = default;

void VKTTimer::start() {
    if (started_.exchange(true) || timer_->isCancelled())
        return;
    // The event handler holds the timer: a started timer lives until it is cancelled.
    timer_->setEventHandler([self = shared_from_this()] { self->fire(); });
    // The stand-in's timers have no leeway; the tolerance is kept for callers that read it.
    timer_->schedule(Clock::deadlineAfter(interval_),
                     repeats() ? std::optional<Clock::Duration>(interval_) : std::nullopt);
    timer_->resume();
}

void VKTTimer::fire() {
    if (!repeats())
        invalidate();
    if (handler_)
        handler_(*this);
}

void VKTTimer::invalidate() {
    timer_->cancel();
    // Lets go of the timer that the event handler held.
    timer_->setEventHandler(nullptr);
}

bool VKTTimer::isValid() const {
    return !timer_->isCancelled();
}
