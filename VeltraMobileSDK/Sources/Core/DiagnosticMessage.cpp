/*
 * Renders a log message as one line of text and converts its timestamp to and from plain seconds.
 */
#include "VeltraMobileSDK/Sources/Core/DiagnosticMessage.h"

#include <algorithm>
#include <cmath>

std::string DiagnosticMessage::description() const {
    std::string text(shortDescription(level));
    text += ":(";
    text += tag;
    text += ") ";
    text += this->text;
    return text;
}

double DiagnosticTimestampSeconds(Clock::Date date) {
    return std::chrono::duration<double>(date.time_since_epoch()).count();
}

Clock::Date DiagnosticDateFromSeconds(double seconds) {
    // std::clamp would let NaN through, so non-finite input becomes the epoch first.
    if (!std::isfinite(seconds))
        return Clock::Date{};
    // Nanoseconds since 1970 reach only about 292 years either way.
    seconds = std::clamp(seconds, -9.0e9, 9.0e9);
    // Rounds to the nearest tick, since truncation could lose one.
    auto duration = std::chrono::duration<double>(seconds);
    return Clock::Date(std::chrono::round<Clock::Date::duration>(duration));
}
