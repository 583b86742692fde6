#include "Platform/AuthenticationServices/ChromiumWebBrowser.h"

#include <cstdlib>
#include <mutex>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/WebKit/DevTools/DevToolsConnection.h"
#include "Platform/WebKit/WKNavigationDelegate.h"
#include "Platform/WebKit/WKWebView.h"
#include "Platform/WebKit/WKWebsiteDataStore.h"

class ChromiumWebBrowser::Visit : public ASWebAuthenticationVisit,
                                  public WKNavigationDelegate,
                                  public std::enable_shared_from_this<Visit> {
  public:
    Visit(std::string callbackScheme, Completion completion)
        : callbackScheme_(asciiLowercase(callbackScheme)), completion_(std::move(completion)) {}

    void show(const URL& url) {
        webView_ = WKWebView::make();
        webView_->configuration()->setWebsiteDataStore(WKWebsiteDataStore::defaultDataStore());
        webView_->setNavigationDelegate(weak_from_this());
        webView_->load(URLRequest(url));
    }
    const std::shared_ptr<WKWebView>& webView() const { return webView_; }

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
        if (!url || asciiLowercase(url->scheme().value_or("")) != callbackScheme_)
            return decisionHandler(WKNavigationActionPolicy::allow);
        decisionHandler(WKNavigationActionPolicy::cancel);
        end(*url, nullptr);
    }

  private:
    // Main thread; the first end counts.
    void end(std::optional<URL> url, ErrorPtr error) {
        Completion completion;
        {
            std::lock_guard lock(mutex_);
            completion = std::move(completion_);
        }
        if (!completion)
            return;
        if (auto webView = std::move(webView_)) {
            webView->setNavigationDelegate({});
            webView->stopLoading();
        }
        completion(std::move(url), std::move(error));
    }

    std::string callbackScheme_;
    std::mutex mutex_;
    Completion completion_;
    std::shared_ptr<WKWebView> webView_;
};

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
    veltra::precondition(Thread::isMainThread(), "ChromiumWebBrowser::open off the main thread");
    auto visit = std::make_shared<Visit>(callbackScheme, std::move(completion));
    visit->show(url);
    current_ = visit;
    return visit;
}

std::shared_ptr<WKWebView> ChromiumWebBrowser::currentWebView() const {
    auto visit = current_.lock();
    return visit ? visit->webView() : nullptr;
}
