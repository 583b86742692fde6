// The requests a page sends through the page proxy: each is a scheme task of the page's handler,
// answered into the proxy's connection; the browser's request after a redirect the handler gave
// is the rest of the same task, as on the platform.

#include <deque>
#include <functional>

#include "Platform/WebKit/DevTools/ChromiumPage.h"
#include "Platform/WebKit/DevTools/CredentialsMarker.h"
#include "Platform/WebKit/DevTools/PageProxy.h"
#include "Platform/WebKit/DevTools/ProtocolMapping.h"

namespace webpage {

namespace {

// A redirect the browser does not follow though its script did not say so (a redirect the
// browser refuses, a page that went on) ends its task after this long.
constexpr auto followUpLimit = std::chrono::seconds(30);

std::string followUpKey(const std::optional<URL>& url) {
    if (!url)
        return {};
    std::string text = url->absoluteString();
    return text.substr(0, text.find('#'));
}

}  // namespace

// The task's side of its exchanges: the current one takes its answers. After a redirect the
// exchange is spent, and what the handler answers meanwhile (a chain of redirects given at once,
// say) waits for the browser's request to the new place.
struct ChromiumPage::ProxiedClient final : WKURLSchemeTask::Client {
    using Answer = std::function<void(ProxiedClient&, WKURLSchemeTask&)>;

    std::weak_ptr<ChromiumPage> page;
    const WKURLSchemeTask* key = nullptr;
    std::weak_ptr<WKURLSchemeTask> task;
    std::shared_ptr<ProxyExchange> exchange;
    WKURLSchemeTask::RedirectDecision decision;
    // The script asked the browser not to follow redirects ("manual", "error").
    bool followsRedirects = true;
    bool spent = false;
    std::deque<Answer> waiting;

    void give(WKURLSchemeTask& answered, Answer answer) {
        if (spent) {
            waiting.push_back(std::move(answer));
            return;
        }
        answer(*this, answered);
    }
    // The browser's request after the redirect reached the page: answers go to `next`.
    void resume(std::shared_ptr<ProxyExchange> next) {
        exchange = std::move(next);
        spent = false;
        auto owner = task.lock();
        while (owner && !spent && !waiting.empty()) {
            Answer answer = std::move(waiting.front());
            waiting.pop_front();
            answer(*this, *owner);
        }
    }
    void redirected(WKURLSchemeTask& answered, URLResponsePtr response, URLRequest request) {
        const auto url = request.url();
        exchange->taskDidPerformRedirection(answered, std::move(response), std::move(request));
        spent = true;
        if (followsRedirects) {
            awaitFollowUp(url);
            return;
        }
        // The redirect was the answer: the browser asks for nothing more.
        DispatchQueue::main()->async([weak = page, key = key] {
            if (auto owner = weak.lock())
                owner->stopProxied(key);
        });
    }
    void awaitFollowUp(const std::optional<URL>& url) {
        auto owner = page.lock();
        if (!owner)
            return;
        const std::string where = followUpKey(url);
        owner->followUps_.emplace(where, owner->proxied_[key].client);
        DispatchQueue::main()->asyncAfter(followUpLimit, [weak = page, key = key, where] {
            auto owner = weak.lock();
            if (!owner)
                return;
            auto [from, to] = owner->followUps_.equal_range(where);
            for (auto it = from; it != to; ++it) {
                auto client = it->second.lock();
                if (!client || client->key != key)
                    continue;
                owner->followUps_.erase(it);
                if (auto decided = std::move(client->decision))
                    decided(std::nullopt);
                owner->stopProxied(key);
                return;
            }
        });
    }

