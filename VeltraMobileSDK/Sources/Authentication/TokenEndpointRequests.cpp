#include "VeltraMobileSDK/Sources/Authentication/TokenEndpointRequests.h"

#include <boost/json.hpp>

#include "Platform/AuthenticationServices/ASWebAuthenticationSession.h"
#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/URLOrigin.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTIDToken.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"

namespace {

template <class T>
std::shared_ptr<T> formRequest(VKTHTTPRequest::Method method, URL url,
                               std::vector<URLQueryItem> items) {
    auto request = std::make_shared<T>(method, std::move(url));
    request->setHTMLFormBody(std::move(items));
    return request;
}

struct GrantItems {
    const VKTAuthenticationConfiguration& configuration;

    std::vector<URLQueryItem> operator()(const AuthorizationCodeGrant& grant) const {
        return {{"grant_type", "authorization_code"},
                {"code", grant.code},
                {"code_verifier", grant.codeVerifier},
                {"redirect_uri", configuration.redirectEndpointURL().absoluteString()}};
    }
    std::vector<URLQueryItem> operator()(const PasswordGrant& grant) const {
        return {
            {"grant_type", "password"}, {"username", grant.username}, {"password", grant.password}};
    }
    std::vector<URLQueryItem> operator()(const ClientCredentialsGrant&) const {
        return {{"grant_type", "client_credentials"}};
    }
};

}  // namespace

OAuthFormRequest::OAuthFormRequest(Method method, URL url)
    : VKTHTMLFormRequest(method, std::move(url), 60) {
    setValue("max-age=0", "Cache-Control");
    setShouldAuthenticate(false);
}

void OAuthFormRequest::appendClient(std::vector<URLQueryItem>& items, const std::string& clientID,
                                    const std::optional<std::string>& clientSecret) {
    items.push_back({"client_id", clientID});
    if (clientSecret && !clientSecret->empty())
        items.push_back({"client_secret", *clientSecret});
}

std::shared_ptr<TokenRequest> TokenRequest::make(
    const VKTAuthenticationConfiguration& configuration, const GrantType& grant) {
    auto request = std::make_shared<TokenRequest>(Method::post, configuration.tokenEndpointURL());
    auto items = std::visit(GrantItems{configuration}, grant);
    request->appendClient(items, configuration.clientID(), configuration.clientSecret());
    request->setHTMLFormBody(std::move(items));
    request->setSendChannelIdHeader(false);
    return request;
}

std::shared_ptr<RefreshTokenRequest> RefreshTokenRequest::make(
    const VKTAuthenticationConfiguration& configuration, const std::string& refreshToken) {
    auto request =
        std::make_shared<RefreshTokenRequest>(Method::post, configuration.tokenEndpointURL());
    // No scope: the refreshed grant keeps the scope the provider granted, which may be less
    // than the configured one (asking for the configured one again is refused as invalid_scope).
    std::vector<URLQueryItem> items{
        {"grant_type", "refresh_token"},
        {"refresh_token", refreshToken},
        {"redirect_uri", configuration.redirectEndpointURL().absoluteString()}};
    request->appendClient(items, configuration.clientID(), configuration.clientSecret());
    request->setHTMLFormBody(std::move(items));
    return request;
}

std::shared_ptr<ExchangeTokenRequest> ExchangeTokenRequest::make(
    const VKTAuthenticationConfiguration& configuration, const std::string& assertion) {
    return formRequest<ExchangeTokenRequest>(
        Method::post, configuration.exchangeTokenEndpointURL(),
        {{"grant_type", "urn:ietf:params:oauth:grant-type:jwt-bearer"},
         {"assertion", assertion},
         {"client_id", configuration.exchangeTokenClientID()},
         {"client_secret", configuration.exchangeTokenClientSecret()}});
}

std::shared_ptr<RevokeTokenRequest> RevokeTokenRequest::make(
    const URL& url, const std::string& token, const std::string& clientID,
    const std::optional<std::string>& clientSecret) {
    auto request = std::make_shared<RevokeTokenRequest>(Method::post, url);
    std::vector<URLQueryItem> items{{"token", token}};
    request->appendClient(items, clientID, clientSecret);
    request->setHTMLFormBody(std::move(items));
    return request;
}

std::shared_ptr<UserInfoRequest> UserInfoRequest::make(
    const VKTAuthenticationConfiguration& configuration) {
    const auto url = VKTRequireNotNull(configuration.userInfoEndpointURL(),
                                       "The user-info endpoint is not configured.");
    return std::make_shared<UserInfoRequest>(Method::get, url);
}

std::shared_ptr<KeySetRequest> KeySetRequest::make(const URL& url) {
    auto request = std::make_shared<KeySetRequest>(Method::get, url);
    request->setSendChannelIdHeader(false);
    return request;
}

std::shared_ptr<AnonymousUserRequest> AnonymousUserRequest::make(const URL& url,
                                                                 const std::string& channelId) {
    auto request =
        formRequest<AnonymousUserRequest>(Method::post, url, {{"mobileChannelId", channelId}});
    request->setSendChannelIdHeader(false);
    return request;
}

std::shared_ptr<TokenOperation> TokenOperation::make(
    const VKTAuthenticationConfiguration& configuration, GrantType grant,
    const std::shared_ptr<VKTHTTPSession>& session) {
    auto operation = std::make_shared<TokenOperation>();
    operation->grant_ = std::move(grant);
    operation->makeTask(TokenRequest::make(configuration, operation->grant_), session, false);
    return operation;
}

