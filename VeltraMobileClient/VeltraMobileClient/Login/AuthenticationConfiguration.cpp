#include "VeltraMobileClient/VeltraMobileClient/Login/AuthenticationConfiguration.h"

#include "Platform/Foundation/URLOrigin.h"
#include "Platform/Foundation/UserDefaults.h"

std::string_view rawValue(VKAPINMode mode) {
    return configuration_coding::nameOf(mode);
}

std::optional<VKAPINMode> pinModeFromRawValue(std::string_view rawValue) {
    return configuration_coding::enumFromName<VKAPINMode>(rawValue);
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

VKTAuthenticationConfigurationPtr makeSDKConfiguration(
    const VKAAuthenticationConfiguration& authentication) {
    auto configuration = VKTAuthenticationConfiguration::make();
    applyTo(authentication, *configuration);
    return configuration;
}

void applyTo(const VKAAuthenticationConfiguration& authentication,
             VKTAuthenticationConfiguration& c) {
    const auto& o = authentication.oauth2;
    if (o.authorizationEndpoint)
        c.setAuthorizationEndpointURL(*o.authorizationEndpoint);
    if (o.clientId)
        c.setClientID(*o.clientId);
    if (o.clientSecret)
        c.setClientSecret(*o.clientSecret);
    if (o.issuer)
        c.setIssuer(*o.issuer);
    if (o.jwksUri)
        c.setJWKSURL(*o.jwksUri);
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

bool isOfAnotherServer(const VKTAuthenticationConfiguration& stored,
                       const VKAAuthenticationConfiguration& authentication) {
    return URLOrigin::of(stored.tokenEndpointURL()) !=
           URLOrigin::of(makeSDKConfiguration(authentication)->tokenEndpointURL());
}
