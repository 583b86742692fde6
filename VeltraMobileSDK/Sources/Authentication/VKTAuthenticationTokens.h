#pragma once
// The values the login flows produce and the session keeps: one token endpoint answer
// (TokenResponse), the pair of the login's answer and the optional exchanged one
// (VKTAuthenticationTokens), the signed-in user's claims (VKTAuthenticationClaims) and the
// anonymous operator's credentials (AnonymousUser). Tokens and claims never change after they
// are made, so any thread may read a snapshot the session handed out.

#include <boost/json/fwd.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VeltraMobileSDK/Sources/Core/VKTAnyCodingValue.h"

struct TokenResponse {
    std::optional<std::string> idToken;
    std::string accessToken;
    std::optional<std::string> refreshToken;

    bool operator==(const TokenResponse&) const = default;

    // "access_token" is required; null or missing "id_token" / "refresh_token" are absent.
    static TokenResponse decode(const boost::json::value& json);
    boost::json::value encode() const;
};

class VKTAuthenticationTokens {
  public:
    explicit VKTAuthenticationTokens(TokenResponse original,
                                     std::optional<TokenResponse> exchanged = std::nullopt)
        : original_(std::move(original)), exchanged_(std::move(exchanged)) {}

    const TokenResponse& original() const { return original_; }
    const std::optional<TokenResponse>& exchanged() const { return exchanged_; }
    // The exchanged access token wins; the refresh token is always the original's.
    const std::string& accessToken() const {
        return exchanged_ ? exchanged_->accessToken : original_.accessToken;
    }
    const std::optional<std::string>& refreshToken() const { return original_.refreshToken; }
    // Every token of both answers: what log text leaving the device must not hold.
    std::vector<std::string> secrets() const;

    static std::shared_ptr<const VKTAuthenticationTokens> decode(const boost::json::value& json);
    boost::json::value encode() const;

  private:
    TokenResponse original_;
    std::optional<TokenResponse> exchanged_;
};

using VKTAuthenticationTokensPtr = std::shared_ptr<const VKTAuthenticationTokens>;

class VKTAuthenticationClaims {
  public:
    // A claim name; any text makes one.
    struct Key {
        std::string rawValue;

        auto operator<=>(const Key&) const = default;

        static const Key sub, name, familyName, givenName, middleName, nickname, preferredUsername,
            profile, picture, website, gender, birthdate, zoneinfo, locale, updatedAt, address,
            email, emailVerified, phoneNumber, phoneNumberVerified, organization, division, unit,
            workGroup, reportsTo, skillName, operatorAvailable, operatorUnavailableFrom,
            operatorUnavailableTo;
    };
    using Values = std::map<Key, VKTAnyCodingValue>;

    explicit VKTAuthenticationClaims(Values values) : values_(std::move(values)) {}

    const Values& values() const { return values_; }
    // Nothing when absent; a null claim is an empty value.
    std::optional<VKTAnyCodingValue> operator[](const Key& key) const;
    // The value when it is a T.
    template <class T>
    std::optional<T> value(const Key& key) const {
        const auto found = values_.find(key);
        if (found == values_.end())
            return std::nullopt;
        if (const auto* typed = found->second.template get<T>())
            return *typed;
        return std::nullopt;
    }

    // Any JSON object; throws a CocoaError for anything else.
    static std::shared_ptr<const VKTAuthenticationClaims> decode(const boost::json::value& json);
    boost::json::value encode() const;

  private:
    Values values_;
};

using VKTAuthenticationClaimsPtr = std::shared_ptr<const VKTAuthenticationClaims>;

// The anonymous operator handed out by the server once per device.
struct AnonymousUser {
    std::string username;
    std::string password;

    bool operator==(const AnonymousUser&) const = default;

    static AnonymousUser decode(const boost::json::value& json);
    boost::json::value encode() const;
};