std::shared_ptr<RefreshTokenOperation> RefreshTokenOperation::make(
    const VKTAuthenticationConfiguration& configuration, const std::string& refreshToken,
    const std::shared_ptr<VKTHTTPSession>& session) {
    auto operation = std::make_shared<RefreshTokenOperation>();
    operation->makeTask(RefreshTokenRequest::make(configuration, refreshToken), session, false);
    return operation;
}

std::shared_ptr<ExchangeTokenOperation> ExchangeTokenOperation::make(
    const VKTAuthenticationConfiguration& configuration, const std::string& assertion,
    const std::shared_ptr<VKTHTTPSession>& session) {
    auto operation = std::make_shared<ExchangeTokenOperation>();
    operation->makeTask(ExchangeTokenRequest::make(configuration, assertion), session, false);
    return operation;
}

std::shared_ptr<UserInfoOperation> UserInfoOperation::make(
    const VKTAuthenticationConfiguration& configuration, const std::string& accessToken,
    const std::shared_ptr<VKTHTTPSession>& session) {
    auto operation = std::make_shared<UserInfoOperation>();
    auto request = UserInfoRequest::make(configuration);
    request->setValue("Bearer " + accessToken, "Authorization");
    operation->makeTask(std::move(request), session, false);
    return operation;
}

std::shared_ptr<KeySetOperation> KeySetOperation::make(
    const URL& url, const std::shared_ptr<VKTHTTPSession>& session) {
    auto operation = std::make_shared<KeySetOperation>();
    operation->makeTask(KeySetRequest::make(url), session, false);
    return operation;
}

std::shared_ptr<DiscoveryOperation> DiscoveryOperation::make(
    const URL& url, const std::shared_ptr<VKTHTTPSession>& session) {
    auto operation = std::make_shared<DiscoveryOperation>();
    operation->makeTask(KeySetRequest::make(url), session, false);
    return operation;
}

DiscoveryAnswer DiscoveryAnswer::decode(const boost::json::value& json) {
    DiscoveryAnswer answer;
    const auto* object = json.if_object();
    if (!object)
        return answer;
    if (const auto* issuer = object->if_contains("issuer"); issuer && issuer->is_string())
        answer.issuer = std::string(issuer->get_string());
    if (const auto* keys = object->if_contains("jwks_uri"); keys && keys->is_string())
        answer.jwksURI = URL::make(std::string(keys->get_string()));
    if (const auto* end = object->if_contains("end_session_endpoint"); end && end->is_string())
        answer.endSessionEndpoint = URL::make(std::string(end->get_string()));
    if (const auto* revoke = object->if_contains("revocation_endpoint");
        revoke && revoke->is_string())
        answer.revocationEndpoint = URL::make(std::string(revoke->get_string()));
    return answer;
}

boost::json::value DiscoveryAnswer::encode() const {
    boost::json::object object;
    if (issuer)
        object["issuer"] = *issuer;
    if (jwksURI)
        object["jwks_uri"] = jwksURI->absoluteString();
    if (endSessionEndpoint)
        object["end_session_endpoint"] = endSessionEndpoint->absoluteString();
    if (revocationEndpoint)
        object["revocation_endpoint"] = revocationEndpoint->absoluteString();
    return object;
}

std::optional<URL> DiscoveryAnswer::documentURL(const std::string& issuer) {
    const auto url = URL::make(issuer);
    if (!url || (url->scheme() != "https" && url->scheme() != "http"))
        return std::nullopt;
    // The issuer's own path stays: the well-known path follows it.
    std::string text = issuer;
    while (text.ends_with('/'))
        text.pop_back();
    return URL::make(text + "/.well-known/openid-configuration");
}

std::shared_ptr<AnonymousUserOperation> AnonymousUserOperation::make(
    const std::string& accessToken, const std::shared_ptr<VKTHTTPSession>& session) {
    const auto veltra = VKTVeltra::shared();
    const auto serviceURL = VKTRequireNotNull(veltra->serviceURL(), "Service URL not available.");
    auto operation = std::make_shared<AnonymousUserOperation>();
    auto request = AnonymousUserRequest::make(
        appendingPathComponents(serviceURL, "mobile/v1/nologin/operator"),
        veltra->channelId().value_or(""));
    request->setValue("Bearer " + accessToken, "Authorization");
    operation->makeTask(std::move(request), session, false);
    return operation;
}

std::optional<URL> DiscoveryAnswer::providerDocumentURL(
    const VKTAuthenticationConfiguration& configuration, const std::optional<std::string>& idToken,
    const std::optional<std::string>& responseIssuer) {
    auto issuer = configuration.issuer();
    if (!issuer && idToken) {
        if (const auto decoded = VKTIDToken::decode(*idToken);
            decoded && configuration.isProviderIssuer(decoded.value().issuer()))
            issuer = decoded.value().issuer();
    }
    if (!issuer && responseIssuer && configuration.isProviderIssuer(*responseIssuer))
        issuer = responseIssuer;
    if (!issuer)
        issuer = webSiteOf(configuration.authorizationEndpointURL());
    return issuer ? documentURL(*issuer) : std::nullopt;
}

bool DiscoveryAnswer::isProviderEndpoint(const URL& endpoint) {
    const auto scheme = asciiLowercase(endpoint.scheme().value_or(""));
    // Over plain http to another machine the tokens, the hint and the provider's cookies would
    // cross the network readable.
    return (scheme == "https" || scheme == "http") && isPotentiallyTrustworthy(endpoint);
}
