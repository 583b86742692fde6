#include "VeltraMobileSDK/Sources/Authentication/ProviderSignOutOperation.h"

#include "Platform/Foundation/MainThread.h"
#include "VeltraMobileSDK/Sources/Authentication/AuthorizationOperation.h"
#include "VeltraMobileSDK/Sources/Authentication/ProviderDocumentCache.h"
#include "VeltraMobileSDK/Sources/Authentication/TokenEndpointRequests.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTJSONResponse.h"

namespace {

constexpr const char* signOutTag = "ProviderSignOutOperation";

// The provider as the log names it: the site of its pages.
std::string providerName(const VKTAuthenticationConfiguration& configuration) {
    return webSiteOf(configuration.authorizationEndpointURL())
        .value_or(configuration.authorizationEndpointURL().absoluteString());
}

}  // namespace

ProviderSignOutOperation::ProviderSignOutOperation(VKTAuthenticationConfigurationPtr configuration,
                                                   const VKTAuthenticationTokensPtr& tokens,
                                                   Reason reason,
                                                   const std::optional<std::string>& responseIssuer)
    : configuration_(std::move(configuration)),
      reason_(reason),
      browser_(ASWebAuthenticationSession::browser()) {
    veltra::checkOnMainThread();
    std::optional<std::string> idToken;
    if (tokens)
        idToken = tokens->original().idToken;
    // A refused sign-in's ID token is believed for nothing, not even as a hint.
    if (reason_ != Reason::refusedSignIn)
        idToken_ = idToken;
    discovery_ = DiscoveryAnswer::providerDocumentURL(*configuration_, idToken, responseIssuer);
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
        veltra::checkOnMainThread();
        self->executing_ = true;
        if (!self->browser_ || self->hurried_)
            return self->forgetAndFinish();
        if (self->hastened_)
            self->endAfter(signInGrace, true);
        if (!self->discovery_)
            return self->visit(std::nullopt);
        // The document the sign-in or a refresh kept, while it may be kept.
        if (const auto kept = ProviderDocumentCache::shared().find(*self->discovery_))
            return self->endAt(DiscoveryAnswer::decode(*kept), true);
        auto request = KeySetRequest::make(*self->discovery_);
        request->setTimeoutInterval(static_cast<double>(stepLimit.count()));
        using Answer = VKTJSONResponse<DiscoveryAnswer>;
        auto task = VKTHTTPSession::shared()->send<Answer>(
            std::move(request), [self](Result<std::shared_ptr<Answer>> result) {
                const bool had = result && result.value()->jsonBody();
                const auto document = had ? result.value()->jsonBody().value() : DiscoveryAnswer{};
                if (had)
                    ProviderDocumentCache::shared().keep(*self->discovery_, document.encode(),
                                                         result.value()->headerFields());
                DispatchQueue::main()->async([self, document, had] { self->endAt(document, had); });
            });
        task->setShouldReauthenticateWhenUnauthorized(false);
        task->resume();
    });
}

void ProviderSignOutOperation::endAt(const DiscoveryAnswer& document, bool had) {
    veltra::checkOnMainThread();
    // Only the provider's own document says where its session ends.
    std::optional<URL> endpoint;
    if (had && document.issuer && configuration_->isProviderIssuer(*document.issuer))
        endpoint = document.endSessionEndpoint;
    if (!endpoint)
        VKTLogInfo(signOutTag, [&] {
            return "The provider " + providerName(*configuration_) +
                   (had ? " names no end_session_endpoint" : " publishes no discovery document") +
                   ": its own session cannot be ended from the device, which forgets it.";
        });
    visit(endpoint);
}

void ProviderSignOutOperation::visit(const std::optional<URL>& endpoint) {
    veltra::checkOnMainThread();
    if (forgetting_)
        return;
    if (!endpoint)
        return forgetAndFinish();
    if (!DiscoveryAnswer::isProviderEndpoint(*endpoint)) {
        VKTLogWarning(signOutTag, [&] {
            return "The provider " + providerName(*configuration_) +
                   " names an end_session_endpoint that is not https: it is not opened.";
        });
        return forgetAndFinish();
    }
    endpoint_ = endpoint;
    const auto url = hurried_
                         ? std::nullopt
                         : endSessionURL(*endpoint, *configuration_, idToken_, randomBase64URL(16));
    if (!url)
        return forgetAndFinish();
    std::weak_ptr<ProviderSignOutOperation> weak =
        std::static_pointer_cast<ProviderSignOutOperation>(shared_from_this());
    // The page ends at the redirect URI; a provider that does not answer is left after the bound,
    // while a page the person sees waits for them.
    if (!hastened_)
        endAfter(stepLimit, false);
    // Only the person who logged off is asked to confirm it.
    visit_ =
        browser_->openUnseen(*url, configuration_->redirectEndpointURL().scheme().value_or(""),
                             reason_ == Reason::logOff, [weak](std::optional<URL>, ErrorPtr error) {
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

void ProviderSignOutOperation::endAfter(Clock::Duration delay, bool evenShown) {
    veltra::checkOnMainThread();
    if (timer_)
        timer_->cancel();
    std::weak_ptr<ProviderSignOutOperation> weak =
        std::static_pointer_cast<ProviderSignOutOperation>(shared_from_this());
    timer_ = DispatchQueue::main()->asyncAfter(delay, [weak, evenShown] {
        veltra::checkOnMainThread();
        auto self = weak.lock();
        if (!self || self->forgetting_)
            return;
        if (self->visit_ && self->visit_->isShown() && !evenShown)
            return;
        // The provider answered in time and its page is being judged: one that waits for the
        // person is shown to them, one that does not ends the visit, within the rest. Once.
        if (self->visit_ && self->visit_->isResting() && !evenShown && !self->judging_) {
            self->judging_ = true;
            return self->endAfter(judgeLimit, false);
        }
        // The provider answered in time and its page still loads what it needs: it is waited
        // for, as a browser would, until the page's own bound. Once.
        if (self->visit_ && self->visit_->hasAnswered() && !evenShown && !self->loadingPage_) {
            self->loadingPage_ = true;
            return self->endAfter(pageLimit - stepLimit, false);
        }
        VKTLogInfo(signOutTag, "The provider's sign-out did not come back in time.");
        if (self->visit_)
            self->visit_->close();
        else
            self->forgetAndFinish();
    });
}

void ProviderSignOutOperation::hasten() {
    veltra::checkOnMainThread();
    if (hastened_ || forgetting_)
        return;
    hastened_ = true;
    // Not under way yet: the grace counts from its start.
    if (executing_)
        endAfter(signInGrace, true);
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
    // Every site the sign-in went to, the provider's pages and its sign-out page among them.
    auto sites = browser_->visitedSites();
    sites.push_back(configuration_->authorizationEndpointURL());
    if (endpoint_)
        sites.push_back(*endpoint_);
    auto self = std::static_pointer_cast<ProviderSignOutOperation>(shared_from_this());
    browser_->forgetSites(sites, [self] { self->finish(); });
}

void ProviderSignOutOperation::cancel() {
    // Not cancelled as operations are: an operation cancelled before it ran would never run, and
    // the provider's cookies would stay for the next person.
    hurried_ = true;
    std::weak_ptr<ProviderSignOutOperation> weak =
        std::static_pointer_cast<ProviderSignOutOperation>(shared_from_this());
    DispatchQueue::main()->async([weak] {
        veltra::checkOnMainThread();
        if (auto self = weak.lock(); self && self->visit_)
            self->visit_->close();
    });
}
