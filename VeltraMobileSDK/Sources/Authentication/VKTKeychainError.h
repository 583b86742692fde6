#pragma once
// The error of the keychain layer, made from a failing platform status.

#include <cstdint>

#include "Platform/Foundation/Error.h"
#include "Platform/Security/Keychain.h"

class VKTKeychainError final : public Error {
  public:
    enum class Code : std::int64_t {
        unknown = 0,
        invalidParameter = 1,
        duplicateItem = 2,
        itemNotFound = 3,
        attributeNotFound = 4,
    };
    static constexpr const char* errorDomain = "VeltraMobileSDK.VKTKeychainError";

    explicit VKTKeychainError(Code code);
    // Status 0 is success and makes no error.
    static VKTKeychainError fromStatus(OSStatus status);

    Code errorCode() const { return static_cast<Code>(code()); }
    // Errors compare by case.
    bool operator==(const VKTKeychainError& other) const {
        return errorCode() == other.errorCode();
    }
    bool operator==(Code other) const { return errorCode() == other; }
};
