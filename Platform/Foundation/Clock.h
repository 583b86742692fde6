#pragma once
// The one clock of the process. Every delay, timer and time-out reads Clock::current(), so tests
// can install a VirtualClock and advance it instead of sleeping.

#include <atomic>
#include <chrono>
#include <memory>

class Clock {
  public:
    using Duration = std::chrono::nanoseconds;
    // Monotonic time, on the steady clock's epoch.
    using TimePoint = std::chrono::time_point<std::chrono::steady_clock, Duration>;
    using Date = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    // Wall-clock time, for dates shown or stored.
    virtual Date date() const = 0;
    virtual bool isVirtual() const = 0;

    static std::shared_ptr<Clock> current();
    // current()->now() and current()->date() without sharing the clock, which a request would
    // otherwise do several times.
    static TimePoint currentNow();
    static Date currentDate();
    // Installs a clock for the whole process; nullptr restores the system clock. Timers already
    // scheduled keep their deadlines and are judged by the new clock.
    static void setCurrent(std::shared_ptr<Clock> clock);

    static TimePoint deadlineAfter(Duration delay) { return currentNow() + delay; }
};

class SystemClock final : public Clock {
  public:
    TimePoint now() const override;
    Date date() const override;
    bool isVirtual() const override { return false; }
};

// Time stands still until a test advances it. Advancing fires every timer that falls due, in
// deadline order, with now() equal to each timer's deadline while it fires.
class VirtualClock final : public Clock {
  public:
    explicit VirtualClock(Date start = Date{std::chrono::seconds{1'767'225'600}});  // 2026-01-01

    TimePoint now() const override;
    Date date() const override;
    bool isVirtual() const override { return true; }

    void advance(Duration delta);
    void advanceTo(TimePoint target);

  private:
    void setNow(TimePoint t);

    mutable std::atomic<Duration::rep> elapsed_{0};
    Date start_;
};
