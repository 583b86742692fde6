// The requests a page sends through the page proxy: each is a scheme task of the page's handler,
// answered into the proxy's connection; the browser's request after a redirect the handler gave
// is the rest of the same task, as on the platform.

#include <deque>
#include <functional>

#include "Platform/WebKit/DevTools/ChromiumPage.h"
#include "Platform/WebKit/DevTools/CredentialsMarker.h"
#include "Platform/WebKit/DevTools/PageProxy.h"

namespace webpage {

namespace {

// A redirect the browser does not follow (a script's "manual" or "error" mode) ends its task
// after this long.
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
        awaitFollowUp(url);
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
                owner->forgetProxied(key);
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

void ChromiumPage::serveProxied(URLRequest request, std::shared_ptr<ProxyExchange> exchange) {
    auto handler = closed_ ? nullptr : handlerFor(request.url());
    auto webView = view();
    if (!handler || !webView) {
        exchange->refuse(502);
        return;
    }
    // The browser attached its cookies exactly where the request goes with credentials, the
    // web view's marker among them.
    request.setHTTPShouldHandleCookies(
        CredentialsMarker::shared().takeFrom(request, {}, connection_));
    request.setMainDocumentURL(mainFrameURL());
    auto stopper = [weak = weak_from_this()](const WKURLSchemeTask* key) {
        return [weak, key] {
            auto page = weak.lock();
            if (!page)
                return;
            auto found = page->proxied_.find(key);
            if (found == page->proxied_.end())
                return;
            const ProxiedTask entry = found->second;
            page->forgetProxied(key);
            WKURLSchemeTaskAccess::markStopped(*entry.task);
            entry.client->decision = nullptr;
            entry.handler->stop(page->view(), entry.task);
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
