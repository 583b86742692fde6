#pragma once
// The OAuth 2 / OpenID Connect side of the local server: an authorization endpoint with a login
// form and PKCE (S256) bookkeeping, a token endpoint (authorization code checked against the
// verifier and used once, refresh tokens rotated, password, client-credentials and JWT-bearer
// grants), revocation, user info, the anonymous operator, a password-change page, the web
// application's log-off and a protected resource that demands a live access token. It records
// what happened, in order, and lets a test script refusals and error redirects.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "LoopbackServer/LocalServer.h"
#include "LoopbackServer/ProviderPages.h"
#include "Platform/Foundation/Mutex.h"

class OAuthServerModule : public LocalServerModule {
  public:
    struct Client {
        std::string id = "veltra-mobile";
        std::optional<std::string> secret;
    };

    // `serverPath` is the path of VKTVeltra's server URL ("/kxweb"): the REST services answer
    // below serverPath + "/KXRestService", the web application below serverPath + "/KXAuth".
    explicit OAuthServerModule(std::string serverPath = "/kxweb");
    void install(LocalServer& server) override;

    std::string servicePath() const { return serverPath_ + "/KXRestService"; }
    std::string webPath() const { return serverPath_ + "/KXAuth"; }
    // A protected resource: 200 "item <n> for <sub>" with a live access token, else 401.
    std::string resourcePath(int n) const {
        return servicePath() + "/api/v1/items/" + std::to_string(n);
    }

    // --- Set-up
    void setClient(Client client);
    void setExchangeClient(Client client);
    // A named user of the login form and the claims (a JSON object text) user info returns.
    void addUser(const std::string& username, const std::string& password,
                 const std::string& claimsJSON);
    // The next authorization ends with this redirect error instead of a code.
    void setAuthorizationError(std::optional<std::string> error,
                               std::optional<std::string> description = std::nullopt);
    // The next authorization asks for a password change.
    void setRequiresPasswordChange(bool required);
    // Tamper with the state the next authorization sends back.
    void setReturnsWrongState(bool wrong);
    // The "iss" the authorization responses name: the server's issuer by default, another
    // text instead (a mixed-up or forged response), none for an empty text.
    void setResponseIssuer(std::optional<std::string> issuer);
    // Token answers without an ID token.
    void setIssuesIDTokens(bool issue);
    // ID tokens are RS256-signed with the key the key set publishes; `foreign` signs them with a
    // key it does not publish (under the same key identifier); `rotated` signs them with a new key
    // under a new identifier, which the key set then publishes instead of the old one.
    enum class Signing { own, foreign, rotated };
    void setIDTokenSigning(Signing signing);
    // The Cache-Control of the discovery document's and the key set's answers (none by default).
    void setKeyCacheControl(std::optional<std::string> cacheControl);
    std::string discoveryPath() const { return serverPath_ + "/.well-known/openid-configuration"; }
    // The next ID token issued carries these claims (raw JSON values) instead of its own.
    void setNextIDTokenClaims(std::map<std::string, std::string> claims);
    // The "iss" of the ID tokens: the server's URL with the server path.
    std::string issuer() const { return baseURL_ + serverPath_; }
    // The JSON Web Key Set of the ID tokens' key.
    std::string keySetPath() const { return servicePath() + "/oauth2/v1/keys"; }
    // Every access token issued so far stops working (resources and user info answer 401).
    void expireAccessTokens();
    // Whether `token` is an access token that still works (issued, not expired, not revoked).
    bool isLiveAccessToken(const std::string& token) const;
    // Refresh grants are refused with invalid_grant (in the body, or in WWW-Authenticate).
    void setRefusesRefresh(bool refuse, bool inHeader = false);
    // The scope the provider granted: a refresh asking for any other scope is refused with
    // invalid_scope (one asking for none keeps the granted scope).
    void setGrantedScope(std::optional<std::string> scope);
    // Refresh answers leave the refresh token out (it stays good, as RFC 6749 section 6 allows).
    void setOmitsRefreshTokensOnRefresh(bool omits);
    // Every refresh is answered with `status` and `body` (of `contentType`) instead, its refresh
    // token left as it was: a provider's failure (a 500, a 502 of a proxy, a 400 with no body, a
    // 200 whose JSON breaks off). Nothing answers refreshes again.
    struct Answer {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
    };
    void setRefreshAnswer(std::optional<Answer> answer);
    // Anonymous operators already handed out are forgotten (password grant: invalid_grant).
    void forgetAnonymousOperators();
    // The discovery document names an end_session_endpoint (RP-Initiated Logout): a browser
    // sent there forgets the sign-in and comes back to the post-logout redirect URI. Off by
    // default, as the platform server names none.
    void setNamesEndSessionEndpoint(bool names);
    // The end_session_endpoint the discovery document names instead of the module's own (any
    // text: another host's page, a script's URL).
    void setEndSessionEndpoint(std::optional<std::string> endpoint);
    std::string endSessionPath() const { return servicePath() + "/oauth2/v1/logout"; }

    // --- Across restarts
    // What a restart of the server keeps, as a JSON object text: the anonymous operators, the
    // tokens handed out and not revoked, and the serial that names the next ones.
    std::string savedSignIns() const;
    // Takes back what savedSignIns() wrote; false, with nothing changed, for any other text.
    bool restoreSignIns(std::string_view saved);

