/*
 * Builds errors in the Cocoa domain and chooses their text, where a description given at
 * construction wins over the fixed wording.
 */
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"

CocoaError::CocoaError(std::int64_t code, std::optional<std::string> description)
    : Error(errorDomain, code,
            description ? UserInfo{{NSLocalizedDescriptionKey, std::move(*description)}}
                        : UserInfo{}) {}

std::string CocoaError::localizedDescription() const {
    // An empty description counts as none: code 3072 with "" still reads "The operation was
    // cancelled."
    if (!stringForKey(NSLocalizedDescriptionKey).empty())
        return Error::localizedDescription();
    switch (code()) {
        case userCancelled:
            return "The operation was cancelled.";
        case coderValueNotFound:
            return "The data couldn\u2019t be read because it is missing.";
        case coderInvalidValue:
            return "The data couldn\u2019t be read because it isn\u2019t in the correct format.";
        // The file codes and coderReadCorrupt (4864) land here too.
        default:
            return Error::localizedDescription();
    }
}
