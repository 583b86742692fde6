#include "VeltraMobileSDK/Sources/Authentication/InvalidateOperation.h"

#include "Platform/AuthenticationServices/ASWebAuthenticationSession.h"
#include "Platform/URLLoading/HTTPCookie.h"
#include "Platform/URLLoading/HTTPCookieStorage.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "VeltraMobileSDK/Sources/Authentication/TokenEndpointRequests.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"

namespace {

constexpr const char* invalidateTag = "InvalidateOperation";

// The provider as the log names it: the site of the endpoint.
std::string providerSite(const URL& endpoint) {
    return webSiteOf(endpoint).value_or(endpoint.absoluteString());
}

}  // namespace

std::shared_ptr<LogoutRequest> LogoutRequest::make(
    const URL& webURL, const std::shared_ptr<HTTPCookieStorage>& cookies) {
    const std::string text = webURL.absoluteString();
    const URL base = text.ends_with("/") ? webURL : *URL::make(text + "/");
    const bool nativeUI = VKTVeltra::shared()->orvaneUIMode();
    auto request = std::make_shared<LogoutRequest>(
        Method::post, nativeUI ? base.appendingPathComponent("logout") : base, 60);
    request->setValue("max-age=0", "Cache-Control");
    if (!nativeUI)
        request->setHTMLFormBody(std::vector<URLQueryItem>{{"qyActivity", "Code-Security.LogOff"}});
    if (cookies) {
        for (const auto& [name, value] : HTTPCookie::requestHeaderFields(cookies->cookies(base)))
            request->setValue(value, name);
    }
    request->setShouldAuthenticate(false);
    return request;
}

InvalidateOperation::InvalidateOperation(VKTAuthenticationConfigurationPtr configuration,
                                         const VKTAuthenticationTokensPtr& tokens, bool logOff,
                                         bool refreshTokens)
    : configuration_(std::move(configuration)),
      httpSession_(
          std::make_shared<VKTHTTPSession>(URLSessionConfiguration::ephemeralConfiguration(),
                                           nullptr, std::make_shared<OperationQueue>())) {
    if (const auto webURL = VKTVeltra::shared()->webURL(); webURL && logOff) {
        const auto& proxySession = VKTWebViewProxy::shared()->httpSession();
        tasks_.push_back(httpSession_->send<VKTHTTPResponse>(
            LogoutRequest::make(*webURL, proxySession->configuration()->httpCookieStorage())));
    }
    if (!tokens)
        return;
    if (const auto& endpoint = configuration_->tokenRevocationEndpointURL())
        revoke(tokens->original(), *endpoint, configuration_->clientID(),
               configuration_->clientSecret(), refreshTokens);
    else
        VKTLogWarning(invalidateTag, [&] {
            return "The provider " + providerSite(configuration_->tokenEndpointURL()) +
                   " has no revocation endpoint: its tokens stay valid until they expire or its "
                   "sign-out ends the grant.";
        });
    const auto& exchangeEndpoint = configuration_->exchangeTokenRevocationEndpointURL();
    if (configuration_->shouldExchangeTokens() && exchangeEndpoint && tokens->exchanged())
        revoke(*tokens->exchanged(), *exchangeEndpoint, configuration_->exchangeTokenClientID(),
               configuration_->exchangeTokenClientSecret(), refreshTokens);
}

void InvalidateOperation::revoke(const TokenResponse& tokens, const URL& endpoint,
                                 const std::string& clientID,
                                 const std::optional<std::string>& clientSecret,
                                 bool refreshToken) {
    std::vector<std::string> revoked;
    if (tokens.idToken)
        revoked.push_back(*tokens.idToken);
    revoked.push_back(tokens.accessToken);
    if (tokens.refreshToken && refreshToken)
        revoked.push_back(*tokens.refreshToken);
    const auto provider = providerSite(endpoint);
    for (const auto& token : revoked) {
        // Nothing waits for the answer; a refusal (a provider that revokes only for clients that
        // authenticate, one without revocation) is written down, without the token.
        tasks_.push_back(httpSession_->send<VKTHTTPResponse>(
            RevokeTokenRequest::make(endpoint, token, clientID, clientSecret),
            [provider](Result<std::shared_ptr<VKTHTTPResponse>> result) {
                if (result)
                    return;
                const auto* http = dynamic_cast<const VKTHTTPError*>(result.error().get());
                const auto status = http ? http->statusCode().rawValue : 0;
                VKTLogWarning(invalidateTag, [&] {
                    if (status == 404 || status == 405 || status == 501)
                        return "The provider " + provider +
                               " cannot revoke tokens: its revocation endpoint answered " +
                               std::to_string(status) +
                               ". Its tokens stay valid until they expire or its sign-out ends "
                               "the grant.";
                    return http && http->statusCode() != VKTHTTPError::StatusCode::unknown
                               ? "The provider " + provider +
                                     " refused to revoke a token: status " +
                                     std::to_string(status) + "."
                               : "A token could not be revoked at " + provider + ": " +
                                     result.error()->localizedDescription();
                });
            }));
    }
}

void InvalidateOperation::execute() {
    for (const auto& task : tasks_) {
        task->setShouldReauthenticateWhenUnauthorized(false);
        task->resume();
    }
    tasks_.clear();
    httpSession_->finishTasksAndInvalidate();
    finish();
}
