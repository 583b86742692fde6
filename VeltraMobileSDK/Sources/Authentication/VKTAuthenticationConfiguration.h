#pragma once
// The OAuth 2 / OpenID Connect client settings of one login: endpoints, client identifier and
// secret, scope, and the second client of the token exchange. A new instance holds defaults
// below the SDK's service URL; the session freezes it when a login begins, after which setters
// change nothing, and stores it (as JSON) after a successful login. Compared by identity.

#include <boost/json/fwd.hpp>

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/URL.h"

class VKTAuthenticationSession;

class VKTAuthenticationConfiguration {
  public:
    // Stops the process without VKTVeltra's server URL ("The URL to Veltra Aurivo™ is not
    // configured.") or service URL.
    static std::shared_ptr<VKTAuthenticationConfiguration> make();
    // The defaults below `base`, the redirect URI from the bundle's identifier.
    static std::shared_ptr<VKTAuthenticationConfiguration> make(const URL& base,
                                                                const Bundle& bundle);

    const URL& authorizationEndpointURL() const { return authorizationEndpointURL_; }
    void setAuthorizationEndpointURL(URL value) {
        set(authorizationEndpointURL_, std::move(value));
    }
    const std::string& clientID() const { return clientID_; }
    void setClientID(std::string value) { set(clientID_, std::move(value)); }
    const std::optional<std::string>& clientSecret() const { return clientSecret_; }
    void setClientSecret(std::optional<std::string> value) { set(clientSecret_, std::move(value)); }
    const URL& redirectEndpointURL() const { return redirectEndpointURL_; }
    void setRedirectEndpointURL(URL value) { set(redirectEndpointURL_, std::move(value)); }
    const std::string& scope() const { return scope_; }
    void setScope(std::string value) { set(scope_, std::move(value)); }
    const URL& tokenEndpointURL() const { return tokenEndpointURL_; }
    void setTokenEndpointURL(URL value) { set(tokenEndpointURL_, std::move(value)); }
    const std::optional<URL>& tokenRevocationEndpointURL() const {
        return tokenRevocationEndpointURL_;
    }
    void setTokenRevocationEndpointURL(std::optional<URL> value) {
        set(tokenRevocationEndpointURL_, std::move(value));
    }
    const std::optional<URL>& userInfoEndpointURL() const { return userInfoEndpointURL_; }
    void setUserInfoEndpointURL(std::optional<URL> value) {
        set(userInfoEndpointURL_, std::move(value));
    }
    const std::string& exchangeTokenClientID() const { return exchangeTokenClientID_; }
    void setExchangeTokenClientID(std::string value) {
        set(exchangeTokenClientID_, std::move(value));
    }
    const std::string& exchangeTokenClientSecret() const { return exchangeTokenClientSecret_; }
    void setExchangeTokenClientSecret(std::string value) {
        set(exchangeTokenClientSecret_, std::move(value));
    }
    const URL& exchangeTokenEndpointURL() const { return exchangeTokenEndpointURL_; }
    void setExchangeTokenEndpointURL(URL value) {
        set(exchangeTokenEndpointURL_, std::move(value));
    }
    const std::optional<URL>& exchangeTokenRevocationEndpointURL() const {
        return exchangeTokenRevocationEndpointURL_;
    }
    void setExchangeTokenRevocationEndpointURL(std::optional<URL> value) {
        set(exchangeTokenRevocationEndpointURL_, std::move(value));
    }

    // The issuer the ID tokens must name ("iss"); without one, an issuer of the authorization
    // endpoint's origin is taken.
    const std::optional<std::string>& issuer() const { return issuer_; }
    void setIssuer(std::optional<std::string> value) { set(issuer_, std::move(value)); }
    // Whether `issuer` is this client's provider: the configured issuer exactly, else an issuer
    // of the authorization endpoint's origin (an ID token's "iss", an authorization response's).
    bool isProviderIssuer(const std::string& issuer) const;
    // The provider's JSON Web Key Set: with it, every ID token's signature is verified.
    const std::optional<URL>& jwksURL() const { return jwksURL_; }
    void setJWKSURL(std::optional<URL> value) { set(jwksURL_, std::move(value)); }

    // Both exchange client identifier and secret are non-empty.
    bool shouldExchangeTokens() const {
        return !exchangeTokenClientID_.empty() && !exchangeTokenClientSecret_.empty();
    }
    bool isFrozen() const { return frozen_; }

    // The keyed form: the "_"-prefixed keys, optionals only when present.
    boost::json::value encode() const;
    // Throws a CocoaError (coderReadCorrupt) when a required key is missing or mistyped.
    static std::shared_ptr<VKTAuthenticationConfiguration> decode(const boost::json::value& json);

  private:
    friend class VKTAuthenticationSession;
    VKTAuthenticationConfiguration(URL authorization, URL redirect, URL token, URL exchangeToken)
        : authorizationEndpointURL_(std::move(authorization)),
          redirectEndpointURL_(std::move(redirect)),
          tokenEndpointURL_(std::move(token)),
          exchangeTokenEndpointURL_(std::move(exchangeToken)) {}
    void freeze() { frozen_ = true; }

    template <class T>
    void set(T& field, T value) {
        if (!frozen_)
            field = std::move(value);
    }

    bool frozen_ = false;
    URL authorizationEndpointURL_;
    std::string clientID_;
    std::optional<std::string> clientSecret_;
    URL redirectEndpointURL_;
    std::string scope_ = "openid profile";
    URL tokenEndpointURL_;
    std::optional<URL> tokenRevocationEndpointURL_;
    std::optional<URL> userInfoEndpointURL_;
    std::string exchangeTokenClientID_;
    std::string exchangeTokenClientSecret_;
    URL exchangeTokenEndpointURL_;
    std::optional<URL> exchangeTokenRevocationEndpointURL_;
    std::optional<std::string> issuer_;
    std::optional<URL> jwksURL_;
};

using VKTAuthenticationConfigurationPtr = std::shared_ptr<VKTAuthenticationConfiguration>;

// `base` with `path` appended as components, one "/" between them.
URL appendingPathComponents(const URL& base, std::string_view path);
