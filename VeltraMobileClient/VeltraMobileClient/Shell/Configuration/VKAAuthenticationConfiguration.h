/*
 * Holds the section's values with their defaults and describes each struct to the generic codec.
 * Every struct lists its JSON keys and members in fields(); decoding and encoding both walk that
 * table, nested structs included. After the table has been read, didDecode of the outer struct
 * falls back to the older key for the OAuth 2 object. A new member must be added to its table too,
 * or it is compared by operator== but neither read nor written.
 */
#pragma once
// The "authentication" section of the client configuration: anonymous access, the lock time-outs,
// the OAuth 2 client (with its JWT-bearer token exchange client) and the PIN lock.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "Platform/Foundation/URL.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/ConfigurationCoding.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/DecodingError.h"

// Written in JSON as the texts of the table below, matched exactly: "App" is an error, not `app`.
enum class VKAPINMode { none, app, appWithBiometrics, system };

// Must be seen before the codec is used with VKAPINMode, since its presence is what makes the type
// a NamedEnum. A new enumerator needs a row here and a larger array size; without a row nameOf
// writes it as an empty text.
template <>
struct configuration_coding::EnumNames<VKAPINMode> {
    static constexpr std::string_view typeName = "VKAPINMode";
    static constexpr std::array<std::pair<VKAPINMode, std::string_view>, 4> cases{{
        {VKAPINMode::none, "none"},
        {VKAPINMode::app, "app"},
        {VKAPINMode::appWithBiometrics, "appWithBiometrics"},
        {VKAPINMode::system, "system"},
    }};
};

// All members are optional: an absent key leaves the member unset and an unset member is not
// written. A key that is present must convert, so null is an error.
struct VKAJWTBearerConfiguration {
    std::optional<std::string> clientId;
    std::optional<std::string> clientSecret;
    std::optional<URL> tokenEndpoint;
    std::optional<URL> tokenRevocationEndpoint;

    // The presence of fields() makes the struct a CodedRecord. Its order is the order of encoding
    // and decides which of several bad keys is reported first.
    static constexpr auto fields() {
        using configuration_coding::field;
        using Self = VKAJWTBearerConfiguration;
        return std::tuple{field("clientId", &Self::clientId),
                          field("clientSecret", &Self::clientSecret),
                          field("tokenEndpoint", &Self::tokenEndpoint),
                          field("tokenRevocationEndpoint", &Self::tokenRevocationEndpoint)};
    }
    bool operator==(const VKAJWTBearerConfiguration&) const = default;
};

struct VKAOAuth2Configuration {
    std::optional<URL> authorizationEndpoint;
    std::optional<std::string> clientId;
    std::optional<std::string> clientSecret;
    // The "iss" the provider's ID tokens name, and its JSON Web Key Set, which verifies every ID
    // token's signature; without it, the key set that the provider's discovery document names.
    std::optional<std::string> issuer;
    std::optional<URL> jwksUri;
    // Held by value, not as an optional, so it is always encoded, as an empty object when none of
    // its members is set.
    VKAJWTBearerConfiguration jwtBearer;
    std::optional<URL> redirectUri;
    std::optional<std::string> scope;
    std::optional<std::string> service;
    std::optional<URL> tokenEndpoint;
    std::optional<URL> tokenRevocationEndpoint;
    std::optional<URL> userInfoEndpoint;

    static constexpr auto fields() {
        using configuration_coding::field;
        using Self = VKAOAuth2Configuration;
        return std::tuple{field("authorizationEndpoint", &Self::authorizationEndpoint),
                          field("clientId", &Self::clientId),
                          field("clientSecret", &Self::clientSecret),
                          field("issuer", &Self::issuer),
                          field("jwksUri", &Self::jwksUri),
                          field("jwtBearer", &Self::jwtBearer),
                          field("redirectUri", &Self::redirectUri),
                          field("scope", &Self::scope),
                          field("service", &Self::service),
                          field("tokenEndpoint", &Self::tokenEndpoint),
                          field("tokenRevocationEndpoint", &Self::tokenRevocationEndpoint),
                          field("userInfoEndpoint", &Self::userInfoEndpoint)};
    }
    bool operator==(const VKAOAuth2Configuration&) const = default;
};

struct VKAAuthenticationConfiguration {
    // Configurations written before "oauth2" name the same object so.
    static constexpr const char* legacyOAuth2Key = "OIDCConfiguration";

    // None of the scalars here is marked required, so an absent key keeps the initialiser.
    bool anonymousAccess = false;
    // Both 300 and "300" read as 300.0, which is written back as the integer 300.
    double inactivityTimeout = 0;  // seconds
    double loginTimeout = 0;       // seconds
    VKAOAuth2Configuration oauth2;
    // 6, 6.0 and "6" all read as 6; 6.5 is an error.
    std::int64_t pinLength = 0;
    // Null keeps `none`, unlike the scalars above, where null fails. A value that is not a text is
    // a type mismatch.
    VKAPINMode pinMode = VKAPINMode::none;

    static constexpr auto fields() {
        using configuration_coding::field;
        using Self = VKAAuthenticationConfiguration;
        return std::tuple{field("anonymousAccess", &Self::anonymousAccess),
                          field("inactivityTimeout", &Self::inactivityTimeout),
                          field("loginTimeout", &Self::loginTimeout),
                          field("oauth2", &Self::oauth2),
                          field("pinLength", &Self::pinLength),
                          field("pinMode", &Self::pinMode)};
    }
    // The codec finds this by name and signature and calls it after the table. "oauth2" wins whole
    // when both keys are present, with no merging; a null "oauth2" counts as absent. Errors inside
    // the older object carry its own key in their path. Encoding uses only the table, so what was
    // read from the older key is written as "oauth2".
    static void didDecode(VKAAuthenticationConfiguration& section,
                          const configuration_coding::DecodingContainer& container) {
        if (!container.valueIfPresent("oauth2") && container.valueIfPresent(legacyOAuth2Key))
            configuration_coding::decodeFields(container.nested(legacyOAuth2Key), section.oauth2);
    }
    bool operator==(const VKAAuthenticationConfiguration&) const = default;
};
