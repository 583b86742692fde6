#pragma once
// One log message, and the interface of the recorders that receive every message.

#include <memory>
#include <span>
#include <string>

#include "Platform/Foundation/Clock.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnosticLevel.h"

class DispatchQueue;

struct DiagnosticMessage {
    Clock::Date timestamp;  // when it was written, stored as seconds since 1970
    VKTDiagnosticLevel level = VKTDiagnosticLevel::silent;
    std::string tag;       // empty for the untagged log functions
    std::string threadId;  // the writing thread's system id, in decimal
    std::string text;

    // "<short level>:(<tag>) <text>", for example "E:(Sync) Upload failed".
    std::string description() const;
    bool operator==(const DiagnosticMessage&) const = default;
};

// Half-open: the lower bound is included, the upper one is not.
struct DiagnosticDateRange {
    Clock::Date lowerBound;
    Clock::Date upperBound;
};

// Seconds since 1970, and back.
double DiagnosticTimestampSeconds(Clock::Date date);
Clock::Date DiagnosticDateFromSeconds(double seconds);

class DiagnosticRecorder {
  public:
    virtual ~DiagnosticRecorder() = default;
    // The serial queue on which record() is called.
    virtual const std::shared_ptr<DispatchQueue>& queue() const = 0;
    virtual void record(const DiagnosticMessage& message) = 0;
    // Several messages, in order, with the effect of record() for each; a recorder may store
    // them together.
    virtual void recordAll(std::span<const DiagnosticMessage> messages) {
        for (const auto& message : messages)
            record(message);
    }
};
