#pragma once
// A browser without a window for tests and unattended runs: it loads pages over HTTP, follows
// redirects itself with a cookie jar (one kept across visits, a fresh one for each ephemeral
// visit) and lets a script answer each page, by default by filling in and submitting the page's
// first form. It stops at the first URL whose scheme is the callback scheme, or with an error
// that says what the page it stopped at showed.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/AuthenticationServices/ASWebAuthenticationSession.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/URLLoading/HTTPCookieStorage.h"

struct ScriptedWebPage {
    URL url;
    int statusCode = 0;
    std::string body;
    // The actions of the forms this visit submitted before reaching the page, in order.
    std::vector<URL> submittedForms;

    // The page's title, else the start of its text, for messages about it.
    std::string summary() const;
};

// What the script does with a page.
struct ScriptedWebAction {
    enum class Kind { submit, navigate, close, fail };
    Kind kind = Kind::close;
    std::optional<URL> url;  // for submit and navigate
    std::string method = "GET";
    std::vector<URLQueryItem> form;
    std::string message;  // for fail

    static ScriptedWebAction close() { return {}; }
    static ScriptedWebAction navigate(URL url) {
        ScriptedWebAction action;
        action.kind = Kind::navigate;
        action.url = std::move(url);
        return action;
    }
    // The visit ends with an error (ScriptedWebBrowser::errorDomain) carrying `message`.
    static ScriptedWebAction fail(std::string message) {
        ScriptedWebAction action;
        action.kind = Kind::fail;
        action.message = std::move(message);
        return action;
    }
    // A page that is no step of a sign-in (an error page, a page without a form) as what it is.
    static ScriptedWebAction failAt(const ScriptedWebPage& page);
};

// The first <form> of an HTML page: its resolved action, method and named inputs in order.
struct HTMLForm {
    explicit HTMLForm(URL action) : action(std::move(action)) {}

    URL action;
    std::string method = "GET";
    std::vector<URLQueryItem> inputs;
    // The "type" of each input, lower case ("text" when it names none).
    std::vector<std::string> inputTypes;

    static std::optional<HTMLForm> first(const std::string& html, const URL& pageURL);
    // The form's action with its inputs, those named in `values` replaced (or added).
    ScriptedWebAction submitted(const std::map<std::string, std::string>& values) const;
    // A login form's two fields by their role: the one password input and the text input before
    // it. Nothing for a form with no or several password inputs, or no text input before it.
    struct LoginFields {
        std::string username;
        std::string password;
    };
    std::optional<LoginFields> loginFields() const;
};

class ScriptedWebBrowser : public ASWebAuthenticationBrowser,
                           public std::enable_shared_from_this<ScriptedWebBrowser> {
  public:
    using Script = std::function<ScriptedWebAction(const ScriptedWebPage&)>;

    static constexpr const char* errorDomain = "ScriptedWebBrowser";
    static constexpr const char* refusedMessage = "The server refused the user name or password.";

    // Answers a page with its first form, filled with `values`; a page without a form ends the
    // visit with an error that says what the page showed.
    static Script fillingForms(std::map<std::string, std::string> values);
    // Signs in as a person would: fills the login form's user name and password fields, found by
    // their type and role, and submits it; other forms go as they are. A login form that comes
    // back after it was submitted ends the visit with refusedMessage: the same user name and
    // password would only be refused again.
    static Script signingIn(std::string username, std::string password);

    explicit ScriptedWebBrowser(Script script);

    void setScript(Script script);
    // Every page and redirect target loaded, in order.
    std::vector<URL> history() const;
    const std::shared_ptr<HTTPCookieStorage>& cookieJar() const { return cookieJar_; }

    std::shared_ptr<ASWebAuthenticationVisit> open(const URL& url,
                                                   const std::string& callbackScheme,
                                                   bool ephemeral, Completion completion) override;
    // Unseen, a page moves on by itself only through a script that submits its first form
    // ("document.forms[0].submit()"); any other page with a form waits for a person, the script,
    // and one without (or an error status) has nothing to answer.
    std::shared_ptr<ASWebAuthenticationVisit> openUnseen(const URL& url,
                                                         const std::string& callbackScheme,
                                                         bool showWhenWaiting,
                                                         Completion completion) override;
    std::vector<URL> visitedSites() const override;
    void forgetSites(const std::vector<URL>& sites, UniqueFunction<void()> completion) override;

  private:
    class Visit;
    friend class Visit;
    Script script() const;
    // `shared`: a visit with the kept cookie jar.
    void record(const URL& url, bool shared);

    mutable veltra::Mutex mutex_;
    Script script_ GUARDED_BY(mutex_);
    std::vector<URL> history_ GUARDED_BY(mutex_);
    std::set<std::string> visitedSites_ GUARDED_BY(mutex_);
    const std::shared_ptr<HTTPCookieStorage> cookieJar_ = HTTPCookieStorage::make();
};
