#pragma once
// The requests to the OAuth token endpoint and its companions, and the operations that send
// them. Every request is an HTML form with a 60-second time-out, "Cache-Control: max-age=0" and
// no bearer token of the session; the client names itself with client_id and an optional
// client_secret in the form. Each operation runs one task of the given HTTP session and keeps
// the decoded answer in response() once it finished without errors; an error answer arrives as
// the HTTP client's VKTHTTPError.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationConfiguration.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationTokens.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTMLFormRequest.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSessionTaskOperation.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTJSONResponse.h"

struct AuthorizationCodeGrant {
    std::string code;
    std::string codeVerifier;
    bool operator==(const AuthorizationCodeGrant&) const = default;
};
struct PasswordGrant {
    std::string username;
    std::string password;
    bool operator==(const PasswordGrant&) const = default;
};
struct ClientCredentialsGrant {
    bool operator==(const ClientCredentialsGrant&) const = default;
};
using GrantType = std::variant<AuthorizationCodeGrant, PasswordGrant, ClientCredentialsGrant>;

// The shape every OAuth form request shares.
class OAuthFormRequest : public VKTHTMLFormRequest {
  public:
    OAuthFormRequest(Method method, URL url);
    // Appends client_id, and client_secret when present and not empty.
    void appendClient(std::vector<URLQueryItem>& items, const std::string& clientID,
                      const std::optional<std::string>& clientSecret);
};

struct TokenRequest : OAuthFormRequest {
    using OAuthFormRequest::OAuthFormRequest;
    static std::shared_ptr<TokenRequest> make(const VKTAuthenticationConfiguration& configuration,
                                              const GrantType& grant);
};
struct RefreshTokenRequest : OAuthFormRequest {
    using OAuthFormRequest::OAuthFormRequest;
    static std::shared_ptr<RefreshTokenRequest> make(
        const VKTAuthenticationConfiguration& configuration, const std::string& refreshToken);
};
struct ExchangeTokenRequest : OAuthFormRequest {
    using OAuthFormRequest::OAuthFormRequest;
    static std::shared_ptr<ExchangeTokenRequest> make(
        const VKTAuthenticationConfiguration& configuration, const std::string& assertion);
};
struct RevokeTokenRequest : OAuthFormRequest {
    using OAuthFormRequest::OAuthFormRequest;
    static std::shared_ptr<RevokeTokenRequest> make(const URL& url, const std::string& token,
                                                    const std::string& clientID,
                                                    const std::optional<std::string>& clientSecret);
};
struct UserInfoRequest : OAuthFormRequest {
    using OAuthFormRequest::OAuthFormRequest;
    // The configuration's user-info endpoint is required.
    static std::shared_ptr<UserInfoRequest> make(
        const VKTAuthenticationConfiguration& configuration);
};
struct AnonymousUserRequest : OAuthFormRequest {
    using OAuthFormRequest::OAuthFormRequest;
    static std::shared_ptr<AnonymousUserRequest> make(const URL& url, const std::string& channelId);
};

// A document the provider publishes, fetched to verify ID tokens: its JSON Web Key Set, or its
// discovery document, which names the key set.
struct KeySetRequest : OAuthFormRequest {
    using OAuthFormRequest::OAuthFormRequest;
    static std::shared_ptr<KeySetRequest> make(const URL& url);
};

struct KeySetAnswer {
    boost::json::value keys;
    static KeySetAnswer decode(const boost::json::value& json) { return {json}; }
};

// What an OpenID Connect discovery document says of the provider's keys and its sign-out page.
struct DiscoveryAnswer {
    std::optional<std::string> issuer;
    std::optional<URL> jwksURI;
    std::optional<URL> endSessionEndpoint;
    std::optional<URL> revocationEndpoint;
    static DiscoveryAnswer decode(const boost::json::value& json);
    // What decode() reads back, for keeping it.
    boost::json::value encode() const;
    // Where the provider `issuer` publishes its discovery document (issuer +
    // "/.well-known/openid-configuration"); nothing for an issuer that is no URL.
    static std::optional<URL> documentURL(const std::string& issuer);
    // Where the provider of `configuration` publishes it: its configured issuer, else the one
    // its ID token or a sign-in's authorization response named when that is the provider's,
    // else its pages' origin, where most providers publish it.
    static std::optional<URL> providerDocumentURL(
        const VKTAuthenticationConfiguration& configuration,
        const std::optional<std::string>& idToken,
        const std::optional<std::string>& responseIssuer = std::nullopt);
    // Whether the client sends a provider's tokens or opens its pages at `endpoint`: https, or
    // http on a loopback address (a provider on this device).
    static bool isProviderEndpoint(const URL& endpoint);
};

