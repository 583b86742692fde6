#pragma once
// What the login code does with the "authentication" section of the client configuration: turns
// it into a fresh SDK configuration at every login, decides whether a sign-in is followed by the
// lock screen, and names the PIN modes. The section itself and its decoding are the
// configuration record's.

#include <optional>
#include <string_view>

#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAAuthenticationConfiguration.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationConfiguration.h"

std::string_view rawValue(VKAPINMode mode);
// Exact, case-sensitive raw values only.
std::optional<VKAPINMode> pinModeFromRawValue(std::string_view rawValue);

// The user-defaults flag that arms the device-owner lock for the signed-in user.
inline constexpr const char* VKASystemLockEnabledKey = "VKASystemLockEnabled";

// Whether a sign-in must be followed by the lock screen: always for the PIN modes, for the system
// mode only while the standard defaults hold VKASystemLockEnabledKey.
bool isLockEnabled(VKAPINMode mode);

// A new SDK configuration: the SDK's defaults (below its service URL) with every field the section
// holds put over them. An absent field keeps the SDK's default; an empty text is a value.
VKTAuthenticationConfigurationPtr makeSDKConfiguration(
    const VKAAuthenticationConfiguration& authentication);
// Whether a sign-in made with `stored` was made against another server than the section names:
// their token endpoints' origins differ.
bool isOfAnotherServer(const VKTAuthenticationConfiguration& stored,
                       const VKAAuthenticationConfiguration& authentication);
// The same over a given default configuration.
void applyTo(const VKAAuthenticationConfiguration& authentication,
             VKTAuthenticationConfiguration& configuration);
