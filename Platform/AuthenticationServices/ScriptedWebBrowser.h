#pragma once
// A browser without a window for tests and unattended runs: it loads pages over HTTP, follows
// redirects itself with a cookie jar (one kept across visits, a fresh one for each ephemeral
// visit) and lets a script answer each page, by default by filling in and submitting the page's
// first form. It stops at the first URL whose scheme is the callback scheme.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AuthenticationServices/ASWebAuthenticationSession.h"
#include "Platform/URLLoading/HTTPCookieStorage.h"

struct ScriptedWebPage {
    URL url;
    int statusCode = 0;
    std::string body;
};

// What the script does with a page.
struct ScriptedWebAction {
    enum class Kind { submit, navigate, close };
    Kind kind = Kind::close;
    std::optional<URL> url;  // for submit and navigate
    std::string method = "GET";
    std::vector<URLQueryItem> form;

    static ScriptedWebAction close() { return {}; }
    static ScriptedWebAction navigate(URL url) { return {Kind::navigate, std::move(url)}; }
};

// The first <form> of an HTML page: its resolved action, method and named inputs in order.
struct HTMLForm {
    explicit HTMLForm(URL action) : action(std::move(action)) {}

    URL action;
    std::string method = "GET";
    std::vector<URLQueryItem> inputs;

    static std::optional<HTMLForm> first(const std::string& html, const URL& pageURL);
    // The form's action with its inputs, those named in `values` replaced (or added).
    ScriptedWebAction submitted(const std::map<std::string, std::string>& values) const;
};

class ScriptedWebBrowser : public ASWebAuthenticationBrowser,
                           public std::enable_shared_from_this<ScriptedWebBrowser> {
  public:
    using Script = std::function<ScriptedWebAction(const ScriptedWebPage&)>;

    // Answers a page with its first form, filled with `values`; a page without form closes.
    static Script fillingForms(std::map<std::string, std::string> values);

    explicit ScriptedWebBrowser(Script script);

    void setScript(Script script);
    // Every page and redirect target loaded, in order.
    std::vector<URL> history() const;
    const std::shared_ptr<HTTPCookieStorage>& cookieJar() const { return cookieJar_; }

    std::shared_ptr<ASWebAuthenticationVisit> open(const URL& url,
                                                   const std::string& callbackScheme,
                                                   bool ephemeral, Completion completion) override;

  private:
    class Visit;
    friend class Visit;
    Script script() const;
    void record(const URL& url);

    mutable std::mutex mutex_;
    Script script_;
    std::vector<URL> history_;
    std::shared_ptr<HTTPCookieStorage> cookieJar_ = HTTPCookieStorage::make();
};
