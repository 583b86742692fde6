#pragma once
// Deadlines on the current clock. Handlers run on the scheduler's own thread, or under a virtual
// clock on the thread that advances it; they must be short and never block.

#include <cstddef>
#include <cstdint>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/UniqueFunction.h"

class TimerScheduler {
  public:
    using Token = std::uint64_t;

    static TimerScheduler& shared();

    Token schedule(Clock::TimePoint deadline, UniqueFunction<void()> handler);
    // True when the timer had not fired yet; it then never fires.
    bool cancel(Token token);

    // Fires every handler whose deadline is at or before `now`, earliest first.
    void fireDue(Clock::TimePoint now);
    // The earliest pending deadline at or before `limit`, if any.
    bool nextDeadline(Clock::TimePoint limit, Clock::TimePoint& deadline) const;
    // How many timers wait to fire; tests use it to know that work has armed its timer.
    std::size_t pendingCount() const;
    // Wakes the scheduler thread after the clock changed.
    void clockChanged();

    TimerScheduler(const TimerScheduler&) = delete;
    TimerScheduler& operator=(const TimerScheduler&) = delete;

  private:
    friend class NoDestructor<TimerScheduler>;
    TimerScheduler();
    ~TimerScheduler();
    struct State;
    State* state_;
};
