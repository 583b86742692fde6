#pragma once
// The Chromium side of one WKWebView: a page target of the process's browser, with its frames,
// scheme tasks, navigations, panels and evaluations. Protocol events arrive on the connection's
// reader thread and are handled on the main queue; nothing here waits for the browser.

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/URL.h"
#include "Platform/URLLoading/URLRequest.h"
#include "Platform/WebKit/WKNavigation.h"
#include "Platform/WebKit/WKWebView.h"

class WebPage {
  public:
    // `owner` outlives the page's use of it: its destructor calls close().
    static std::shared_ptr<WebPage> make(WKWebView& owner,
                                         std::shared_ptr<WKWebViewConfiguration> configuration);
    virtual ~WebPage() = default;

    // The owner is going away: stops the page's tasks, fails its evaluations and closes the target.
    virtual void close() = 0;

    virtual std::shared_ptr<WKNavigation> load(const URLRequest& request) = 0;
    virtual std::shared_ptr<WKNavigation> reload() = 0;
    virtual void stopLoading() = 0;
    // In the main frame's current document, or only in `document` (a frame's document()).
    virtual void evaluateJavaScript(const std::string& script, const std::string& document,
                                    WKWebView::EvaluationHandler completionHandler) = 0;
    virtual void takeSnapshot(WKWebView::SnapshotHandler completionHandler) = 0;
    virtual void setUserAgent(const std::optional<std::string>& userAgent) = 0;
    // The page lays out and captures at this size in points and scale (nothing: the browser's
    // own window size).
    virtual void setViewport(std::optional<CGSize> size, CGFloat scale) = 0;
    virtual void terminateContentProcess() = 0;
    // A person's input, at points of the page's viewport: a mouse button pressed, moved with it
    // and released; text typed where the page's focus is; a key pressed ("Enter", "Backspace",
    // "Tab").
    enum class Mouse { pressed, moved, released };
    virtual void dispatchMouse(Mouse phase, CGPoint at) = 0;
    // The mouse wheel turned by `delta` points over `at`.
    virtual void dispatchWheel(CGPoint at, CGPoint delta) = 0;
    virtual void insertText(const std::string& text) = 0;
    virtual void dispatchKey(const std::string& key) = 0;

    virtual std::optional<URL> url() const = 0;
    virtual bool isLoading() const = 0;
};
