#include "VeltraMobileSDK/Sources/Core/VKTFoundationAdditions.h"

#include <cmath>
#include <limits>

Clock::Duration VKTDispatchTimeInterval(double seconds) {
    if (std::isnan(seconds))
        return Clock::Duration::zero();
    using Micro = std::chrono::microseconds;
    constexpr double limit =
        static_cast<double>(std::chrono::duration_cast<Micro>(Clock::Duration::max()).count());
    double micro = std::trunc(seconds * 1'000'000.0);
    if (micro >= limit)
        return std::chrono::duration_cast<Micro>(Clock::Duration::max());
    if (micro <= -limit)
        return std::chrono::duration_cast<Micro>(Clock::Duration::min());
    return Micro(static_cast<Micro::rep>(micro));
}
