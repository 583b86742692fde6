#pragma once
// The platform's Cocoa errors (domain "NSCocoaErrorDomain"): file and coding failures, and a
// user's cancel.

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Foundation/Error.h"

class CocoaError : public Error {
  public:
    static constexpr const char* errorDomain = "NSCocoaErrorDomain";

    // The codes that the SDK raises.
    static constexpr std::int64_t fileNoSuchFile = 4;
    static constexpr std::int64_t fileReadUnknown = 256;
    static constexpr std::int64_t fileReadNoSuchFile = 260;
    static constexpr std::int64_t fileWriteUnknown = 512;
    static constexpr std::int64_t propertyListReadCorrupt = 3840;
    static constexpr std::int64_t coderReadCorrupt = 4864;
    static constexpr std::int64_t coderValueNotFound = 4865;
    static constexpr std::int64_t coderInvalidValue = 4866;
    static constexpr std::int64_t userCancelled = 3072;

    // The description, when given, is the localized description; otherwise the user info is empty.
    explicit CocoaError(std::int64_t code, std::optional<std::string> description = std::nullopt);

    // Without a description of its own, a user's cancel or a coding failure reads as the platform
    // words it.
    std::string localizedDescription() const override;
};