    // --- What happened
    // "authorize", "login", "token:<grant>", "userinfo", "revoke", "operator", "logoff",
    // "password-change", "end-session", in arrival order (resource requests are left out).
    std::vector<std::string> events() const;
    int count(const std::string& event) const;
    // Tokens revoked, in order.
    std::vector<std::string> revokedTokens() const;
    // Authorization codes redeemed with a verifier that matched their challenge.
    int verifiedCodeExchanges() const;
    // The form items of the last request of `event`.
    std::map<std::string, std::string> lastForm(const std::string& event) const;
    std::vector<std::string> issuedAccessTokens() const;
    // Hears every event as it is recorded, on the serving thread.
    void setEventListener(std::function<void(const std::string& event)> listener);

  private:
    struct PendingCode {
        std::string challenge;
        std::string redirectURI;
        std::string clientID;
        std::string username;
        std::string nonce;
    };
    struct Grant {
        std::string subject;  // user, operator or "client"
        bool exchanged = false;
    };

    void authorize(const LocalServer::Request& request, LocalServer::Response& response);
    void login(const LocalServer::Request& request, LocalServer::Response& response);
    void token(const LocalServer::Request& request, LocalServer::Response& response);
    void revoke(const LocalServer::Request& request, LocalServer::Response& response);
    void userInfo(const LocalServer::Request& request, LocalServer::Response& response);
    void anonymousOperator(const LocalServer::Request& request, LocalServer::Response& response);
    void passwordChange(const LocalServer::Request& request, LocalServer::Response& response);
    void logoff(const LocalServer::Request& request, LocalServer::Response& response);
    void resource(const LocalServer::Request& request, LocalServer::Response& response);
    void keySet(const LocalServer::Request& request, LocalServer::Response& response);
    void endSession(const LocalServer::Request& request, LocalServer::Response& response);

    void record(const std::string& event, std::map<std::string, std::string> form = {});
    // Issues tokens for `subject`; the caller holds the lock. The ID token carries `nonce` when it
    // is not empty.
    std::string issueTokens(const std::string& subject, bool refresh, bool idToken,
                            const std::string& nonce = {}) REQUIRES(mutex_);
    // A signed ID token for `subject`; the caller holds the lock.
    std::string signedIDToken(const std::string& subject, int serial, const std::string& nonce)
        REQUIRES(mutex_);
    std::optional<Grant> bearer(const LocalServer::Request& request) const;
    // The user name typed before, when a try was refused.
    std::string loginPage(const std::map<std::string, std::string>& query,
                          const std::string& message, const std::string& username = {}) const;
    std::string redirectAfterLogin(const std::map<std::string, std::string>& query,
                                   const std::string& username);
    // The redirect URI with the answer's items and the issuer; the caller holds the lock.
    std::string redirectWith(const std::string& redirect,
                             std::vector<std::pair<std::string, std::string>> items) const
        REQUIRES(mutex_);
    void invalidGrant(LocalServer::Response& response, const std::string& description,
                      bool inHeader) const;

    const std::string serverPath_;
    // Set by install() before the server runs, read-only after: not guarded.
    std::string baseURL_;
    mutable veltra::Mutex mutex_;
    Client client_ GUARDED_BY(mutex_);
    Client exchangeClient_ GUARDED_BY(mutex_){"veltra-exchange", "exchange-secret"};
    std::map<std::string, std::pair<std::string, std::string>> users_
        GUARDED_BY(mutex_);                                            // password, claims
    std::map<std::string, std::string> operators_ GUARDED_BY(mutex_);  // username -> password
    std::map<std::string, PendingCode> codes_ GUARDED_BY(mutex_);
    std::map<std::string, Grant> accessTokens_ GUARDED_BY(mutex_);
    std::map<std::string, std::string> refreshTokens_ GUARDED_BY(mutex_);  // token -> subject
    std::map<std::string, std::string> idTokens_ GUARDED_BY(mutex_);       // token -> subject
    std::set<std::string> revoked_ GUARDED_BY(mutex_);
    std::vector<std::string> revokedOrder_ GUARDED_BY(mutex_);
    std::vector<std::string> issuedAccess_ GUARDED_BY(mutex_);
    std::optional<std::string> authorizationError_ GUARDED_BY(mutex_);
    std::optional<std::string> authorizationErrorDescription_ GUARDED_BY(mutex_);
    bool requiresPasswordChange_ GUARDED_BY(mutex_) = false;
    bool wrongState_ GUARDED_BY(mutex_) = false;
    std::optional<std::string> responseIssuer_ GUARDED_BY(mutex_);
    bool issuesIDTokens_ GUARDED_BY(mutex_) = true;
    Signing signing_ GUARDED_BY(mutex_) = Signing::own;
    std::optional<std::string> keyCacheControl_ GUARDED_BY(mutex_);
    std::map<std::string, std::string> nextIDTokenClaims_ GUARDED_BY(mutex_);
    bool refusesRefresh_ GUARDED_BY(mutex_) = false;
    std::optional<std::string> grantedScope_ GUARDED_BY(mutex_);
    bool omitsRefreshTokens_ GUARDED_BY(mutex_) = false;
    std::optional<Answer> refreshAnswer_ GUARDED_BY(mutex_);
    bool namesEndSession_ GUARDED_BY(mutex_) = false;
    std::optional<std::string> endSessionEndpoint_ GUARDED_BY(mutex_);
    bool refusalInHeader_ GUARDED_BY(mutex_) = false;
    int verified_ GUARDED_BY(mutex_) = 0;
    int serial_ GUARDED_BY(mutex_) = 0;
    // Locks its own state: not guarded.
    providerpages::EventLog events_;
    std::map<std::string, std::map<std::string, std::string>> lastForms_ GUARDED_BY(mutex_);
    std::function<void(const std::string&)> eventListener_ GUARDED_BY(mutex_);
};
