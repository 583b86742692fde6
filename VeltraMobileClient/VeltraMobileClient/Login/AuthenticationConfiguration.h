#pragma once
// The "authentication" section of configuration.json: how the user signs in (anonymously or with
// which OAuth 2 client), how the application locks afterwards, and after how many seconds it
// locks again. Every login turns it into a fresh SDK configuration.

#include <boost/json/fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/URL.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationConfiguration.h"

// How an unlocked application is locked again.
enum class VKAPINMode { none, app, appWithBiometrics, system };

std::string_view rawValue(VKAPINMode mode);
// Exact, case-sensitive raw values only.
std::optional<VKAPINMode> pinModeFromRawValue(std::string_view rawValue);

// The user-defaults flag that arms the device-owner lock for the signed-in user.
inline constexpr const char* VKASystemLockEnabledKey = "VKASystemLockEnabled";

// Whether a sign-in must be followed by the lock screen: always for the PIN modes, for the system
// mode only while the standard defaults hold VKASystemLockEnabledKey.
bool isLockEnabled(VKAPINMode mode);

// The second client that exchanges the tokens of the first login ("jwtBearer").
struct VKAJWTBearerConfiguration {
    std::optional<std::string> clientId;
    std::optional<std::string> clientSecret;
    std::optional<URL> tokenEndpoint;
    std::optional<URL> tokenRevocationEndpoint;

    bool operator==(const VKAJWTBearerConfiguration&) const = default;

    // Throws ConfigurationDecodingError for a present value of the wrong form.
    static VKAJWTBearerConfiguration decode(const boost::json::value& json);
    boost::json::value encode() const;
};

// The OAuth 2 client ("oauth2", formerly "OIDCConfiguration"). An absent field keeps the SDK's
// default; an empty text is a value.
struct VKAOAuth2Configuration {
    std::optional<URL> authorizationEndpoint;
    std::optional<std::string> clientId;
    std::optional<std::string> clientSecret;
    VKAJWTBearerConfiguration jwtBearer;
    std::optional<URL> redirectUri;
    std::optional<std::string> scope;
    // The server-side authentication service, sent with the normal login mode.
    std::optional<std::string> service;
    std::optional<URL> tokenEndpoint;
    std::optional<URL> tokenRevocationEndpoint;
    std::optional<URL> userInfoEndpoint;

    bool operator==(const VKAOAuth2Configuration&) const = default;

    static VKAOAuth2Configuration decode(const boost::json::value& json);
    boost::json::value encode() const;
};

struct VKAAuthenticationConfiguration {
    bool anonymousAccess = false;
    // Seconds; 0 or less switches the time-out off.
    double inactivityTimeout = 0;
    double loginTimeout = 0;
    VKAOAuth2Configuration oauth2;
    std::int64_t pinLength = 0;
    VKAPINMode pinMode = VKAPINMode::none;

    bool operator==(const VKAAuthenticationConfiguration&) const = default;

    static VKAAuthenticationConfiguration decode(const boost::json::value& json);
    // All six keys, whatever their values.
    boost::json::value encode() const;

    // A new SDK configuration: the SDK's defaults (below its service URL) with every field this
    // record holds put over them. The record is left as it is.
    VKTAuthenticationConfigurationPtr makeSDKConfiguration() const;
    // The same over a given default configuration.
    void applyTo(VKTAuthenticationConfiguration& configuration) const;
};
