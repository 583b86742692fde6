#pragma once
// The server side of a log-off outside the cloud mode: the web application's log-off request,
// carrying the browser session's cookies, and the revocation of every token, all sent on a
// session of their own when the operation runs and never awaited: the operation finishes at
// once and no answer is read, retried or re-authenticated.

#include <memory>
#include <vector>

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

  protected:
    void execute() override;

  private:
    void revoke(const TokenResponse& tokens, const URL& endpoint, const std::string& clientID,
                const std::optional<std::string>& clientSecret, bool refreshToken);

    VKTAuthenticationConfigurationPtr configuration_;
    std::shared_ptr<VKTHTTPSession> httpSession_;
    std::vector<std::shared_ptr<VKTAnyHTTPSessionTask>> tasks_;
};
