/*
 * Builds and sends the requests that end a login at the servers: the web application's log-off and
 * one revocation per token. The constructor sorts each client's tokens. Those with a known
 * revocation endpoint become waiting entries in `tasks_`, and those whose provider document must
 * first be fetched go to `discoveries_`. execute() then starts the waiting tasks, fetches the
 * missing documents and finishes without waiting. Later answers revoke through the same
 * `httpSession_`, so that session may be closed only after the last document's handler has created
 * its tasks.
 */
#include "VeltraMobileSDK/Sources/Authentication/InvalidateOperation.h"

#include "Platform/AuthenticationServices/ASWebAuthenticationSession.h"
#include "Platform/Foundation/URLOrigin.h"
#include "Platform/URLLoading/HTTPCookie.h"
#include "Platform/URLLoading/HTTPCookieStorage.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "VeltraMobileSDK/Sources/Authentication/ProviderDocumentCache.h"
#include "VeltraMobileSDK/Sources/Authentication/TokenEndpointRequests.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTJSONResponse.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"

namespace {

constexpr const char* invalidateTag = "InvalidateOperation";

// The provider as the log names it: the site of the endpoint.
std::string providerSite(const URL& endpoint) {
    // An endpoint without a web site is named by its whole URL, so the log line still points
    // somewhere.
    return webSiteOf(endpoint).value_or(endpoint.absoluteString());
}

}  // namespace

