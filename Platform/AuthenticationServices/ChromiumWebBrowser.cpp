#include "Platform/AuthenticationServices/ChromiumWebBrowser.h"

#include "Platform/AuthenticationServices/WebAuthenticationSheet.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/URLLoading/URLResponse.h"
#include "Platform/WebKit/DevTools/DevToolsConnection.h"
#include "Platform/WebKit/WKNavigationDelegate.h"
#include "Platform/WebKit/WKWebView.h"
#include "Platform/WebKit/WKWebsiteDataStore.h"

namespace {

// Whether a page asks a person something they can answer: a shown, enabled control that sends a
// form (inside it, or naming it as a provider's sign-out page does), outside the navigation bar,
// whose menu button or search box every page of a site has, error pages too.
constexpr const char* sendsAFormScript = R"JS((() => {
  const controls = document.querySelectorAll('button, input[type=submit], input[type=image]');
  return Array.prototype.some.call(controls, control =>
    control.form && (control.type === 'submit' || control.type === 'image') &&
    !control.disabled && control.getClientRects().length > 0 &&
    getComputedStyle(control).visibility === 'visible' &&
    !control.closest('nav, [role=navigation]'));
})())JS";

}  // namespace

class ChromiumWebBrowser::Visit : public ASWebAuthenticationVisit,
                                  public WKNavigationDelegate,
                                  public std::enable_shared_from_this<Visit> {
  public:
    // How long an unseen page must rest, loaded and going nowhere, to count as waiting for a
    // person: a page that moves on by itself (a form its script submits) does so at once.
    static constexpr auto restLimit = std::chrono::milliseconds(1500);

    // An unseen visit (`showWhenWaiting` counts only for one) shows its page only once the page
    // waits for a person.
    Visit(std::string callbackScheme, std::shared_ptr<std::set<std::string>> sites, bool unseen,
          bool showWhenWaiting, Completion completion)
        : callbackScheme_(asciiLowercase(callbackScheme)),
          sites_(std::move(sites)),
          unseen_(unseen),
          showWhenWaiting_(showWhenWaiting),
          completion_(std::move(completion)) {}

    void show(const URL& url, bool inSheet) {
        if (const auto site = webSiteOf(url))
            sites_->insert(*site);
        webView_ = WKWebView::make();
        webView_->configuration()->setWebsiteDataStore(WKWebsiteDataStore::defaultDataStore());
        webView_->setNavigationDelegate(weak_from_this());
        if (inSheet)
            presentSheet(url.host().value_or(""));
        webView_->load(URLRequest(url));
    }
    const std::shared_ptr<WKWebView>& webView() const { return webView_; }
    bool isShown() const override { return !unseen_ || sheet_ != nullptr; }
    bool isResting() const override { return resting_; }
    bool hasAnswered() const override { return committed_; }

    void close() override {
        std::weak_ptr<Visit> weak = weak_from_this();
        DispatchQueue::main()->async([weak] {
            if (auto self = weak.lock())
                self->end(std::nullopt, makeWebAuthenticationSessionError(
                                            ASWebAuthenticationSessionErrorCode::canceledLogin));
        });
    }

    void decidePolicyForNavigationAction(
        const WebViewPtr&, const WKNavigationAction& action,
        CompletionHandler<void(WKNavigationActionPolicy)> decisionHandler) override {
        const auto& url = action.request().url();
        // Every site a page or a redirect of the visit went to may keep a sign-in.
        if (const auto site = url ? webSiteOf(*url) : std::nullopt)
            sites_->insert(*site);
        if (!url || asciiLowercase(url->scheme().value_or("")) != callbackScheme_)
            return decisionHandler(WKNavigationActionPolicy::allow);
        decisionHandler(WKNavigationActionPolicy::cancel);
        end(*url, nullptr);
    }

    // The main frame's status: an unseen page that rests on an error asks nothing of a person.
    void decidePolicyForNavigationResponse(
        const WebViewPtr&, const WKNavigationResponse& response,
        CompletionHandler<void(WKNavigationResponsePolicy)> decisionHandler) override {
        if (const auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response.response());
            http && response.isForMainFrame())
            statusCode_ = http->statusCode();
        decisionHandler(defaultPolicy(response));
    }

    // While a page loads, the bar names its host and its spinner turns, as a browser's does.
    void didStartProvisionalNavigation(const WebViewPtr& webView, const NavigationPtr&) override {
        if (rest_)
            rest_->cancel();
        resting_ = false;
        committed_ = false;
        failure_.reset();
        if (!sheet_ || !webView)
            return;
        sheet_->setLoading(true);
        if (const auto& url = webView->url())
            sheet_->setTitleText(url->host().value_or(""));
    }
    void didCommitNavigation(const WebViewPtr&, const NavigationPtr&) override {
        committed_ = true;
    }
    // An unseen page that cannot be had ends the visit once nothing else loads (a navigation the
    // page's own form replaced fails too): the browser's error page is nothing for a person to
    // answer.
    void didFailProvisionalNavigation(const WebViewPtr&, const NavigationPtr&,
                                      ErrorPtr error) override {
        failed(std::move(error));
    }
    void didFailNavigation(const WebViewPtr&, const NavigationPtr&, ErrorPtr error) override {
        failed(std::move(error));
    }
    // The page went with its browser (which dies, say): it loads again, as a person would have a
    // browser's tab do, in the browser started in its place.
    void webViewWebContentProcessDidTerminate(const WebViewPtr& webView) override {
        if (webView)
            webView->reload();
    }

    // The sheet's bar names the page a person is on, as a browser's does. An unseen page that
    // then rests waits for a person.
    void didFinishNavigation(const WebViewPtr& webView, const NavigationPtr&) override {
        if (unseen_ && !sheet_) {
            failure_.reset();
            return awaitRest();
        }
        if (!sheet_ || !webView)
            return;
        sheet_->setLoading(false);
        const auto host = webView->url() ? webView->url()->host().value_or("") : std::string();
        webView->evaluateJavaScript(
            "document.title", [weak = std::weak_ptr(sheet_), host](auto result) {
                auto sheet = weak.lock();
                if (!sheet)
                    return;
                const std::string* title =
                    result && result.value() ? result.value()->stringValue() : nullptr;
                sheet->setTitleText(title && !title->empty() ? *title : host);
            });
    }

  private:
    void failed(ErrorPtr error) {
        if (sheet_) {
            sheet_->setLoading(false);
        } else if (unseen_) {
            failure_ = std::move(error);
            awaitRest();
        }
    }

    void awaitRest() {
        if (rest_)
            rest_->cancel();
        resting_ = true;
        rest_ = DispatchQueue::main()->asyncAfter(
            std::chrono::duration_cast<Clock::Duration>(restLimit), [weak = weak_from_this()] {
                if (auto self = weak.lock())
                    self->rested();
            });
    }

    void presentSheet(const std::string& title) {
        auto sheet = std::make_shared<WebAuthenticationSheet>(webView_, [weak = weak_from_this()] {
            if (auto self = weak.lock())
                self->close();
        });
        sheet->setTitleText(title);
        if (sheet->presentInKeyWindow())
            sheet_ = std::move(sheet);
    }

    // An unseen page rests: the person answers it in a sheet, when it asks them something, they
    // may be asked and a window is there to show it in; else nobody will, and the visit ends.
    void rested() {
        resting_ = false;
        if (!webView_ || sheet_ || webView_->isLoading())
            return;
        if (failure_)
            return end(std::nullopt, failure_);
        webView_->evaluateJavaScript(sendsAFormScript, [weak = weak_from_this()](auto result) {
            auto self = weak.lock();
            if (!self || !self->webView_ || self->sheet_ || self->webView_->isLoading())
                return;
            const bool sendsAForm = result && result.value() && result.value()->boolValue() &&
                                    *result.value()->boolValue();
            self->judged(sendsAForm);
        });
    }

    void judged(bool sendsAForm) {
        const auto url = webView_->url();
        const auto host = url ? url->host().value_or("") : std::string();
        if (!asksAPerson(statusCode_, sendsAForm))
            return end(std::nullopt, makeNothingToAnswerError(host, statusCode_));
        if (showWhenWaiting_)
            presentSheet(host);
        if (!sheet_)
            return end(std::nullopt, makeWaitsForPersonError(host));
        didFinishNavigation(webView_, nullptr);
    }

    // Main thread; the first end counts.
    void end(std::optional<URL> url, ErrorPtr error) {
        Completion completion;
        {
            veltra::MutexLock lock(mutex_);
            completion = std::move(completion_);
        }
        if (!completion)
            return;
        if (rest_)
            rest_->cancel();
        resting_ = false;
        if (auto webView = std::move(webView_)) {
            webView->setNavigationDelegate({});
            webView->stopLoading();
            // The end may come from inside the page's own call (a navigation's decision): an
            // unseen visit's page, which no sheet holds, goes on a later turn, not under it.
            DispatchQueue::main()->async([webView = std::move(webView)] {});
        }
        if (auto sheet = std::move(sheet_))
            sheet->dismiss(true);
        completion(std::move(url), std::move(error));
    }

    const std::string callbackScheme_;
    const std::shared_ptr<std::set<std::string>> sites_;
    const bool unseen_;
    const bool showWhenWaiting_;
    veltra::Mutex mutex_;
    Completion completion_ GUARDED_BY(mutex_);
    // Main thread only, as the web view is: not guarded.
    std::shared_ptr<WKWebView> webView_;
    std::shared_ptr<WebAuthenticationSheet> sheet_;
    std::shared_ptr<DispatchWorkItem> rest_;
    bool resting_ = false;    // rest_ runs
    bool committed_ = false;  // the last navigation's document came
    int statusCode_ = 200;    // of the main frame's last document
    ErrorPtr failure_;
};

