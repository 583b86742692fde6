/*
 * Finishes an operation from a timer on a global queue, or straight away when no time remains or
 * it is cancelled.
 */
#include "VeltraMobileSDK/Sources/Core/VKTDelayOperation.h"

#include "Platform/Foundation/Dispatch.h"

VKTDelayOperation::VKTDelayOperation(double interval) : delay_(interval) {
    setName("Delay");
}

VKTDelayOperation::VKTDelayOperation(Clock::Date until) : delay_(until) {
    setName("Delay");
}

void VKTDelayOperation::execute() {
    double seconds;
    if (const double* interval = std::get_if<double>(&delay_)) {
        seconds = *interval;
    } else {
        // Measured at execution, so time spent waiting before it counts: due in 10 seconds,
        // executed after 4, leaves 6.
        seconds =
            std::chrono::duration<double>(std::get<Clock::Date>(delay_) - Clock::current()->date())
                .count();
    }
    // Negated so that NaN, which fails every comparison, finishes here too.
    if (!(seconds > 0)) {
        finish();
        return;
    }
    // Decades at most: the deadline must not overflow.
    const double nanoseconds = std::min(seconds * 1e9, 1e18);
    auto operation = self();
    DispatchQueue::global()->asyncAfter(
        Clock::Duration(static_cast<Clock::Duration::rep>(nanoseconds)), [operation] {
            // After a cancel the operation has already been finished by cancel().
            if (!operation->isCancelled())
                operation->finish();
        });
}

void VKTDelayOperation::cancel() {
    VKTOperation::cancel();
    finish();
}