std::shared_ptr<LogoutRequest> LogoutRequest::make(
    const URL& webURL, const std::shared_ptr<HTTPCookieStorage>& cookies) {
    const std::string text = webURL.absoluteString();
    // The slash makes the path a directory, for example "/app" becomes "/app/"; a URL that already
    // ends in one is used unchanged.
    const URL base = text.ends_with("/") ? webURL : *URL::make(text + "/");
    const bool nativeUI = VKTVeltra::shared()->orvaneUIMode();
    auto request = std::make_shared<LogoutRequest>(
        Method::post, nativeUI ? base.appendingPathComponent("logout") : base, 60);
    request->setValue("max-age=0", "Cache-Control");
    if (!nativeUI)
        request->setHTMLFormBody(std::vector<URLQueryItem>{{"qyActivity", "Code-Security.LogOff"}});
    // The sending session is ephemeral and starts with a cookie store of its own, so the browser
    // session's cookies must be copied in as headers. They are chosen for `base`, also in
    // native-UI mode, where the request itself goes to "logout" below it.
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
      refreshTokens_(refreshTokens),
      httpSession_(
          std::make_shared<VKTHTTPSession>(URLSessionConfiguration::ephemeralConfiguration(),
                                           nullptr, std::make_shared<OperationQueue>())) {
    // `httpSession_` must already exist here, as the log-off and the revocations are created on it
    // straight away; nothing is sent before execute() resumes them.
    if (const auto webURL = VKTVeltra::shared()->webURL(); webURL && logOff) {
        const auto& proxySession = VKTWebViewProxy::shared()->httpSession();
        tasks_.push_back(httpSession_->send<VKTHTTPResponse>(
            LogoutRequest::make(*webURL, proxySession->configuration()->httpCookieStorage())));
    }
    if (!tokens)
        return;
    const auto& original = tokens->original();
    // The braces fill Revocation in its field order, so a field added or moved there has to be
    // matched here and in the exchange client's call below.
    prepare({original, configuration_->clientID(), configuration_->clientSecret(),
             configuration_->tokenEndpointURL(),
             DiscoveryAnswer::providerDocumentURL(*configuration_, original.idToken),
             [configuration = configuration_](const std::string& issuer) {
                 return configuration->isProviderIssuer(issuer);
             }},
            configuration_->tokenRevocationEndpointURL());
    // The exchanged tokens belong to a second client with its own ID, secret and endpoints, so
    // they get a separate Revocation.
    if (!configuration_->shouldExchangeTokens() || !tokens->exchanged())
        return;
    // The exchange client's provider is the server of its token endpoint.
    const auto exchange = configuration_->exchangeTokenEndpointURL();
    // Without a site there is no document to look up, which leaves only the configured endpoint or
    // the warning in revokeAt().
    const auto site = webSiteOf(exchange);
    prepare({*tokens->exchanged(), configuration_->exchangeTokenClientID(),
             configuration_->exchangeTokenClientSecret(), exchange,
             site ? DiscoveryAnswer::documentURL(*site) : std::nullopt,
             [exchange](const std::string& issuer) {
                 // Only the origin counts: an issuer that differs from the exchange endpoint in
                 // its path passes, one with another scheme, host or port does not, nor does text
                 // that is no URL.
                 const auto url = URL::make(issuer);
                 return url && isSameOrigin(*url, exchange);
             }},
            configuration_->exchangeTokenRevocationEndpointURL());
}

// Takes the first way that fits: the configured endpoint, a kept document, or a fetch left to
// execute(). If `configured` is the application server's but the token endpoint is another
// provider's, the condition is false and the document decides. With no service URL, `ofServer` is
// false for everything and a configured endpoint is used as it stands.
void InvalidateOperation::prepare(Revocation revocation, const std::optional<URL>& configured) {
    // The application server's endpoints serve the tokens of its own OAuth only.
    const auto service = VKTVeltra::shared()->serviceURL();
    const auto ofServer = [&](const URL& url) { return service && isSameOrigin(url, *service); };
    if (configured && (!ofServer(*configured) || ofServer(revocation.tokenEndpoint))) {
        for (auto& task : revoke(revocation, *configured))
            tasks_.push_back(std::move(task));
        return;
    }
    std::optional<DiscoveryAnswer> document;
    if (revocation.discovery) {
        const auto kept = ProviderDocumentCache::shared().find(*revocation.discovery);
        if (!kept) {
            discoveries_.push_back(std::move(revocation));
            return;
        }
        document = DiscoveryAnswer::decode(*kept);
    }
    for (auto& task : revokeAt(revocation, document))
        tasks_.push_back(std::move(task));
}

// Kept and freshly fetched documents both pass through here, so the issuer check covers them
// alike. A missing document, issuer or endpoint ends in the warning and an empty list, which
// callers can loop over without a special case.
std::vector<std::shared_ptr<VKTAnyHTTPSessionTask>> InvalidateOperation::revokeAt(
    const Revocation& revocation, const std::optional<DiscoveryAnswer>& document) {
    if (document && document->issuer && revocation.isIssuer(*document->issuer) &&
        document->revocationEndpoint &&
        DiscoveryAnswer::isProviderEndpoint(*document->revocationEndpoint))
        return revoke(revocation, *document->revocationEndpoint);
    VKTLogWarning(invalidateTag, [&] {
        return "The provider " + providerSite(revocation.tokenEndpoint) +
               " has no revocation endpoint: its tokens stay valid until they expire or its "
               "sign-out ends the grant.";
    });
    return {};
}

// Creates one suspended task per token: with all three present and `refreshTokens_` set, that is
// ID, access and refresh token in this order. The caller has to resume them.
std::vector<std::shared_ptr<VKTAnyHTTPSessionTask>> InvalidateOperation::revoke(
    const Revocation& revocation, const URL& endpoint) {
    const auto& tokens = revocation.tokens;
    std::vector<std::string> revoked;
    if (tokens.idToken)
        revoked.push_back(*tokens.idToken);
    revoked.push_back(tokens.accessToken);
    if (tokens.refreshToken && refreshTokens_)
        revoked.push_back(*tokens.refreshToken);
    const auto provider = providerSite(endpoint);
    std::vector<std::shared_ptr<VKTAnyHTTPSessionTask>> tasks;
    for (const auto& token : revoked) {
        // Nothing waits for the answer; a refusal (a provider that revokes only for clients that
        // authenticate, one without revocation) is written down, without the token.
        tasks.push_back(httpSession_->send<VKTHTTPResponse>(
            RevokeTokenRequest::make(endpoint, token, revocation.clientID, revocation.clientSecret),
            [provider](Result<std::shared_ptr<VKTHTTPResponse>> result) {
                if (result)
                    return;
                const auto* http = dynamic_cast<const VKTHTTPError*>(result.error().get());
                // Zero stands for a failure that carried no HTTP status, such as a lost
                // connection; it matches none of the codes below and ends in the error's own
                // description.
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
        // Set here as well as in execute(), because tasks made by a document's handler never pass
        // through the loop there. Without it a 401 could start a new login in the middle of a
        // log-off.
        tasks.back()->setShouldReauthenticateWhenUnauthorized(false);
    }
    return tasks;
}

void InvalidateOperation::execute() {
    for (const auto& task : tasks_) {
        // This also covers the log-off request, for which the constructor does not set the flag.
        task->setShouldReauthenticateWhenUnauthorized(false);
        task->resume();
    }
    // From here on tasks() is empty, so a caller that wants to look at the prepared tasks must do
    // so before the operation runs.
    tasks_.clear();
    // The session ends once the revocations that wait for a provider's document went out.
    pendingDiscoveries_ = discoveries_.size();
    // Invalidating lets running tasks complete but allows no new ones, which is right only when no
    // document is still awaited.
    if (discoveries_.empty())
        httpSession_->finishTasksAndInvalidate();
    // The handlers hold the operation strongly, since they read `discoveries_` and use the session
    // after finish() has already been called.
    auto self = std::static_pointer_cast<InvalidateOperation>(shared_from_this());
    for (std::size_t index = 0; index < discoveries_.size(); ++index) {
        using Answer = VKTJSONResponse<DiscoveryAnswer>;
        const auto& url = *discoveries_[index].discovery;
        auto task = httpSession_->send<Answer>(
            KeySetRequest::make(url), [self, index](Result<std::shared_ptr<Answer>> result) {
                const auto& revocation = self->discoveries_[index];
                std::optional<DiscoveryAnswer> document;
                // A failed fetch or an answer without a JSON body leaves `document` empty, and
                // revokeAt() then logs that the tokens stay valid.
                if (result && result.value()->jsonBody()) {
                    document = result.value()->jsonBody().value();
                    ProviderDocumentCache::shared().keep(*revocation.discovery, document->encode(),
                                                         result.value()->headerFields());
                }
                for (const auto& revoke : self->revokeAt(revocation, document))
                    revoke->resume();
                // The revocations above must be created before this count drops. With two
                // documents the first answer takes it from 2 to 1 and the session stays open; the
                // second reaches 0 and closes it. The atomic decrement lets exactly one handler
                // see zero.
                if (--self->pendingDiscoveries_ == 0)
                    self->httpSession_->finishTasksAndInvalidate();
            });
        task->setShouldReauthenticateWhenUnauthorized(false);
        task->resume();
    }
    finish();
}