std::shared_ptr<ChromiumWebBrowser> ChromiumWebBrowser::inSheets() {
    auto browser = std::make_shared<ChromiumWebBrowser>(false);
    browser->sheets_ = true;
    return browser;
}

ChromiumWebBrowser::ChromiumWebBrowser(bool windowWhenDisplayPresent) {
    const auto present = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (windowWhenDisplayPresent && (present("DISPLAY") || present("WAYLAND_DISPLAY")))
        DevToolsConnection::setShowsWindow(true);
}

std::shared_ptr<ASWebAuthenticationVisit> ChromiumWebBrowser::open(
    const URL& url, const std::string& callbackScheme, bool /*ephemeral*/, Completion completion) {
    veltra::checkOnMainThread();
    auto visit =
        std::make_shared<Visit>(callbackScheme, visitedSites_, false, false, std::move(completion));
    visit->show(url, sheets_);
    current_ = visit;
    return visit;
}

std::shared_ptr<WKWebView> ChromiumWebBrowser::currentWebView() const {
    auto visit = current_.lock();
    return visit ? visit->webView() : nullptr;
}

std::shared_ptr<ASWebAuthenticationVisit> ChromiumWebBrowser::openUnseen(
    const URL& url, const std::string& callbackScheme, bool showWhenWaiting,
    Completion completion) {
    veltra::checkOnMainThread();
    auto visit = std::make_shared<Visit>(callbackScheme, visitedSites_, true,
                                         showWhenWaiting && sheets_, std::move(completion));
    visit->show(url, false);
    return visit;
}