    void taskDidPerformRedirection(WKURLSchemeTask& answered, URLResponsePtr response,
                                   URLRequest newRequest) override {
        give(answered, [response = std::move(response), newRequest = std::move(newRequest)](
                           ProxiedClient& self, WKURLSchemeTask& t) mutable {
            self.redirected(t, std::move(response), std::move(newRequest));
        });
    }
    void taskWillPerformRedirection(WKURLSchemeTask& answered, URLResponsePtr response,
                                    URLRequest proposedRequest,
                                    WKURLSchemeTask::RedirectDecision redirect) override {
        decision = std::move(redirect);
        redirected(answered, std::move(response), std::move(proposedRequest));
    }
    void taskDidReceiveResponse(WKURLSchemeTask& answered, URLResponsePtr response) override {
        give(answered,
             [response = std::move(response)](ProxiedClient& self, WKURLSchemeTask& t) mutable {
                 self.exchange->taskDidReceiveResponse(t, std::move(response));
             });
    }
    void taskDidReceiveData(WKURLSchemeTask& answered, Bytes data) override {
        give(answered, [data = std::move(data)](ProxiedClient& self, WKURLSchemeTask& t) mutable {
            self.exchange->taskDidReceiveData(t, std::move(data));
        });
    }
    void taskDidFinish(WKURLSchemeTask& answered) override {
        give(answered, [](ProxiedClient& self, WKURLSchemeTask& t) {
            self.exchange->taskDidFinish(t);
            self.ended();
        });
    }
    void taskDidFail(WKURLSchemeTask& answered, ErrorPtr error) override {
        give(answered, [error = std::move(error)](ProxiedClient& self, WKURLSchemeTask& t) mutable {
            self.exchange->taskDidFail(t, std::move(error));
            self.ended();
        });
    }
    void ended() {
        // Later: the task may be answering still.
        DispatchQueue::main()->async([weak = page, key = key] {
            if (auto owner = weak.lock())
                owner->forgetProxied(key);
        });
    }
};

void ChromiumPage::forgetProxied(const WKURLSchemeTask* task) {
    proxied_.erase(task);
    std::erase_if(followUps_, [&](const auto& entry) {
        auto client = entry.second.lock();
        return !client || client->key == task;
    });
}

std::string ChromiumPage::mainDocumentHost() const {
    auto url = mainFrameURL();
    return url && url->host() ? *url->host() : std::string();
}

bool ChromiumPage::hasDocumentOf(const std::string& origin) const {
    if (closed_ || origin.empty() || origin == "null")
        return false;
    for (const auto& [_, frame] : frames_) {
        if (frame.origin == origin)
            return true;
    }
    return false;
}

SiteForCookies ChromiumPage::siteForCookiesOfFrame(const std::string& frameId) const {
    const auto top = mainFrameURL();
    if (!top)
        return {};
    SiteForCookies site = SiteForCookies::of(*top);
    std::string id = frameId;
    for (std::size_t steps = 0; id != targetId_ && !site.isNull(); ++steps) {
        auto found = frames_.find(id);
        if (found == frames_.end() || steps > frames_.size())
            return {};
        // A frame that has shown no document yet has its parent's origin.
        if (const std::string& origin = found->second.origin; !origin.empty() && origin != "://") {
            const auto url = URL::make(origin);
            site = url ? site.narrowedTo(*url) : SiteForCookies{};
        }
        id = found->second.parentId;
    }
    return site;
}

SiteForCookies ChromiumPage::siteForCookiesOfRequest(const URLRequest& request) const {
    if (request.value("Sec-Fetch-Dest") == "document" && request.url())
        return SiteForCookies::of(*request.url());
    const auto top = mainFrameURL();
    if (!top || !request.url())
        return {};
    const SiteForCookies site = SiteForCookies::of(*top);
    bool anotherSite = false;
    bool ownSiteBelowAnother = false;
    for (const auto& [id, frame] : frames_) {
        const auto origin = id == targetId_ ? std::nullopt : URL::make(frame.origin);
        if (!origin)
            continue;
        const bool ownSite = site.isFirstPartyFor(*origin);
        anotherSite = anotherSite || !ownSite;
        ownSiteBelowAnother =
            ownSiteBelowAnother || (ownSite && siteForCookiesOfFrame(id).isNull());
    }
    // Every document of the page is of the main document's site.
    if (!anotherSite)
        return site;
    // Else the browser's fields tell which site's document asks (fields no script can set).
    const auto fetchSite = request.value("Sec-Fetch-Site");
    std::optional<URL> asking;
    if (auto origin = request.value("Origin"); origin && *origin != "null") {
        asking = URL::make(*origin);
    } else if (fetchSite == "same-origin" || fetchSite == "same-site") {
        asking = request.url();
    } else if (auto referrer = request.value("Referer")) {
        asking = URL::make(*referrer);
    }
    if (!asking) {
        // A browser says nothing of a request to a plain http server elsewhere: taken as the
        // main document's.
        return fetchSite || request.value("Origin") ? SiteForCookies{} : site;
    }
    return site.isFirstPartyFor(*asking) && !ownSiteBelowAnother ? site : SiteForCookies{};
}

void ChromiumPage::stopProxied(const WKURLSchemeTask* key) {
    auto found = proxied_.find(key);
    if (found == proxied_.end())
        return;
    const ProxiedTask entry = found->second;
    forgetProxied(key);
    // A redirect the browser will not follow is not followed here either.
    if (auto decided = std::move(entry.client->decision))
        decided(std::nullopt);
    if (entry.task->isCompleted() || entry.task->isStopped())
        return;
    WKURLSchemeTaskAccess::markStopped(*entry.task);
    entry.handler->stop(view(), entry.task);
}

void ChromiumPage::serveProxied(URLRequest request, const ScriptModes& modes,
                                std::shared_ptr<ProxyExchange> exchange) {
    auto handler = closed_ ? nullptr : handlerFor(request.url());
    auto webView = view();
    if (!handler || !webView) {
        exchange->refuse(502);
        return;
    }
    // The browser attached its cookies exactly where the request goes with credentials; its
    // script tells where the browser has none to attach.
    CredentialsMarker::removeFrom(request);
    const bool credentials = CredentialsMarker::judge(request, {}, modes.credentials);
    request.setHTTPShouldHandleCookies(credentials);
    if (auto origin = request.value("Origin");
        credentials && origin && modes.credentials == "include" &&
        !CredentialsMarker::judge(request, {}, std::string("same-origin"))) {
        exchange->requireCredentialedAccess(*origin);
    }
    if (modes.cache)
        protocol::applyCacheMode(request, *modes.cache);
    request.setMainDocumentURL(mainFrameURL());
    request.setSiteForCookies(siteForCookiesOfRequest(request));
    auto stopper = [weak = weak_from_this()](const WKURLSchemeTask* key) {
        return [weak, key] {
            if (auto page = weak.lock())
                page->stopProxied(key);
        };
    };
    // The browser's request after a redirect of one of this page's tasks.
    auto [from, to] = followUps_.equal_range(followUpKey(request.url()));
    for (auto it = from; it != to; ++it) {
        auto client = it->second.lock();
        auto entry = client ? proxied_.find(client->key) : proxied_.end();
        if (entry == proxied_.end() || entry->second.task->isStopped())
            continue;
        followUps_.erase(it);
        // A redirect leaves the request's frame as it was, though the browser now calls its
        // request another site's.
        request.setSiteForCookies(entry->second.task->request().siteForCookies());
        exchange->attach(entry->second.task, stopper(client->key));
        client->resume(exchange);
        if (auto decided = std::move(client->decision))
            decided(std::move(request));
        return;
    }
    auto client = std::make_shared<ProxiedClient>();
    auto task = std::make_shared<WKURLSchemeTask>(std::move(request), client);
    client->page = weak_from_this();
    client->key = task.get();
    client->task = task;
    client->exchange = exchange;
    client->followsRedirects = modes.followsRedirects;
    proxied_[task.get()] = ProxiedTask{task, handler, client};
    exchange->attach(task, stopper(task.get()));
    handler->start(webView, task);
}

void ChromiumPage::stopProxiedTasks() {
    auto tasks = std::move(proxied_);
    proxied_.clear();
    followUps_.clear();
    for (const auto& [_, entry] : tasks) {
        if (auto decided = std::move(entry.client->decision))
            decided(std::nullopt);
        if (!entry.task->isCompleted() && !entry.task->isStopped()) {
            WKURLSchemeTaskAccess::markStopped(*entry.task);
            entry.handler->stop(closed_ ? nullptr : view(), entry.task);
        }
        entry.client->exchange->cancel();
    }
}

}  // namespace webpage
