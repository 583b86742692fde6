#include "VeltraMobileSDK/Sources/Authentication/InvalidateOperation.h"

#include "Platform/URLLoading/HTTPCookie.h"
#include "Platform/URLLoading/HTTPCookieStorage.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "VeltraMobileSDK/Sources/Authentication/TokenEndpointRequests.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"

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
                                         const VKTAuthenticationTokensPtr& tokens, bool logOff)
    : configuration_(std::move(configuration)),
      httpSession_(
          std::make_shared<VKTHTTPSession>(URLSessionConfiguration::ephemeralConfiguration(),
                                           nullptr, std::make_shared<OperationQueue>())) {
    if (const auto webURL = VKTVeltra::shared()->webURL(); webURL && logOff) {
        const auto& proxySession = VKTWebViewProxy::shared()->httpSession();
        tasks_.push_back(httpSession_->send(
            LogoutRequest::make(*webURL, proxySession->configuration()->httpCookieStorage())));
    }
    if (!tokens)
        return;
    if (const auto& endpoint = configuration_->tokenRevocationEndpointURL())
        revoke(tokens->original(), *endpoint, configuration_->clientID(),
               configuration_->clientSecret());
    const auto& exchangeEndpoint = configuration_->exchangeTokenRevocationEndpointURL();
    if (configuration_->shouldExchangeTokens() && exchangeEndpoint && tokens->exchanged())
        revoke(*tokens->exchanged(), *exchangeEndpoint, configuration_->exchangeTokenClientID(),
               configuration_->exchangeTokenClientSecret());
}

void InvalidateOperation::revoke(const TokenResponse& tokens, const URL& endpoint,
                                 const std::string& clientID,
                                 const std::optional<std::string>& clientSecret) {
    std::vector<std::string> revoked;
    if (tokens.idToken)
        revoked.push_back(*tokens.idToken);
    revoked.push_back(tokens.accessToken);
    if (tokens.refreshToken)
        revoked.push_back(*tokens.refreshToken);
    for (const auto& token : revoked)
        tasks_.push_back(
            httpSession_->send(RevokeTokenRequest::make(endpoint, token, clientID, clientSecret)));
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