std::vector<URL> ChromiumWebBrowser::visitedSites() const {
    veltra::checkOnMainThread();
    std::vector<URL> sites;
    for (const auto& site : *visitedSites_)
        if (auto url = URL::make(site))
            sites.push_back(std::move(*url));
    return sites;
}

void ChromiumWebBrowser::forgetSites(const std::vector<URL>& sites,
                                     UniqueFunction<void()> completion) {
    veltra::checkOnMainThread();
    std::vector<std::string> hosts;
    std::vector<std::string> origins;
    for (const auto& site : sites) {
        if (const auto host = site.host())
            hosts.push_back(*host);
        if (const auto origin = webSiteOf(site)) {
            origins.push_back(*origin);
            visitedSites_->erase(*origin);
        }
    }
    const auto dataStore = WKWebsiteDataStore::defaultDataStore();
    const auto store = dataStore->httpCookieStore();
    auto done = std::make_shared<UniqueFunction<void()>>(std::move(completion));
    // The origins' storage first; then the cookies of their hosts and of the domains above them,
    // which the browser keeps by domain rather than by origin.
    dataStore->removeDataOfOrigins(origins, [store, hosts = std::move(hosts), done] {
        store->getAllCookies([store, hosts, done](std::vector<HTTPCookiePtr> cookies) {
            std::vector<HTTPCookiePtr> forgotten;
            for (auto& cookie : cookies) {
                if (std::any_of(hosts.begin(), hosts.end(), [&](const std::string& host) {
                        return cookieDomainMatchesHost(cookie->domain(), host);
                    }))
                    forgotten.push_back(std::move(cookie));
            }
            // The last deletion's completion ends it.
            auto left = std::make_shared<std::size_t>(forgotten.size());
            if (forgotten.empty())
                return (*done)();
            for (const auto& cookie : forgotten) {
                store->deleteCookie(cookie, [left, done] {
                    if (--*left == 0)
                        (*done)();
                });
            }
        });
    });
}
