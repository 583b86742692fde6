#pragma once
// A browser for a person running the program: each visit shows its page in a web view, a page
// of the process's Chromium, and ends at the first navigation to the callback scheme, which the
// page never loads, or when the visit is closed. The page is either a sheet over the key window
// (WebAuthenticationSheet), where the person signs in on the application's screen, or a page of
// its own (in Chromium's window when the process has a display, else unseen). Ephemeral visits
// share the browser's cookies: the browser has one profile.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/AuthenticationServices/ASWebAuthenticationSession.h"

class WKWebView;

class ChromiumWebBrowser : public ASWebAuthenticationBrowser,
                           public std::enable_shared_from_this<ChromiumWebBrowser> {
  public:
    // `windowWhenDisplayPresent` asks for a window when DISPLAY or WAYLAND_DISPLAY is set; it
    // counts only before the process's browser has started.
    explicit ChromiumWebBrowser(bool windowWhenDisplayPresent = true);
    // Visits shown as sheets over the key window; a page of its own while there is none.
    static std::shared_ptr<ChromiumWebBrowser> inSheets();

    // Main thread.
    std::shared_ptr<ASWebAuthenticationVisit> open(const URL& url,
                                                   const std::string& callbackScheme,
                                                   bool ephemeral, Completion completion) override;
    // A page of its own, and a sheet (for visits in sheets) once the page waits for the person.
    // Main thread.
    std::shared_ptr<ASWebAuthenticationVisit> openUnseen(const URL& url,
                                                         const std::string& callbackScheme,
                                                         bool showWhenWaiting,
                                                         Completion completion) override;
    std::vector<URL> visitedSites() const override;
    void forgetSites(const std::vector<URL>& sites, UniqueFunction<void()> completion) override;
    // The page of the visit under way, for a test that fills it in. Main thread.
    std::shared_ptr<WKWebView> currentWebView() const;

  private:
    class Visit;
    std::weak_ptr<Visit> current_;
    bool sheets_ = false;
    // Main thread only, as the visits that add to it.
    const std::shared_ptr<std::set<std::string>> visitedSites_ =
        std::make_shared<std::set<std::string>>();
};
