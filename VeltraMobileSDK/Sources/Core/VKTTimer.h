#pragma once
// A one-shot or repeating timer that calls its handler on a queue chosen by the caller. Once
// started it keeps itself alive until it is invalidated (or, one-shot, has fired), so the owner
// may drop its reference to a running repeating timer.

#include <atomic>
#include <functional>
#include <memory>

#include "Platform/Foundation/Clock.h"

class DispatchQueue;
class DispatchSourceTimer;

class VKTTimer : public std::enable_shared_from_this<VKTTimer> {
  public:
    using Handler = std::function<void(VKTTimer& timer)>;

    // Created stopped.
    static std::shared_ptr<VKTTimer> make(Clock::Duration interval, Clock::Duration tolerance,
                                          bool repeats, std::shared_ptr<DispatchQueue> queue,
                                          Handler handler);
    VKTTimer(Clock::Duration interval, Clock::Duration tolerance, bool repeats,
             std::shared_ptr<DispatchQueue> queue, Handler handler);
    ~VKTTimer();

    // Read by start(): changing them afterwards changes nothing, except that `repeats` is read
    // again at each firing (false makes the next firing the last).
    Clock::Duration interval() const { return interval_; }
    void setInterval(Clock::Duration interval) { interval_ = interval; }
    Clock::Duration tolerance() const { return tolerance_; }
    void setTolerance(Clock::Duration tolerance) { tolerance_ = tolerance; }
    bool repeats() const { return repeats_.load(); }
    void setRepeats(bool repeats) { repeats_.store(repeats); }

    // First firing after `interval`, then every `interval` when repeating. A timer starts at
    // most once; later calls, and a start after invalidate(), do nothing.
    void start();
    // No firing happens after this returns, except one whose handler is already running.
    void invalidate();
    // True until invalidated or, one-shot, fired.
    bool isValid() const;

  private:
    void fire();

    Clock::Duration interval_;
    Clock::Duration tolerance_;
    std::atomic<bool> repeats_;
    Handler handler_;
    std::shared_ptr<DispatchSourceTimer> timer_;
    std::atomic<bool> started_{false};
};
