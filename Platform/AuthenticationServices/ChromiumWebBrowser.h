#pragma once
// A browser for a person running the program: each visit shows its page in a web view, a page
// of the process's Chromium (in a window when the process has a display, else headless), and
// ends at the first navigation to the callback scheme, which the page never loads, or when the
// visit is closed. Ephemeral visits share the browser's cookies: the browser has one profile.

#include <memory>

#include "Platform/AuthenticationServices/ASWebAuthenticationSession.h"

class WKWebView;

class ChromiumWebBrowser : public ASWebAuthenticationBrowser,
                           public std::enable_shared_from_this<ChromiumWebBrowser> {
  public:
    // `windowWhenDisplayPresent` asks for a window when DISPLAY or WAYLAND_DISPLAY is set; it
    // counts only before the process's browser has started.
    explicit ChromiumWebBrowser(bool windowWhenDisplayPresent = true);

    // Main thread.
    std::shared_ptr<ASWebAuthenticationVisit> open(const URL& url,
                                                   const std::string& callbackScheme,
                                                   bool ephemeral, Completion completion) override;
    // The page of the visit under way, for a test that fills it in. Main thread.
    std::shared_ptr<WKWebView> currentWebView() const;

  private:
    class Visit;
    std::weak_ptr<Visit> current_;
};
