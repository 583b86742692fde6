#include "VeltraMobileClient/VeltraMobileClient/Login/AuthenticationConfiguration.h"

#include <boost/json.hpp>

#include <array>
#include <utility>

#include "Platform/Foundation/UserDefaults.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/LenientDecoding.h"

namespace {

constexpr std::array<std::pair<VKAPINMode, std::string_view>, 4> pinModeNames{{
    {VKAPINMode::none, "none"},
    {VKAPINMode::app, "app"},
    {VKAPINMode::appWithBiometrics, "appWithBiometrics"},
    {VKAPINMode::system, "system"},
}};

const boost::json::object& objectOf(const boost::json::value& json, std::string_view what) {
    if (!json.is_object())
        throw ConfigurationDecodingError(std::string(what), "Expected to decode an object.");
    return json.get_object();
}

template <class T, class Decode>
void readIfPresent(const boost::json::object& object, std::string_view key, std::optional<T>& out,
                   Decode decode) {
    if (const auto* value = memberValue(object, key))
        out = decode(*value, key);
}

template <class T>
void writeIfPresent(boost::json::object& object, std::string_view key,
                    const std::optional<T>& value) {
    if (!value)
        return;
    if constexpr (std::is_same_v<T, URL>)
        object[key] = value->absoluteString();
    else
        object[key] = *value;
}

}  // namespace

std::string_view rawValue(VKAPINMode mode) {
    for (const auto& [each, name] : pinModeNames)
        if (each == mode)
            return name;
    return "none";
}

std::optional<VKAPINMode> pinModeFromRawValue(std::string_view rawValue) {
    for (const auto& [each, name] : pinModeNames)
        if (name == rawValue)
            return each;
    return std::nullopt;
}

bool isLockEnabled(VKAPINMode mode) {
    switch (mode) {
        case VKAPINMode::app:
        case VKAPINMode::appWithBiometrics:
            return true;
        case VKAPINMode::system:
            return UserDefaults::standard()->boolForKey(VKASystemLockEnabledKey);
        case VKAPINMode::none:
            return false;
    }
    return false;
}

VKAJWTBearerConfiguration VKAJWTBearerConfiguration::decode(const boost::json::value& json) {
    const auto& object = objectOf(json, "jwtBearer");
    VKAJWTBearerConfiguration result;
    readIfPresent(object, "clientId", result.clientId, decodeLenientString);
    readIfPresent(object, "clientSecret", result.clientSecret, decodeLenientString);
    readIfPresent(object, "tokenEndpoint", result.tokenEndpoint, decodeLenientURL);
    readIfPresent(object, "tokenRevocationEndpoint", result.tokenRevocationEndpoint,
                  decodeLenientURL);
    return result;
}

boost::json::value VKAJWTBearerConfiguration::encode() const {
    boost::json::object object;
    writeIfPresent(object, "clientId", clientId);
    writeIfPresent(object, "clientSecret", clientSecret);
    writeIfPresent(object, "tokenEndpoint", tokenEndpoint);
    writeIfPresent(object, "tokenRevocationEndpoint", tokenRevocationEndpoint);
    return object;
}

VKAOAuth2Configuration VKAOAuth2Configuration::decode(const boost::json::value& json) {
    const auto& object = objectOf(json, "oauth2");
    VKAOAuth2Configuration result;
    readIfPresent(object, "authorizationEndpoint", result.authorizationEndpoint, decodeLenientURL);
    readIfPresent(object, "clientId", result.clientId, decodeLenientString);
    readIfPresent(object, "clientSecret", result.clientSecret, decodeLenientString);
    if (const auto* jwt = memberValue(object, "jwtBearer"); jwt && !jwt->is_null())
        result.jwtBearer = VKAJWTBearerConfiguration::decode(*jwt);
    readIfPresent(object, "redirectUri", result.redirectUri, decodeLenientURL);
    readIfPresent(object, "scope", result.scope, decodeLenientString);
    readIfPresent(object, "service", result.service, decodeLenientString);
    readIfPresent(object, "tokenEndpoint", result.tokenEndpoint, decodeLenientURL);
    readIfPresent(object, "tokenRevocationEndpoint", result.tokenRevocationEndpoint,
                  decodeLenientURL);
    readIfPresent(object, "userInfoEndpoint", result.userInfoEndpoint, decodeLenientURL);
    return result;
}

