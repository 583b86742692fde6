#pragma once
// The OpenID Connect ID token of a token answer: a compact JWS whose claims say who signed the
// user in, for which client and until when. A login believes it only once its claims match the
// client's configuration (issuer, audience, authorised party, expiry, issue time) and its
// signature verifies with one of the provider's keys (RS256/384/512, PS256/384/512, ES256/384/512,
// EdDSA with Ed25519 or Ed448). Every refusal is a VKTAuthenticationError (authorizationFailed)
// whose message says what did not match, never the token itself.

#include <boost/json/fwd.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Result.h"

class VKTAuthenticationConfiguration;

class VKTIDToken {
  public:
    using Date = std::chrono::system_clock::time_point;
    // How far the device's clock may be off the provider's.
    static constexpr std::chrono::seconds allowedClockSkew{120};

    // The three parts of `token`, its header and claims decoded; an error for anything else.
    static Result<VKTIDToken> decode(const std::string& token);

    const std::string& algorithm() const { return algorithm_; }
    const std::optional<std::string>& keyID() const { return keyID_; }
    const std::string& subject() const { return subject_; }
    const std::string& issuer() const { return issuer_; }
    const std::vector<std::string>& audiences() const { return audiences_; }
    const std::optional<std::string>& authorizedParty() const { return authorizedParty_; }
    // The value of the sign-in's authorization request that the provider sent back.
    const std::optional<std::string>& nonce() const { return nonce_; }

    // The claims against the client: "iss" the configured issuer (else of the authorization
    // endpoint's origin), the client among "aud", "azp" the client when present or when there
    // are several audiences, "exp" not passed and "iat" not in the future at `now`.
    ErrorPtr validateClaims(const VKTAuthenticationConfiguration& configuration, Date now) const;
    // The signature against a JSON Web Key Set ({"keys": [...]}): the key named by "kid", else
    // the only key of the token's type; "none" and unknown algorithms are refused, the latter by
    // name.
    ErrorPtr verifySignature(const boost::json::value& keySet) const;

  private:
    VKTIDToken() = default;

    std::string signingInput_;
    std::vector<unsigned char> signature_;
    std::string algorithm_;
    std::optional<std::string> keyID_;
    std::string subject_;
    std::string issuer_;
    std::vector<std::string> audiences_;
    std::optional<std::string> authorizedParty_;
    std::optional<std::string> nonce_;
    std::optional<Date> expiresAt_;
    std::optional<Date> issuedAt_;
};
