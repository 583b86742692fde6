#pragma once
// Doubles for web-view tests: a URL-scheme handler serving fixture pages from memory, delegates
// that record what the web view tells them, and helpers that pump the main queue until the page
// has answered.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/WebKit/WKWebView.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/WebViewDriver.h"

// One fixture answer: a page, a redirect to another URL, or a failure; `hold` keeps the task
// unanswered until the test answers it.
struct StubResponse {
    int status = 200;
    std::string body{};
    std::string contentType = "text/html";
    HTTPHeaderFields headers{};
    std::optional<std::string> redirectTo{};
    ErrorPtr failure{};
    bool hold = false;
};

class StubSchemeHandler : public WKURLSchemeHandler {
  public:
    void on(const std::string& url, StubResponse response) { routes_[url] = std::move(response); }
    void page(const std::string& url, std::string html) {
        on(url, StubResponse{.body = std::move(html)});
    }

    void start(const std::shared_ptr<WKWebView>& webView,
               const std::shared_ptr<WKURLSchemeTask>& task) override;
    void stop(const std::shared_ptr<WKWebView>& webView,
              const std::shared_ptr<WKURLSchemeTask>& task) override;

    // Answers a held task as `response` says (redirects included).
    static void answer(const std::shared_ptr<WKURLSchemeTask>& task, const StubResponse& response,
                       const std::map<std::string, StubResponse>& routes = {});

    std::vector<std::string> startedURLs() const;
    std::vector<std::shared_ptr<WKURLSchemeTask>> tasks;  // in start order
    std::vector<std::shared_ptr<WKURLSchemeTask>> heldTasks;
    std::vector<std::shared_ptr<WKURLSchemeTask>> stoppedTasks;
    std::vector<std::weak_ptr<WKWebView>> startedBy;
    // The sizes of the bodies that came as streams, read at the start.
    std::vector<std::size_t> streamedBodySizes;

  private:
    std::map<std::string, StubResponse> routes_;
};

// A navigation log whose policies the test sets and whose decisions it records.
class RecordingNavigationDelegate : public NavigationLog {
  public:
    void decidePolicyForNavigationAction(
        const WebViewPtr& webView, const WKNavigationAction& action,
        CompletionHandler<void(WKNavigationActionPolicy)> decisionHandler) override;
    void decidePolicyForNavigationResponse(
        const WebViewPtr& webView, const WKNavigationResponse& response,
        CompletionHandler<void(WKNavigationResponsePolicy)> decisionHandler) override;
    void clear() override;

    std::vector<WKNavigationAction> actions;
    std::vector<WKNavigationResponse> responses;
    std::function<WKNavigationActionPolicy(const WKNavigationAction&)> actionPolicy;
    std::function<WKNavigationResponsePolicy(const WKNavigationResponse&)> responsePolicy;
};

class RecordingUIDelegate : public WKUIDelegate {
  public:
    std::shared_ptr<WKWebView> createWebView(
        const WebViewPtr& webView, const std::shared_ptr<WKWebViewConfiguration>& configuration,
        const WKNavigationAction& action, const WKWindowFeatures& windowFeatures) override;
    void webViewDidClose(const WebViewPtr&) override { ++closeCount; }
    void runJavaScriptAlertPanel(const WebViewPtr&, const std::string& message,
                                 const WKFrameInfo& frame,
                                 CompletionHandler<void()> completionHandler) override;
    void runJavaScriptConfirmPanel(const WebViewPtr&, const std::string& message,
                                   const WKFrameInfo& frame,
                                   CompletionHandler<void(bool)> completionHandler) override;
    void runJavaScriptTextInputPanel(
        const WebViewPtr&, const std::string& prompt, const std::optional<std::string>& defaultText,
        const WKFrameInfo& frame,
        CompletionHandler<void(std::optional<std::string>)> completionHandler) override;

    std::vector<std::string>
        panels;  // "alert:<message>", "confirm:<message>", "prompt:<text>|<default>"
    std::vector<bool> panelFromMainFrame;
    std::function<std::optional<std::string>(const std::string&)> promptAnswer;
    bool confirmAnswer = true;
    int closeCount = 0;
    std::vector<std::string> openedURLs;
    std::vector<WKWindowFeatures> openedFeatures;
    std::vector<WKNavigationType> openedTypes;
    // What createWebView returns (made with the configuration it is given) when set.
    std::function<std::shared_ptr<WKWebView>(const std::shared_ptr<WKWebViewConfiguration>&)>
        makeWebView;
};

struct ReceivedMessage {
    std::string name;
    PropertyList body;
    bool isMainFrame = false;
    WKSecurityOrigin origin;
    std::string frameURL;
};

class RecordingMessageHandler : public WKScriptMessageHandler {
  public:
    void userContentController(const std::shared_ptr<WKUserContentController>& controller,
                               const WKScriptMessage& message) override;
    std::vector<ReceivedMessage> messages;
};

// A browser test: the http and https schemes are open to handlers, and each test has a web view
// whose pages the stub handler serves.
class WebKitBrowserTest : public VeltraTest {
  protected:
    WebKitBrowserTest();
    ~WebKitBrowserTest() override;

    std::shared_ptr<WKWebView> makeWebView(
        std::shared_ptr<WKWebViewConfiguration> configuration = nullptr);
    // From now on the UI delegate gives a window the page opens a web view made here, the last
    // one kept in `opened`.
    void openWindowsInWebViews();

    // Loads `url` and pumps until the navigation ended; true when it finished.
    bool loadAndWait(const std::string& url);
    bool loadAndWait(const std::shared_ptr<WKWebView>& webView, const URLRequest& request);
    [[nodiscard]] Result<WKWebView::JavaScriptResult> evaluate(const std::string& script);
    [[nodiscard]] Result<WKWebView::JavaScriptResult> evaluate(
        const std::shared_ptr<WKWebView>& webView, const std::string& script);
    // Runs `script` for its effect; a script that throws or cannot be run fails the test.
    void run(const std::string& script,
             std::source_location where = std::source_location::current());
    // The value of `script`, which must evaluate to a text, or "<error>".
    std::string evaluateText(const std::string& script);
    // Pumps until `script` evaluates to true.
    bool waitForScript(const std::string& condition);

    std::shared_ptr<WKWebViewConfiguration> configuration = WKWebViewConfiguration::make();
    std::shared_ptr<StubSchemeHandler> handler = std::make_shared<StubSchemeHandler>();
    std::shared_ptr<RecordingNavigationDelegate> navigation =
        std::make_shared<RecordingNavigationDelegate>();
    std::shared_ptr<RecordingUIDelegate> ui = std::make_shared<RecordingUIDelegate>();
    std::shared_ptr<WKWebView> webView;
    std::shared_ptr<WKWebView> opened;
};

// A socket listening on 127.0.0.1 at a port of the kernel's choice, which goes into `port`;
// `flags` join the socket's type (SOCK_NONBLOCK).
FileDescriptor listenOnLoopback(int& port, int flags = 0);

// A compact text form of a property list for comparisons: 1, 1.5, "x", true, null,
// date(<ms>), [..], {k: ..}.
std::string describe(const PropertyList& value);