boost::json::value VKAOAuth2Configuration::encode() const {
    boost::json::object object;
    writeIfPresent(object, "authorizationEndpoint", authorizationEndpoint);
    writeIfPresent(object, "clientId", clientId);
    writeIfPresent(object, "clientSecret", clientSecret);
    object["jwtBearer"] = jwtBearer.encode();
    writeIfPresent(object, "redirectUri", redirectUri);
    writeIfPresent(object, "scope", scope);
    writeIfPresent(object, "service", service);
    writeIfPresent(object, "tokenEndpoint", tokenEndpoint);
    writeIfPresent(object, "tokenRevocationEndpoint", tokenRevocationEndpoint);
    writeIfPresent(object, "userInfoEndpoint", userInfoEndpoint);
    return object;
}

VKAAuthenticationConfiguration VKAAuthenticationConfiguration::decode(
    const boost::json::value& json) {
    const auto& object = objectOf(json, "authentication");
    VKAAuthenticationConfiguration result;
    if (const auto* value = memberValue(object, "anonymousAccess"))
        result.anonymousAccess = decodeLenientBool(*value, "anonymousAccess");
    if (const auto* value = memberValue(object, "inactivityTimeout"))
        result.inactivityTimeout = decodeLenientDouble(*value, "inactivityTimeout");
    if (const auto* value = memberValue(object, "loginTimeout"))
        result.loginTimeout = decodeLenientDouble(*value, "loginTimeout");
    // "oauth2" wins; a present but invalid "oauth2" fails without looking further.
    if (const auto* value = memberValue(object, "oauth2"); value && !value->is_null())
        result.oauth2 = VKAOAuth2Configuration::decode(*value);
    else if (const auto* legacy = memberValue(object, "OIDCConfiguration");
             legacy && !legacy->is_null())
        result.oauth2 = VKAOAuth2Configuration::decode(*legacy);
    if (const auto* value = memberValue(object, "pinLength"))
        result.pinLength = decodeLenientInt64(*value, "pinLength");
    if (const auto* value = memberValue(object, "pinMode"); value && !value->is_null()) {
        std::optional<VKAPINMode> mode;
        if (value->is_string())
            mode = pinModeFromRawValue(value->get_string());
        if (!mode)
            throw ConfigurationDecodingError("pinMode",
                                             "Cannot initialize VKAPINMode from "
                                             "invalid String value " +
                                                 boost::json::serialize(*value));
        result.pinMode = *mode;
    }
    return result;
}

boost::json::value VKAAuthenticationConfiguration::encode() const {
    boost::json::object object;
    object["anonymousAccess"] = anonymousAccess;
    object["inactivityTimeout"] = inactivityTimeout;
    object["loginTimeout"] = loginTimeout;
    object["oauth2"] = oauth2.encode();
    object["pinLength"] = pinLength;
    object["pinMode"] = rawValue(pinMode);
    return object;
}

VKTAuthenticationConfigurationPtr VKAAuthenticationConfiguration::makeSDKConfiguration() const {
    auto configuration = VKTAuthenticationConfiguration::make();
    applyTo(*configuration);
    return configuration;
}

void VKAAuthenticationConfiguration::applyTo(VKTAuthenticationConfiguration& c) const {
    const auto& o = oauth2;
    if (o.authorizationEndpoint)
        c.setAuthorizationEndpointURL(*o.authorizationEndpoint);
    if (o.clientId)
        c.setClientID(*o.clientId);
    if (o.clientSecret)
        c.setClientSecret(*o.clientSecret);
    if (o.redirectUri)
        c.setRedirectEndpointURL(*o.redirectUri);
    if (o.scope)
        c.setScope(*o.scope);
    if (o.tokenEndpoint)
        c.setTokenEndpointURL(*o.tokenEndpoint);
    if (o.tokenRevocationEndpoint)
        c.setTokenRevocationEndpointURL(*o.tokenRevocationEndpoint);
    if (o.userInfoEndpoint)
        c.setUserInfoEndpointURL(*o.userInfoEndpoint);
    const auto& j = o.jwtBearer;
    if (j.clientId)
        c.setExchangeTokenClientID(*j.clientId);
    if (j.clientSecret)
        c.setExchangeTokenClientSecret(*j.clientSecret);
    if (j.tokenEndpoint)
        c.setExchangeTokenEndpointURL(*j.tokenEndpoint);
    if (j.tokenRevocationEndpoint)
        c.setExchangeTokenRevocationEndpointURL(*j.tokenRevocationEndpoint);
}
