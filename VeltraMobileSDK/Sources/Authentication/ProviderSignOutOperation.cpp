#include "VeltraMobileSDK/Sources/Authentication/ProviderSignOutOperation.h"

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/MainThread.h"
#include "VeltraMobileSDK/Sources/Authentication/AuthorizationOperation.h"
#include "VeltraMobileSDK/Sources/Authentication/TokenEndpointRequests.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTIDToken.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTJSONResponse.h"

namespace {

constexpr const char* signOutTag = "ProviderSignOutOperation";

bool isSignOutPage(const URL& url) {
    const auto scheme = asciiLowercase(url.scheme().value_or(""));
    return (scheme == "http" || scheme == "https") && url.host().has_value();
}

}  // namespace

ProviderSignOutOperation::ProviderSignOutOperation(VKTAuthenticationConfigurationPtr configuration,
                                                   const VKTAuthenticationTokensPtr& tokens)
    : configuration_(std::move(configuration)), browser_(ASWebAuthenticationSession::browser()) {
    veltra::checkOnMainThread();
    if (tokens)
        idToken_ = tokens->original().idToken;
    auto issuer = configuration_->issuer();
    if (!issuer && idToken_) {
        if (const auto decoded = VKTIDToken::decode(*idToken_);
            decoded && configuration_->isProviderIssuer(decoded.value().issuer()))
            issuer = decoded.value().issuer();
    }
    if (issuer)
        discovery_ = DiscoveryAnswer::documentURL(*issuer);
}

std::optional<URL> ProviderSignOutOperation::endSessionURL(
    const URL& endpoint, const VKTAuthenticationConfiguration& configuration,
    const std::optional<std::string>& idToken, const std::string& state) {
    URLComponents components(endpoint);
    auto items = components.queryItems().value_or(std::vector<URLQueryItem>{});
    if (idToken)
        items.push_back({"id_token_hint", *idToken});
    items.push_back({"client_id", configuration.clientID()});
    items.push_back(
        {"post_logout_redirect_uri", configuration.redirectEndpointURL().absoluteString()});
    items.push_back({"state", state});
    components.setQueryItems(items);
    return components.url();
}

void ProviderSignOutOperation::execute() {
    auto self = std::static_pointer_cast<ProviderSignOutOperation>(shared_from_this());
    DispatchQueue::main()->async([self] {
        if (!self->browser_ || self->isCancelled())
            return self->forgetAndFinish();
        if (!self->discovery_)
            return self->visit(std::nullopt);
        auto request = KeySetRequest::make(*self->discovery_);
        request->setTimeoutInterval(static_cast<double>(stepLimit.count()));
        using Answer = VKTJSONResponse<DiscoveryAnswer>;
        auto task = VKTHTTPSession::shared()->send<Answer>(
            std::move(request), [self](Result<std::shared_ptr<Answer>> result) {
                std::optional<URL> endpoint;
                if (result && result.value()->jsonBody())
                    endpoint = result.value()->jsonBody().value().endSessionEndpoint;
                DispatchQueue::main()->async([self, endpoint] { self->visit(endpoint); });
            });
        task->setShouldReauthenticateWhenUnauthorized(false);
        task->resume();
    });
}

void ProviderSignOutOperation::visit(const std::optional<URL>& endpoint) {
    veltra::checkOnMainThread();
    if (forgetting_)
        return;
    endpoint_ = endpoint;
    const auto url = endpoint && isSignOutPage(*endpoint) && !isCancelled()
                         ? endSessionURL(*endpoint, *configuration_, idToken_, randomBase64URL(16))
                         : std::nullopt;
    if (!url)
        return forgetAndFinish();
    std::weak_ptr<ProviderSignOutOperation> weak =
        std::static_pointer_cast<ProviderSignOutOperation>(shared_from_this());
    // The page ends at the redirect URI; a provider that asks the person first, or that does not
    // answer, is left after the bound.
    armTimer([weak] {
        veltra::checkOnMainThread();
        if (auto self = weak.lock()) {
            VKTLogInfo(signOutTag, "The provider's sign-out page did not come back in time.");
            if (self->visit_)
                self->visit_->close();
        }
    });
    visit_ = browser_->openUnseen(*url, configuration_->redirectEndpointURL().scheme().value_or(""),
                                  [weak](std::optional<URL>, ErrorPtr error) {
                                      DispatchQueue::main()->async([weak, error] {
                                          auto self = weak.lock();
                                          if (!self)
                                              return;
                                          if (error)
                                              VKTLogInfo(signOutTag, [&] {
                                                  return "The provider's sign-out page ended: " +
                                                         error->localizedDescription();
                                              });
                                          self->forgetAndFinish();
                                      });
                                  });
}

void ProviderSignOutOperation::armTimer(UniqueFunction<void()> onTimeOut) {
    veltra::checkOnMainThread();
    timer_ = DispatchQueue::main()->asyncAfter(stepLimit, std::move(onTimeOut));
}

void ProviderSignOutOperation::forgetAndFinish() {
    veltra::checkOnMainThread();
    if (forgetting_)
        return;
    forgetting_ = true;
    if (timer_)
        timer_->cancel();
    visit_.reset();
    if (!browser_)
        return finish();
    // The provider's pages, and its sign-out page when it lives elsewhere.
    std::vector<URL> sites{configuration_->authorizationEndpointURL()};
    if (endpoint_ && endpoint_->host() != sites.front().host())
        sites.push_back(*endpoint_);
    auto left = std::make_shared<std::size_t>(sites.size());
    auto self = std::static_pointer_cast<ProviderSignOutOperation>(shared_from_this());
    for (const auto& site : sites) {
        browser_->forgetSite(site, [self, left] {
            if (--*left == 0)
                self->finish();
        });
    }
}

void ProviderSignOutOperation::cancel() {
    VKTOperation::cancel();
    std::weak_ptr<ProviderSignOutOperation> weak =
        std::static_pointer_cast<ProviderSignOutOperation>(shared_from_this());
    DispatchQueue::main()->async([weak] {
        veltra::checkOnMainThread();
        if (auto self = weak.lock(); self && self->visit_)
            self->visit_->close();
    });
}
