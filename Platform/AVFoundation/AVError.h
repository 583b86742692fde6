#pragma once
// The errors of the media stand-ins: the platform's domain "AVFoundationErrorDomain" and the codes
// the system meets.

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Foundation/Error.h"

inline constexpr const char* AVFoundationErrorDomain = "AVFoundationErrorDomain";
// The domain of the four-character status codes of the platform's audio services.
inline constexpr const char* NSOSStatusErrorDomain = "NSOSStatusErrorDomain";

enum class AVErrorCode : std::int64_t {
    unknown = -11800,
    noSourceTrack = -11805,
    exportFailed = -11820,
    operationNotSupportedForAsset = -11838,
    operationNotAllowed = -11864,
};

// An error of the domain with the code; the description, when given, under the localized key.
inline ErrorPtr makeAVError(std::int64_t code,
                            std::optional<std::string> description = std::nullopt) {
    UserInfo info;
    if (description)
        info[NSLocalizedDescriptionKey] = std::move(*description);
    return std::make_shared<const Error>(AVFoundationErrorDomain, code, std::move(info));
}
inline ErrorPtr makeAVError(AVErrorCode code,
                            std::optional<std::string> description = std::nullopt) {
    return makeAVError(static_cast<std::int64_t>(code), std::move(description));
}
