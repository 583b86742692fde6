#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationTokens.h"

#include <boost/json.hpp>

#include "VeltraMobileSDK/Sources/Authentication/AuthenticationJSON.h"

using namespace vkt_auth_json;

TokenResponse TokenResponse::decode(const boost::json::value& value) {
    const auto& json = object(value, "token response");
    return {optionalString(json, "id_token"), requiredString(json, "access_token"),
            optionalString(json, "refresh_token")};
}

boost::json::value TokenResponse::encode() const {
    boost::json::object json;
    if (idToken)
        json["id_token"] = *idToken;
    json["access_token"] = accessToken;
    if (refreshToken)
        json["refresh_token"] = *refreshToken;
    return json;
}

VKTAuthenticationTokensPtr VKTAuthenticationTokens::decode(const boost::json::value& value) {
    const auto& json = object(value, "token set");
    const auto* original = json.if_contains("original");
    if (!original)
        corrupt("No value for \"original\".");
    std::optional<TokenResponse> exchanged;
    if (const auto* found = json.if_contains("exchanged"); found && !found->is_null())
        exchanged = TokenResponse::decode(*found);
    return std::make_shared<const VKTAuthenticationTokens>(TokenResponse::decode(*original),
                                                           std::move(exchanged));
}

std::vector<std::string> VKTAuthenticationTokens::secrets() const {
    std::vector<std::string> secrets;
    for (const auto* response : {&original_, exchanged_ ? &*exchanged_ : nullptr}) {
        if (!response)
            continue;
        secrets.push_back(response->accessToken);
        for (const auto& token : {response->idToken, response->refreshToken})
            if (token)
                secrets.push_back(*token);
    }
    return secrets;
}

boost::json::value VKTAuthenticationTokens::encode() const {
    boost::json::object json;
    json["original"] = original_.encode();
    if (exchanged_)
        json["exchanged"] = exchanged_->encode();
    return json;
}

const VKTAuthenticationClaims::Key VKTAuthenticationClaims::Key::sub{"sub"};
const VKTAuthenticationClaims::Key VKTAuthenticationClaims::Key::name{"name"};
const VKTAuthenticationClaims::Key VKTAuthenticationClaims::Key::familyName{"family_name"};
const VKTAuthenticationClaims::Key VKTAuthenticationClaims::Key::givenName{"given_name"};
const VKTAuthenticationClaims::Key VKTAuthenticationClaims::Key::middleName{"middle_name"};
const VKTAuthenticationClaims::Key VKTAuthenticationClaims::Key::nickname{"nickname"};
const VKTAuthenticationClaims::Key VKTAuthenticationClaims::Key::preferredUsername{
    "preferred_username"};
const VKTAuthenticationClaims::Key VKTAuthenticationClaims::Key::profile{"profile"};
const VKTAuthenticationClaims::Key VKTAuthenticationClaims::Key::picture{"picture"};
const VKTAuthenticationClaims::Key VKTAuthenticationClaims::Key::website{"website"};
const VKTAuthenticationClaims::Key VKTAuthenticationClaims::Key::gender{"gender"};
const VKTAuthenticationClaims::Key VKTAuthenticationClaims::Key::birthdate{"birthdate"};
const VKTAuthenticationClaims::Key VKTAuthenticationClaims::Key::zoneinfo{"zoneinfo"};
const VKTAuthenticationClaims::Key VKTAuthenticationClaims::Key::locale{"locale"};
const VKTAuthenticationClaims::Key VKTAuthenticationClaims::Key::updatedAt{"updated_at"};
const VKTAuthenticationClaims::Key VKTAuthenticationClaims::Key::address{"address"};
const VKTAuthenticationClaims::Key VKTAuthenticationClaims::Key::email{"email"};
const VKTAuthenticationClaims::Key VKTAuthenticationClaims::Key::emailVerified{"email_verified"};
const VKTAuthenticationClaims::Key VKTAuthenticationClaims::Key::phoneNumber{"phone_number"};
const VKTAuthenticationClaims::Key VKTAuthenticationClaims::Key::phoneNumberVerified{
    "phone_number_verified"};
const VKTAuthenticationClaims::Key VKTAuthenticationClaims::Key::organization{"organization"};
const VKTAuthenticationClaims::Key VKTAuthenticationClaims::Key::division{"division"};
const VKTAuthenticationClaims::Key VKTAuthenticationClaims::Key::unit{"unit"};
const VKTAuthenticationClaims::Key VKTAuthenticationClaims::Key::workGroup{"work_group"};
const VKTAuthenticationClaims::Key VKTAuthenticationClaims::Key::reportsTo{"reports_to"};
const VKTAuthenticationClaims::Key VKTAuthenticationClaims::Key::skillName{"skill_name"};
const VKTAuthenticationClaims::Key VKTAuthenticationClaims::Key::operatorAvailable{
    "operator_available"};
const VKTAuthenticationClaims::Key VKTAuthenticationClaims::Key::operatorUnavailableFrom{
    "operator_unavailable_from"};
const VKTAuthenticationClaims::Key VKTAuthenticationClaims::Key::operatorUnavailableTo{
    "operator_unavailable_to"};

std::optional<VKTAnyCodingValue> VKTAuthenticationClaims::operator[](const Key& key) const {
    const auto found = values_.find(key);
    if (found == values_.end())
        return std::nullopt;
    return found->second;
}

VKTAuthenticationClaimsPtr VKTAuthenticationClaims::decode(const boost::json::value& value) {
    const auto& json = object(value, "claims set");
    Values values;
    for (const auto& member : json)
        values.emplace(Key{std::string(member.key())}, VKTAnyCodingValue::decode(member.value()));
    return std::make_shared<const VKTAuthenticationClaims>(std::move(values));
}

boost::json::value VKTAuthenticationClaims::encode() const {
    boost::json::object json;
    for (const auto& [key, value] : values_)
        json[key.rawValue] = value.encode();
    return json;
}

AnonymousUser AnonymousUser::decode(const boost::json::value& value) {
    const auto& json = object(value, "anonymous operator");
    return {requiredString(json, "username"), requiredString(json, "password")};
}

boost::json::value AnonymousUser::encode() const {
    return boost::json::object{{"username", username}, {"password", password}};
}