// The user-info answer as a decodable value.
struct ClaimsAnswer {
    VKTAuthenticationClaimsPtr claims;
    static ClaimsAnswer decode(const boost::json::value& json) {
        return {VKTAuthenticationClaims::decode(json)};
    }
};

// One request to an OAuth endpoint whose JSON answer decodes as Answer.
template <class Request, class Answer>
class OAuthRequestOperation : public VKTHTTPSessionTaskOperation<Request, VKTJSONResponse<Answer>> {
  public:
    using Response = VKTJSONResponse<Answer>;

    std::optional<Answer> response() const {
        veltra::MutexLock lock(responseMutex_);
        return response_;
    }
    // The header fields of the answer, once it came.
    std::map<std::string, std::string> responseHeaderFields() const {
        veltra::MutexLock lock(responseMutex_);
        return headerFields_;
    }

  protected:
    // Creates the suspended task; `reauthenticate` keeps the HTTP session's retry after 401.
    void makeTask(std::shared_ptr<Request> request, const std::shared_ptr<VKTHTTPSession>& session,
                  bool reauthenticate) {
        std::weak_ptr<OAuthRequestOperation> weak =
            std::static_pointer_cast<OAuthRequestOperation>(this->shared_from_this());
        auto task = session->template send<Response>(
            std::move(request), [weak](Result<std::shared_ptr<Response>> result) {
                if (auto self = weak.lock())
                    self->complete(std::move(result));
            });
        task->setShouldReauthenticateWhenUnauthorized(reauthenticate);
        this->setTask(std::move(task));
    }

  private:
    void complete(Result<std::shared_ptr<Response>> result) {
        if (!result)
            return this->finish({result.error()});
        const auto& body = result.value()->jsonBody();
        if (!body)
            return this->finish({body.error()});
        {
            veltra::MutexLock lock(responseMutex_);
            response_ = body.value();
            headerFields_ = result.value()->headerFields();
        }
        this->finish();
    }

    mutable veltra::Mutex responseMutex_;
    std::optional<Answer> response_ GUARDED_BY(responseMutex_);
    std::map<std::string, std::string> headerFields_ GUARDED_BY(responseMutex_);
};

class TokenOperation : public OAuthRequestOperation<TokenRequest, TokenResponse> {
  public:
    static std::shared_ptr<TokenOperation> make(const VKTAuthenticationConfiguration& configuration,
                                                GrantType grant,
                                                const std::shared_ptr<VKTHTTPSession>& session);
    const GrantType& grantType() const { return grant_; }

  private:
    GrantType grant_;
};

class RefreshTokenOperation : public OAuthRequestOperation<RefreshTokenRequest, TokenResponse> {
  public:
    static std::shared_ptr<RefreshTokenOperation> make(
        const VKTAuthenticationConfiguration& configuration, const std::string& refreshToken,
        const std::shared_ptr<VKTHTTPSession>& session);
};

class ExchangeTokenOperation : public OAuthRequestOperation<ExchangeTokenRequest, TokenResponse> {
  public:
    static std::shared_ptr<ExchangeTokenOperation> make(
        const VKTAuthenticationConfiguration& configuration, const std::string& assertion,
        const std::shared_ptr<VKTHTTPSession>& session);
};

// Sends the access token itself; a 401 is reported, not re-authenticated, since no session
// exists yet while a login asks for its user info.
class UserInfoOperation : public OAuthRequestOperation<UserInfoRequest, ClaimsAnswer> {
  public:
    static std::shared_ptr<UserInfoOperation> make(
        const VKTAuthenticationConfiguration& configuration, const std::string& accessToken,
        const std::shared_ptr<VKTHTTPSession>& session);
};

class KeySetOperation : public OAuthRequestOperation<KeySetRequest, KeySetAnswer> {
  public:
    static std::shared_ptr<KeySetOperation> make(const URL& url,
                                                 const std::shared_ptr<VKTHTTPSession>& session);
};

class DiscoveryOperation : public OAuthRequestOperation<KeySetRequest, DiscoveryAnswer> {
  public:
    static std::shared_ptr<DiscoveryOperation> make(const URL& url,
                                                    const std::shared_ptr<VKTHTTPSession>& session);
};

// Fetches a new anonymous operator with the client-credentials access token; no
// re-authentication on 401 either. Needs VKTVeltra's service URL and channel identifier.
class AnonymousUserOperation : public OAuthRequestOperation<AnonymousUserRequest, AnonymousUser> {
  public:
    static std::shared_ptr<AnonymousUserOperation> make(
        const std::string& accessToken, const std::shared_ptr<VKTHTTPSession>& session);
};
