/*
 * Gives the process one replaceable source of time and two kinds of clock for it. Reads test an
 * atomic flag and go straight to the system clock while that is installed; otherwise they take the
 * installed clock under clockMutex. Moving a virtual clock forward also drives the shared
 * TimerScheduler from deadline to deadline.
 */
#include "Platform/Foundation/Clock.h"

#include <atomic>
#include <mutex>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/TimerScheduler.h"

namespace {

veltra::Mutex clockMutex;
// Never destroyed: the timer thread may still read them while the process exits.
const std::shared_ptr<Clock>& systemClock() {
    static const NoDestructor<std::shared_ptr<Clock>> clock(std::make_shared<SystemClock>());
    return *clock;
}
// Callers hold clockMutex, because setCurrent replaces the pointer this returns by reference.
std::shared_ptr<Clock>& installedClock() {
    static NoDestructor<std::shared_ptr<Clock>> clock(systemClock());
    return *clock;
}
// Whether the system clock is the one installed: then it is read without the lock, as every
// request reads the clock several times.
std::atomic<bool> systemClockInstalled{true};

}  // namespace

std::shared_ptr<Clock> Clock::current() {
    if (systemClockInstalled.load(std::memory_order_acquire))
        return systemClock();
    veltra::MutexLock lock(clockMutex);
    return installedClock();
}

Clock::TimePoint Clock::currentNow() {
    if (systemClockInstalled.load(std::memory_order_acquire))
        return systemClock()->now();
    return current()->now();
}

Clock::Date Clock::currentDate() {
    if (systemClockInstalled.load(std::memory_order_acquire))
        return systemClock()->date();
    return current()->date();
}

void Clock::setCurrent(std::shared_ptr<Clock> clock) {
    {
        veltra::MutexLock lock(clockMutex);
        // Null brings the system clock back.
        installedClock() = clock ? std::move(clock) : systemClock();
        // Stored under the lock, so that flag and pointer change together when several threads
        // install clocks.
        systemClockInstalled.store(installedClock() == systemClock(), std::memory_order_release);
    }
    // Called after the lock is released, as current() may need that mutex.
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

// Fires no timers; advanceTo does that.
void VirtualClock::setNow(TimePoint t) {
    elapsed_.store(t.time_since_epoch().count());
}

void VirtualClock::advance(Duration delta) {
    advanceTo(now() + delta);
}

// With deadlines at 2 and 5 and a target of 6, the clock reads 2, then 5 as timers fire, and ends
// at 6.
void VirtualClock::advanceTo(TimePoint target) {
    auto& timers = TimerScheduler::shared();
    TimePoint deadline;
    while (timers.nextDeadline(target, deadline)) {
        // An overdue deadline must not turn the clock back.
        if (deadline > now())
            setNow(deadline);
        timers.fireDue(now());
    }
    if (target > now())
        setNow(target);
}
