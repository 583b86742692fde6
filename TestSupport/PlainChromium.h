#pragma once
// A Chromium of its own, launched as it comes: no handler serves its requests and none of the web
// view's scripts runs in its pages. What a web view does is compared with what it does.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Platform/WebKit/DevTools/DevToolsConnection.h"

class PlainChromium {
  public:
    // `arguments` go to the browser besides the usual ones (headless, a profile of its own);
    // `preferences` (JSON) start that profile's preferences.
    explicit PlainChromium(std::vector<std::string> arguments = {}, std::string preferences = {});
    // The cookie setting of the web views' browser: cookies of other sites' frames and requests
    // are kept and sent, which a new profile refuses.
    static constexpr const char* webViewCookieSetting =
        R"({"profile": {"cookie_controls_mode": 0}})";
    ~PlainChromium();
    PlainChromium(const PlainChromium&) = delete;
    PlainChromium& operator=(const PlainChromium&) = delete;

    // Whether a script runs as with a person's gesture, which gives the page transient activation
    // (a navigation the page starts meanwhile then counts as the person's: "Sec-Fetch-User").
    enum class Gesture { person, none };
    // How long a wait for a page lasts unless told.
    static constexpr std::chrono::seconds defaultPatience{20};
    // A new page that loaded `url`; its session. Empty when it did not load in time. Its load is
    // watched by scripts run as `watching`.
    std::string open(const std::string& url, Gesture watching = Gesture::person);
    // The value of `expression` in the session's page as text (JSON for what is not a text),
    // awaited when it is a promise, run as `gesture`; "<error: ...>" when it throws.
    std::string evaluate(const std::string& session, const std::string& expression,
                         Gesture gesture = Gesture::person);
    // Until `condition`, run as `gesture`, is true in the page, for at most `patience`.
    bool waitFor(const std::string& session, const std::string& condition,
                 std::chrono::seconds patience = defaultPatience,
                 Gesture gesture = Gesture::person);
    // The URLs of the browser's page targets.
    std::vector<std::string> pageURLs();

    DevToolsConnection& browser() { return *browser_; }

  private:
    std::shared_ptr<DevToolsConnection> browser_;
};
