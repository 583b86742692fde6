#pragma once
// The web authentication session: opens a URL in a browser and ends with the first URL whose
// scheme is the callback scheme, or with an error (the person closed the page, no browser).
// The browser behind it is a driver the process installs: a window for a person, a scripted
// browser for tests and unattended runs (ScriptedWebBrowser.h).

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/UniqueFunction.h"

inline constexpr const char* ASWebAuthenticationSessionErrorDomain =
    "com.apple.AuthenticationServices.WebAuthenticationSession";

enum class ASWebAuthenticationSessionErrorCode : std::int64_t {
    canceledLogin = 1,
    presentationContextNotProvided = 2,
    presentationContextInvalid = 3,
};

ErrorPtr makeWebAuthenticationSessionError(ASWebAuthenticationSessionErrorCode code);
// An unseen visit's page waits for a person whom it is not shown to.
ErrorPtr makeWaitsForPersonError(const std::string& page);
inline constexpr const char* ASWebAuthenticationWaitsForPersonDomain =
    "ASWebAuthenticationBrowser.WaitsForPerson";
// An unseen visit's page rests with nothing a person could answer: an error page (a status of
// 400 or more), or one with no form for a person to send (a button that only opens a menu sends
// none). It is never shown.
ErrorPtr makeNothingToAnswerError(const std::string& page, int statusCode);
inline constexpr const char* ASWebAuthenticationNothingToAnswerDomain =
    "ASWebAuthenticationBrowser.NothingToAnswer";
// Whether an unseen visit's page that rests asks something of a person: one that came with
// success and has a form a person sends (a sign-out form, a confirmation).
inline bool asksAPerson(int statusCode, bool sendsAForm) {
    return statusCode < 400 && sendsAForm;
}

// One page shown by a browser driver until it reaches the callback scheme or is closed.
class ASWebAuthenticationVisit {
  public:
    virtual ~ASWebAuthenticationVisit() = default;
    // Ends the visit with canceledLogin unless it has ended already.
    virtual void close() = 0;
    // Whether the person sees the page (an unseen visit's page that waited for them).
    virtual bool isShown() const = 0;
    // Whether an unseen visit's page has loaded and rests, to be judged as one that waits for a
    // person or not once its rest is over.
    virtual bool isResting() const { return false; }
    // Whether an unseen visit's page has come: the server answered and its document is there,
    // loading what it needs or loaded (not a next page asked for and not yet answered).
    virtual bool hasAnswered() const { return false; }
};

// A browser the sessions open their pages in.
class ASWebAuthenticationBrowser {
  public:
    using Completion = UniqueFunction<void(std::optional<URL>, ErrorPtr)>;

    virtual ~ASWebAuthenticationBrowser() = default;
    // Shows `url`; calls `completion` once, from any thread, with the first URL whose scheme is
    // `callbackScheme`, or with an error. An ephemeral visit shares no cookies with others.
    virtual std::shared_ptr<ASWebAuthenticationVisit> open(const URL& url,
                                                           const std::string& callbackScheme,
                                                           bool ephemeral,
                                                           Completion completion) = 0;
    // Loads `url` with the cookies the visits share but shows it to nobody while its pages move
    // on by themselves (a provider ending its session); ends as open() does. A page that rests,
    // waiting for a person (a confirmation), is shown to the person as open() shows its pages
    // when `showWhenWaiting`, else it ends the visit with waitsForPersonError; one that rests
    // with nothing to answer ends it with nothingToAnswerError.
    virtual std::shared_ptr<ASWebAuthenticationVisit> openUnseen(const URL& url,
                                                                 const std::string& callbackScheme,
                                                                 bool showWhenWaiting,
                                                                 Completion completion) = 0;
    // The sites (scheme, host and port) of every page and redirect that the visits sharing
    // cookies loaded since those sites were last forgotten: where a sign-in may have left
    // something. Main thread.
    virtual std::vector<URL> visitedSites() const = 0;
    // Forgets what the visits share of each site: the cookies for its host and the domains above
    // it, and the storage of its origin (a provider's remembered sign-in), so that the next visit
    // there starts signed out. `completion` runs once, on the main queue. Main thread.
    virtual void forgetSites(const std::vector<URL>& sites, UniqueFunction<void()> completion) = 0;
};

// The site of `url` ("scheme://host[:port]"): what the browsers keep data by. Nothing for a URL
// without a web scheme or a host.
std::optional<std::string> webSiteOf(const URL& url);

// Whether a cookie of `domain` (as a cookie names it, a leading "." or not) goes to `host`.
bool cookieDomainMatchesHost(std::string_view domain, std::string_view host);

class ASWebAuthenticationPresentationContextProviding {
  public:
    virtual ~ASWebAuthenticationPresentationContextProviding() = default;
};

class ASWebAuthenticationSession : public std::enable_shared_from_this<ASWebAuthenticationSession> {
  public:
    using CompletionHandler = UniqueFunction<void(std::optional<URL>, ErrorPtr)>;

    static std::shared_ptr<ASWebAuthenticationSession> make(
        URL url, std::optional<std::string> callbackURLScheme, CompletionHandler completion);

    // The browser every session opens its page in; without one, start() fails.
    static std::shared_ptr<ASWebAuthenticationBrowser> browser();
    static void setBrowser(std::shared_ptr<ASWebAuthenticationBrowser> browser);

    const URL& url() const { return url_; }
    bool prefersEphemeralWebBrowserSession() const { return ephemeral_; }
    void setPrefersEphemeralWebBrowserSession(bool ephemeral) { ephemeral_ = ephemeral; }
    void setPresentationContextProvider(
        std::weak_ptr<ASWebAuthenticationPresentationContextProviding> provider) {
        provider_ = std::move(provider);
    }

    // Opens the page. False when it was started before; without a presentation context or a
    // browser the completion receives presentationContextNotProvided.
    bool start();
    // Closes the page: the completion receives canceledLogin, unless it was called already.
    void cancel();

  private:
    ASWebAuthenticationSession(URL url, std::optional<std::string> scheme,
                               CompletionHandler completion);
    void complete(std::optional<URL> url, ErrorPtr error);

    const URL url_;
    const std::optional<std::string> callbackScheme_;
    // Set before start(), on the thread that starts it: not guarded.
    bool ephemeral_ = false;
    std::weak_ptr<ASWebAuthenticationPresentationContextProviding> provider_;
    std::atomic<bool> started_{false};
    veltra::Mutex mutex_;
    CompletionHandler completion_ GUARDED_BY(mutex_);
    std::shared_ptr<ASWebAuthenticationVisit> visit_ GUARDED_BY(mutex_);
};
