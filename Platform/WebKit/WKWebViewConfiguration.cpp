/*
 * Sets up what web views are configured with and keeps the URL-scheme handlers. Each new
 * configuration gets its own content controller, process pool and preferences, but takes the
 * default data store. Handlers are stored and looked up under the lowercase scheme.
 */
#include "Platform/WebKit/WKWebViewConfiguration.h"

#include <stdexcept>

#include "Platform/Foundation/ASCII.h"
#include "Platform/WebKit/WKWebView.h"
#include "Platform/WebKit/WKWebsiteDataStore.h"

WKWebViewConfiguration::WKWebViewConfiguration()
    : userContentController_(WKUserContentController::make()),
      processPool_(std::make_shared<WKProcessPool>()),
      dataStore_(WKWebsiteDataStore::defaultDataStore()),
      preferences_(std::make_shared<WKPreferences>()) {}

std::shared_ptr<WKWebViewConfiguration> WKWebViewConfiguration::copy() const {
    return std::make_shared<WKWebViewConfiguration>(*this);
}

void WKWebViewConfiguration::setURLSchemeHandler(std::shared_ptr<WKURLSchemeHandler> handler,
                                                 const std::string& scheme) {
    // The hook of WKWebView takes part in this answer: if it says false for "https", a handler can
    // be registered for it.
    if (WKWebView::handlesURLScheme(scheme)) {
        throw std::invalid_argument("'" + scheme +
                                    "' is a URL scheme that WKWebView handles natively");
    }
    auto key = asciiLowercase(scheme);
    // "App" and "app" share one key, so the second registration throws and the first handler
    // stays.
    if (schemeHandlers_.contains(key)) {
        throw std::invalid_argument("URL scheme '" + scheme + "' already has a registered handler");
    }
    schemeHandlers_.emplace(std::move(key), std::move(handler));
}

std::shared_ptr<WKURLSchemeHandler> WKWebViewConfiguration::urlSchemeHandler(
    const std::string& scheme) const {
    auto found = schemeHandlers_.find(asciiLowercase(scheme));
    return found == schemeHandlers_.end() ? nullptr : found->second;
}
