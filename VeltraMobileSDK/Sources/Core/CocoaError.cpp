#include "VeltraMobileSDK/Sources/Core/CocoaError.h"

CocoaError::CocoaError(std::int64_t code, std::optional<std::string> description)
    : Error(errorDomain, code,
            description ? UserInfo{{NSLocalizedDescriptionKey, std::move(*description)}}
                        : UserInfo{}) {}

std::string CocoaError::localizedDescription() const {
    if (code() == userCancelled && stringForKey(NSLocalizedDescriptionKey).empty())
        return "The operation was cancelled.";
    return Error::localizedDescription();
}
