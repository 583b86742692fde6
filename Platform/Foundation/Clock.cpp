#include "Platform/Foundation/Clock.h"

#include <mutex>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/TimerScheduler.h"

namespace {

veltra::Mutex clockMutex;
std::shared_ptr<Clock>& installedClock() {
    // Never destroyed: the timer thread may still read it while the process exits.
    static NoDestructor<std::shared_ptr<Clock>> clock(std::make_shared<SystemClock>());
    return *clock;
}

}  // namespace

std::shared_ptr<Clock> Clock::current() {
    veltra::MutexLock lock(clockMutex);
    return installedClock();
}

void Clock::setCurrent(std::shared_ptr<Clock> clock) {
    {
        veltra::MutexLock lock(clockMutex);
        installedClock() = clock ? std::move(clock) : std::make_shared<SystemClock>();
    }
    TimerScheduler::shared().clockChanged();
}

Clock::TimePoint SystemClock::now() const {
    return std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now());
}

Clock::Date SystemClock::date() const {
    return std::chrono::system_clock::now();
}

VirtualClock::VirtualClock(Date start) : start_(start) {}

Clock::TimePoint VirtualClock::now() const {
    return TimePoint{Duration{elapsed_.load()}};
}

Clock::Date VirtualClock::date() const {
    return start_ + std::chrono::duration_cast<Date::duration>(Duration{elapsed_.load()});
}

void VirtualClock::setNow(TimePoint t) {
    elapsed_.store(t.time_since_epoch().count());
}

void VirtualClock::advance(Duration delta) {
    advanceTo(now() + delta);
}

void VirtualClock::advanceTo(TimePoint target) {
    auto& timers = TimerScheduler::shared();
    TimePoint deadline;
    while (timers.nextDeadline(target, deadline)) {
        if (deadline > now())
            setNow(deadline);
        timers.fireDue(now());
    }
    if (target > now())
        setNow(target);
}
