#pragma once
// The server side of a log-off outside the cloud mode: the web application's log-off request,
// carrying the browser session's cookies, and the revocation of every token, all sent on a
// session of their own when the operation runs and never awaited: the operation finishes at
// once and no answer is read, retried or re-authenticated.
// A token goes only to the server of its issuer: to the configured revocation endpoint, unless
// that is the application server's own while the token came from another provider (the
// defaults name the application server's), else to the revocation_endpoint of the provider's
// discovery document, else nowhere, which the log says.

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "VeltraMobileSDK/Sources/Authentication/TokenEndpointRequests.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationConfiguration.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationTokens.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperation.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTMLFormRequest.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"

class HTTPCookieStorage;

// POST of the web application URL (+ "logout" in native-UI mode) with the storage's cookies.
struct LogoutRequest : VKTHTMLFormRequest {
    using VKTHTMLFormRequest::VKTHTMLFormRequest;
    static std::shared_ptr<LogoutRequest> make(const URL& webURL,
                                               const std::shared_ptr<HTTPCookieStorage>& cookies);
};

class InvalidateOperation : public VKTOperation {
  public:
    // Main thread: the requests are prepared now, before the session deletes the cookies.
    // Without `logOff`, only the revocations: for tokens of an answer the client refused; without
    // `refreshTokens`, of the other tokens only (a refused refresh answer's refresh token is the
    // session's next, and revoking it would end the grant at many providers).
    InvalidateOperation(VKTAuthenticationConfigurationPtr configuration,
                        const VKTAuthenticationTokensPtr& tokens, bool logOff = true,
                        bool refreshTokens = true);

    const std::vector<std::shared_ptr<VKTAnyHTTPSessionTask>>& tasks() const { return tasks_; }
    // The session of the requests, which ends once the last of them went out.
    const std::shared_ptr<VKTHTTPSession>& httpSession() const { return httpSession_; }

  protected:
    void execute() override;

  private:
    // One client's tokens and where they may be revoked.
    struct Revocation {
        TokenResponse tokens;
        std::string clientID;
        std::optional<std::string> clientSecret;
        URL tokenEndpoint;  // where they came from
        std::optional<URL> discovery;
        // Whether a discovery document naming this issuer is the provider's own.
        std::function<bool(const std::string&)> isIssuer;
    };

    // Revokes at the endpoint the configuration names for the tokens' issuer, else at the one
    // its kept discovery document names; else the document is fetched when the operation runs.
    void prepare(Revocation revocation, const std::optional<URL>& configured);
    // Revokes at the document's revocation endpoint, when it is the provider's own; else says
    // that there is none.
    std::vector<std::shared_ptr<VKTAnyHTTPSessionTask>> revokeAt(
        const Revocation& revocation, const std::optional<DiscoveryAnswer>& document);
    std::vector<std::shared_ptr<VKTAnyHTTPSessionTask>> revoke(const Revocation& revocation,
                                                               const URL& endpoint);

    VKTAuthenticationConfigurationPtr configuration_;
    const bool refreshTokens_;
    // Set by the constructor; read by execute() and the document answers' handlers.
    std::vector<Revocation> discoveries_;
    std::atomic<std::size_t> pendingDiscoveries_{0};
    std::shared_ptr<VKTHTTPSession> httpSession_;
    std::vector<std::shared_ptr<VKTAnyHTTPSessionTask>> tasks_;
};
