#pragma once
// The server's web application as the demo server plays it, below "<serverPath>/KXAuth":
//   GET <web>/mobile          the browser session: a live access token of the OAuth module as
//   GET <web>/app/<alias>/mobile  "Authorization: Bearer <token>" sets the "Veltra-RULES" cookie
//                             (path <web>), else 401; the applications' while refused 403
//                             session_expired
//   GET <web>, <web>/...      the portal page and its assets; without a live session cookie 403
//                             with the session-expired error body
//   GET <web>/help            a help page, also without a session
//   GET <web>/app/<alias>/case/<id>  the history of a case, as the native layout's History tab
//                             shows it
//   POST <web>/decisions      a notification's action: its form said on the console, 204
// The portal page is our own small page with a visible heading ("Demo Portal"). With a payment
// configuration it also takes a demo card payment through the page plug-in "Halden" and shows
// its outcome ("Payment QX-DEMO-1: Approved"), and its header's "Pay" button (top 16, right 16,
// 96 by 48 CSS pixels, teal #0f7c6c) leads to the payment page <web>/payment (DemoPaymentPage.h).
// The pages it leads to (device, payment) have a "Portal" link at the same place back to it.
// For a client with a native tab bar it names the bar's items ("Home", "Cases") and turns the
// offline indicator on. While unavailable, the pages answer 503.

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "LoopbackServer/LocalServer.h"
#include "Platform/Foundation/Mutex.h"

class DemoPortalModule : public LocalServerModule {
  public:
    static constexpr const char* sessionCookie = "Veltra-RULES";
    static constexpr const char* heading = "Demo Portal";

    // `isLiveToken` answers whether an access token is one the OAuth side issued.
    DemoPortalModule(std::string serverPath, std::function<bool(const std::string&)> isLiveToken);
    void install(LocalServer& server) override;
    // The setupConfigItems text the pages pay with and the demo's scenario switch; without them
    // the portal takes no payment and links to no payment page.
    void setPayment(std::string configurationJSON, std::string scenarioPath) {
        paymentConfiguration_ = std::move(configurationJSON);
        scenarioPath_ = std::move(scenarioPath);
    }
    // The page names the items of the client's native tab bar and turns its offline indicator
    // on (window.vkt.configure). Any thread, while the server runs.
    void setTabBar(bool tabBar) { tabBar_ = tabBar; }
    // The web application answers its pages 503, as a server down for maintenance does. Any
    // thread, while the server runs.
    void setUnavailable(bool unavailable) { unavailable_ = unavailable; }
    // The web application answers its pages with a case report to save ("Content-Disposition:
    // attachment"). Any thread, while the server runs.
    void setAttachment(bool attachment) { attachment_ = attachment; }
    // The applications' browser sessions (not the portal's) are refused 403 session_expired, as
    // a server does whose mobile access to the application is off. Any thread, while the server
    // runs.
    void setApplicationSessionsRefused(bool refused) { applicationSessionsRefused_ = refused; }
    // The application of that alias also gets its browser session, at <web>/app/<alias>/mobile.
    // Before install().
    void addApplication(std::string alias) { applications_.push_back(std::move(alias)); }

    // The browser sessions a restart of the server keeps, as a JSON object text; restoreSessions
    // takes them back (false, with nothing changed, for any other text).
    std::string savedSessions() const;
    bool restoreSessions(std::string_view saved);

    std::string webPath() const { return serverPath_ + "/KXAuth"; }
    std::string decisionsPath() const { return webPath() + "/decisions"; }
    std::string portalPage() const;
    // The page the portal's one link leads to.
    std::string casesPage() const;
    // The first tab's page for a client with a native tab bar.
    std::string homePage() const;
    // The tabs' pages and their assets as the client store keeps them for the application
    // offline: each under the handle its address ends with.
    struct OfflinePage {
        std::string handle;
        std::string content;
        std::string extension;
    };
    std::vector<OfflinePage> offlinePages() const;
    std::string devicePage() const;
    // The page the device page opens in the in-app browser; served without a session.
    std::string helpPage() const;
    // <web>/app/<alias>/case/<id>?view=<view>: a case's view as a page (the native layout's web
    // tabs, the History tab among them).
    std::string casePage(const std::string& caseId, const std::string& view) const;

  private:
    void serveSession(const LocalServer::Request& request, LocalServer::Response& response);
    // The photos the page uploads: each answered with what arrived, and said on the console.
    void serveUpload(const LocalServer::Request& request, LocalServer::Response& response);
    void servePortal(const LocalServer::Request& request, LocalServer::Response& response);
    bool hasSession(const LocalServer::Request& request) const;
    std::vector<std::string> sessionPaths() const;
    // The case of a case page's path, for the applications added; nothing for other paths.
    std::optional<std::string> casePageOf(const std::string& path) const;
    // The header's link back to the portal, on the pages the portal leads to.
    std::string backLink() const;

    const std::string serverPath_;
    // Set before install(), read-only after: not guarded.
    std::string paymentConfiguration_;
    std::string scenarioPath_;
    std::vector<std::string> applications_;
    std::atomic<bool> tabBar_ = false;
    std::atomic<bool> unavailable_ = false;
    std::atomic<bool> attachment_ = false;
    std::atomic<bool> applicationSessionsRefused_ = false;
    const std::function<bool(const std::string&)> isLiveToken_;
    mutable veltra::Mutex mutex_;
    std::set<std::string> sessions_ GUARDED_BY(mutex_);
    int issued_ GUARDED_BY(mutex_) = 0;
};
