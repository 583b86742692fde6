/*
 * Maps platform statuses to a small set of codes and gives each code a fixed English description,
 * which the constructor stores in the error's user info.
 */
#include "VeltraMobileSDK/Sources/Authentication/VKTKeychainError.h"

namespace {

const char* describe(VKTKeychainError::Code code) {
    switch (code) {
        case VKTKeychainError::Code::unknown:
            return "The keychain operation failed.";
        case VKTKeychainError::Code::invalidParameter:
            return "A keychain parameter was not valid.";
        case VKTKeychainError::Code::duplicateItem:
            return "The keychain item already exists.";
        case VKTKeychainError::Code::itemNotFound:
            return "The keychain item could not be found.";
        case VKTKeychainError::Code::attributeNotFound:
            return "The keychain attribute could not be found.";
    }
    // Reached only by a value outside the enumerators, for example one cast from an integer; it
    // reads like `unknown`.
    return "The keychain operation failed.";
}

}  // namespace

VKTKeychainError::VKTKeychainError(Code code)
    : Error(errorDomain, static_cast<std::int64_t>(code),
            UserInfo{{NSLocalizedDescriptionKey, std::string(describe(code))}}) {}

VKTKeychainError VKTKeychainError::fromStatus(OSStatus status) {
    switch (status) {
        case errSecParam:
            return VKTKeychainError(Code::invalidParameter);
        case errSecDuplicateItem:
            return VKTKeychainError(Code::duplicateItem);
        case errSecItemNotFound:
            return VKTKeychainError(Code::itemNotFound);
        case errSecNoSuchAttr:
            return VKTKeychainError(Code::attributeNotFound);
        // Statuses without a case of their own share one code and their number is not kept, so
        // callers cannot tell them apart afterwards.
        default:
            return VKTKeychainError(Code::unknown);
    }
}
