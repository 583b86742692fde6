#include "Platform/Foundation/BootClock.h"

#include <time.h>

#include <atomic>

namespace BootClock {

namespace {

std::atomic<Clock::Duration::rep> sleptTotal{0};

}  // namespace

std::optional<Clock::Duration> sinceBoot() {
    // CLOCK_BOOTTIME, unlike CLOCK_MONOTONIC, counts the time the system is suspended.
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return std::nullopt;
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec) +
           Clock::Duration{sleptTotal.load()};
}

void addSleep(Clock::Duration slept) {
    sleptTotal += slept.count();
}

}  // namespace BootClock
