#pragma once
// The boot-time clock: the time since the system started, counting the time it slept, which
// time-outs that span a sleeping device read. A program that simulates a device's sleep moves it
// on by the time slept.

#include <optional>

#include "Platform/Foundation/Clock.h"

namespace BootClock {

// Nothing, with errno set, when the system cannot tell.
std::optional<Clock::Duration> sinceBoot();
// Any thread.
void addSleep(Clock::Duration slept);

}  // namespace BootClock
