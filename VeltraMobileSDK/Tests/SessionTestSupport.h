#pragma once
// The SDK's own authentication session for tests that only need a signed-in user: restored from
// the keychain as a restarted process finds it, instead of a double.

#include <memory>
#include <optional>
#include <string>

#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"

// A session restored from a keychain holding tokens with this access token (none: no tokens).
std::shared_ptr<VKTAuthenticationSession> restoredSession(std::optional<std::string> accessToken);
