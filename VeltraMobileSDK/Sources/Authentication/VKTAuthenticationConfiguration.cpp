/*
 * Builds the default OAuth client settings below a service URL, and turns a configuration into
 * JSON and back for the session's store. Both factories and decode() go through the private
 * constructor for the required URLs and then fill the remaining fields directly, not through the
 * setters, which a frozen configuration ignores. encode() and decode() have to agree on the key
 * names. Issuer matching falls back to comparing origins when no issuer is configured.
 */
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationConfiguration.h"

#include <boost/json.hpp>

#include "Platform/Foundation/URLOrigin.h"
#include "VeltraMobileSDK/Sources/Authentication/AuthenticationJSON.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"

namespace {

using vkt_auth_json::optionalString;
using vkt_auth_json::requiredString;

// Does not return, and the URL helpers below rely on that: they dereference their optional right
// after the check that calls it.
[[noreturn]] void corruptKey(std::string_view key) {
    vkt_auth_json::corrupt("The configuration's \"" + std::string(key) +
                           "\" is missing or mistyped.");
}

// An absent key gives nothing, but a text that is no URL counts as corruption, so a damaged
// endpoint is not mistaken for one that was left out.
std::optional<URL> optionalURL(const boost::json::object& json, std::string_view key) {
    auto text = optionalString(json, key);
    if (!text)
        return std::nullopt;
    auto url = URL::make(*text);
    if (!url)
        corruptKey(key);
    return url;
}

URL requiredURL(const boost::json::object& json, std::string_view key) {
    auto url = optionalURL(json, key);
    if (!url)
        corruptKey(key);
    return *url;
}

// An absent URL leaves its key out instead of writing a null; optionalURL() then reads it back as
// absent.
void put(boost::json::object& json, std::string_view key, const std::optional<URL>& url) {
    if (url)
        json[key] = url->absoluteString();
}

}  // namespace

// Cuts the path at each "/" and skips empty pieces, so leading, trailing and doubled slashes add
// nothing: "oauth2//v1/" appends "oauth2" and then "v1". An empty path returns the base unchanged.
URL appendingPathComponents(const URL& base, std::string_view path) {
    URL url = base;
    std::size_t start = 0;
    while (start < path.size()) {
        const auto end = path.find('/', start);
        const auto component = path.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!component.empty())
            url = url.appendingPathComponent(component);
        // Without this exit the next start would be npos + 1, which wraps to 0, and the loop would
        // begin again at the first component.
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return url;
}

std::shared_ptr<VKTAuthenticationConfiguration> VKTAuthenticationConfiguration::make() {
    const auto veltra = VKTVeltra::shared();
    VKTPrecondition(veltra->serverURL().has_value(),
                    "The URL to Veltra Aurivo™ is not configured.");
    const auto base = VKTRequireNotNull(veltra->serviceURL(), "Service URL not available.");
    return make(base, *Bundle::main());
}

std::shared_ptr<VKTAuthenticationConfiguration> VKTAuthenticationConfiguration::make(
    const URL& base, const Bundle& bundle) {
    const auto redirect = URL::make(bundle.bundleIdentifier().value_or("") + "://redirect")
                              .value_or(*URL::make("redirect"));
    const URL authorize = appendingPathComponents(base, "oauth2/v1/authorize");
    const URL token = appendingPathComponents(base, "oauth2/v1/token");
    const URL revoke = appendingPathComponents(base, "oauth2/v1/revoke");
    // The constructor is private, so std::make_shared cannot be used here. The token endpoint is
    // passed twice: by default the token exchange uses the same URL, as its revocation below
    // shares the ordinary one.
    std::shared_ptr<VKTAuthenticationConfiguration> configuration(
        new VKTAuthenticationConfiguration(authorize, redirect, token, token));
    configuration->tokenRevocationEndpointURL_ = revoke;
    configuration->userInfoEndpointURL_ =
        appendingPathComponents(base, "oauthclients/v1/userinfo/json");
    configuration->exchangeTokenRevocationEndpointURL_ = revoke;
    return configuration;
}

