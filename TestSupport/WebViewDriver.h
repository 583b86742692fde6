#pragma once
// Drives a web view from a test on the main thread: a navigation delegate that records what it
// hears, loads that wait until their navigation ended, evaluations, and waits for a condition of
// the page. Every wait is bounded and fails the test when it runs out.

#include <chrono>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "Platform/WebKit/DevTools/DevToolsConnection.h"
#include "Platform/WebKit/WKNavigationDelegate.h"
#include "Platform/WebKit/WKWebView.h"

// Records "start", "redirect", "commit", "finish", "failProvisional", "fail" and "terminate",
// with the navigation of each event and the errors of failures.
class NavigationLog : public WKNavigationDelegate {
  public:
    void didStartProvisionalNavigation(const WebViewPtr&, const NavigationPtr& navigation) override;
    void didReceiveServerRedirectForProvisionalNavigation(const WebViewPtr&,
                                                          const NavigationPtr& navigation) override;
    void didFailProvisionalNavigation(const WebViewPtr&, const NavigationPtr& navigation,
                                      ErrorPtr error) override;
    void didCommitNavigation(const WebViewPtr&, const NavigationPtr& navigation) override;
    void didFinishNavigation(const WebViewPtr&, const NavigationPtr& navigation) override;
    void didFailNavigation(const WebViewPtr&, const NavigationPtr& navigation,
                           ErrorPtr error) override;
    void webViewWebContentProcessDidTerminate(const WebViewPtr&) override;

    // True once a navigation ended (finished or failed) since the last clear().
    bool ended() const;
    std::size_t count(const std::string& event) const;
    virtual void clear();

    std::vector<std::string> events;
    std::vector<std::shared_ptr<WKNavigation>> navigations;  // one per event
    std::vector<ErrorPtr> errors;

  private:
    void record(std::string event, const NavigationPtr& navigation);
};

namespace webviewdriver {
inline constexpr std::chrono::seconds patience{20};
}

// Loads `request` into `webView`, whose navigation delegate is `log`, and pumps the main queue
// until the navigation ended, for at most `patience`; true when it finished.
bool loadAndWait(WKWebView& webView, const URLRequest& request, NavigationLog& log,
                 std::chrono::seconds patience = webviewdriver::patience);
// The result of `script`, or an error when none came in time.
Result<WKWebView::JavaScriptResult> evaluateInPage(WKWebView& webView, const std::string& script);
// Runs `script` for its effect; a script that throws or cannot be run fails the test at `where`.
void runInPage(WKWebView& webView, const std::string& script,
               std::source_location where = std::source_location::current());
// The text `script` evaluates to; nothing when it is not a text or failed.
std::optional<std::string> evaluateText(WKWebView& webView, const std::string& script);
// What `script` evaluates to, as the page's String() writes it; "<error>" when it failed.
std::string pageText(WKWebView& webView, const std::string& script);
// Starts a promise-returning expression whose outcome promiseOutcome() waits for.
void startPromise(WKWebView& webView, const std::string& call,
                  std::source_location where = std::source_location::current());
// The outcome of the promise startPromise() began: "ok:<JSON>" or "<error name>:<message>";
// "<unsettled>" when it did not settle in time.
std::string promiseOutcome(WKWebView& webView);
// Both: the outcome of a promise-returning expression.
std::string settlePromise(WKWebView& webView, const std::string& call,
                          std::source_location where = std::source_location::current());
// Pumps until `condition` is true in the page, for at most `patience`.
bool waitForScript(WKWebView& webView, const std::string& condition,
                   std::chrono::seconds patience = webviewdriver::patience);

// The browsers' own processes (not their helpers) that process `parent` started and whose command
// line holds `argument`.
std::vector<pid_t> browserProcessesOf(pid_t parent, std::string_view argument);
// Kills the browser's own process (the child of this process that runs with its profile) as a
// crash would; false when there is none.
bool killBrowserProcess(const DevToolsConnection& browser);
// Kills the browser's network service (its helper that runs with its profile and does its
// requests) as a crash would, and waits for the one the browser starts in its place; false when
// there was none or none came.
bool killNetworkService(const DevToolsConnection& browser);
