/*
 * Supplies the texts for recorder errors and states, and passes state changes on to weakly held
 * listeners. An error's name and base message come from one table, and the constructor joins them
 * with the detail. The listener list has no lock: add() hops onto the sync queue, while
 * recorderDidChangeState() runs where it is called and so must be called on that queue.
 */
#include "VeltraMobileClient/VeltraMobileClient/Location/RecorderError.h"

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Dispatch.h"

namespace VeltraMobileClient {

namespace {

struct ErrorTexts {
    const char* name;
    const char* baseMessage;
};

ErrorTexts textsOf(RecorderError::ErrorType type) {
    using T = RecorderError::ErrorType;
    // No default case, so a compiler can warn when a new kind lacks its texts. The return after
    // the switch serves values outside the enum.
    switch (type) {
        case T::internal:
            return {"Internal", "Internal Error."};
        case T::illegalArgument:
            return {"IllegalArgument", "Incorrect input data."};
        case T::illegalOperation:
            return {"IllegalOperation", "Illegal Operation."};
        case T::locationServicesPermission:
            return {"LocationServicesPermission", "Cannot use location services."};
        case T::disabledPreciseLocations:
            return {"DisabledPreciseLocations", "Disabled precise location updates."};
        case T::clientStoreClosed:
            return {"ClientStoreClosed", "Client Store Closed."};
    }
    return {"Internal", "Internal Error."};
}

}  // namespace

// The separating space belongs to the suffix, so message() can simply append it, and
// messageSuffix() returns it too.
RecorderError::RecorderError(ErrorType type, const std::string& detail)
    : type_(type), messageSuffix_(detail.empty() ? std::string() : " " + detail) {
    // Kept as a member because what() hands out a pointer that has to outlive the call. Example:
    // "IllegalArgument: Incorrect input data. Identifier already used."
    what_ = name() + ": " + message();
}

std::string RecorderError::name() const {
    return textsOf(type_).name;
}

std::string RecorderError::message() const {
    return textsOf(type_).baseMessage + messageSuffix_;
}

const char* rawValue(RecorderState state) {
    switch (state) {
        case RecorderState::stopped:
            return "stopped";
        case RecorderState::recording:
            return "recording";
        case RecorderState::paused:
            return "paused";
        case RecorderState::removed:
            return "removed";
    }
    return "stopped";
}

std::string pageStatus(RecorderState state) {
    return asciiUppercase(rawValue(state));
}

RecorderListeners::RecorderListeners(std::weak_ptr<DispatchQueue> syncQueue)
    : syncQueue_(std::move(syncQueue)) {}

void RecorderListeners::add(std::weak_ptr<RecorderListener> listener) {
    auto queue = syncQueue_.lock();
    if (!queue)
        return;
    // The block keeps this list alive until it has run, but holds the listener weakly, so waiting
    // does not prolong the listener's life. A state change announced before the block runs does
    // not reach the new listener.
    queue->async([self = shared_from_this(), listener = std::move(listener)] {
        const auto wanted = listener.lock();
        if (!wanted)
            return;
        for (const auto& entry : self->listeners_) {
            // Expired entries lock to null and can't equal the listener, which is known to be
            // non-null here.
            if (entry.lock() == wanted)
                return;
        }
        self->listeners_.push_back(listener);
    });
}

void RecorderListeners::recorderDidChangeState(Recorder& recorder, RecorderState state,
                                               const std::optional<RecorderError>& reason) {
    // Going backwards, an erase shifts only entries already visited. With three entries the body
    // sees 2, 1, 0, and the test before the decrement ends the loop without using a wrapped index.
    for (auto index = listeners_.size(); index-- > 0;) {
        if (auto listener = listeners_[index].lock()) {
            listener->recorderDidChangeState(recorder, state, reason);
        } else {
            listeners_.erase(listeners_.begin() + static_cast<std::ptrdiff_t>(index));
        }
    }
}

}  // namespace VeltraMobileClient