// Renaming a key here makes stored configurations unreadable if decode() requires it, and silently
// drops the value if it is optional. The client secrets are part of the result in plain text.
boost::json::value VKTAuthenticationConfiguration::encode() const {
    boost::json::object json;
    json["_frozen"] = frozen_;
    json["_authorizationEndpointURL"] = authorizationEndpointURL_.absoluteString();
    json["_clientID"] = clientID_;
    if (clientSecret_)
        json["_clientSecret"] = *clientSecret_;
    json["_redirectEndpointURL"] = redirectEndpointURL_.absoluteString();
    json["_scope"] = scope_;
    json["_tokenEndpointURL"] = tokenEndpointURL_.absoluteString();
    put(json, "_tokenRevocationEndpointURL", tokenRevocationEndpointURL_);
    put(json, "_userInfoEndpointURL", userInfoEndpointURL_);
    // Written even when empty, because decode() requires both keys; empty values are how
    // shouldExchangeTokens() knows that no exchange is set up.
    json["_exchangeTokenClientID"] = exchangeTokenClientID_;
    json["_exchangeTokenClientSecret"] = exchangeTokenClientSecret_;
    json["_exchangeTokenEndpointURL"] = exchangeTokenEndpointURL_.absoluteString();
    put(json, "_exchangeTokenRevocationEndpointURL", exchangeTokenRevocationEndpointURL_);
    if (issuer_)
        json["_issuer"] = *issuer_;
    put(json, "_jwksURL", jwksURL_);
    return json;
}

std::shared_ptr<VKTAuthenticationConfiguration> VKTAuthenticationConfiguration::decode(
    const boost::json::value& value) {
    const auto& json = vkt_auth_json::object(value, "configuration");
    const auto* frozen = json.if_contains("_frozen");
    if (!frozen || !frozen->is_bool())
        corruptKey("_frozen");
    // A missing or unparsable one of these four URLs ends the decoding before an object exists, so
    // no half-filled configuration gets out.
    std::shared_ptr<VKTAuthenticationConfiguration> configuration(
        new VKTAuthenticationConfiguration(requiredURL(json, "_authorizationEndpointURL"),
                                           requiredURL(json, "_redirectEndpointURL"),
                                           requiredURL(json, "_tokenEndpointURL"),
                                           requiredURL(json, "_exchangeTokenEndpointURL")));
    configuration->clientID_ = requiredString(json, "_clientID");
    configuration->clientSecret_ = optionalString(json, "_clientSecret");
    configuration->scope_ = requiredString(json, "_scope");
    configuration->tokenRevocationEndpointURL_ = optionalURL(json, "_tokenRevocationEndpointURL");
    configuration->userInfoEndpointURL_ = optionalURL(json, "_userInfoEndpointURL");
    configuration->exchangeTokenClientID_ = requiredString(json, "_exchangeTokenClientID");
    configuration->exchangeTokenClientSecret_ = requiredString(json, "_exchangeTokenClientSecret");
    configuration->exchangeTokenRevocationEndpointURL_ =
        optionalURL(json, "_exchangeTokenRevocationEndpointURL");
    configuration->issuer_ = optionalString(json, "_issuer");
    configuration->jwksURL_ = optionalURL(json, "_jwksURL");
    // One saved frozen comes back frozen: after a restart its setters still change nothing.
    configuration->frozen_ = frozen->get_bool();
    return configuration;
}

// A configured issuer is compared as text, so a trailing slash on one side alone is already a
// mismatch. Without one, path and query do not count, just the origin.
bool VKTAuthenticationConfiguration::isProviderIssuer(const std::string& issuer) const {
    if (issuer_)
        return issuer == *issuer_;
    const auto issuerURL = URL::make(issuer);
    // The issuer must have an origin of its own: two missing origins would otherwise compare as
    // equal and accept it.
    return issuerURL && URLOrigin::of(*issuerURL) &&
           URLOrigin::of(*issuerURL) == URLOrigin::of(authorizationEndpointURL_);
}
