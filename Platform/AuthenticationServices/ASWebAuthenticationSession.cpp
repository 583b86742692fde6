/*
 * Runs a web sign-in session once: start() hands the URL to the process-wide browser, and its
 * answer, a cancel() or a missing browser or provider all end in complete(). That method empties
 * completion_ under the session's mutex, so the first outcome wins and an empty completion_ marks
 * the session as ended. The functions at the end match cookie domains to hosts and reduce a URL to
 * its site.
 */
#include "Platform/AuthenticationServices/ASWebAuthenticationSession.h"

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"

namespace {

veltra::Mutex browserMutex;
// Returns a reference to the shared slot, so callers hold browserMutex for as long as they use it.
std::shared_ptr<ASWebAuthenticationBrowser>& installedBrowser() {
    static NoDestructor<std::shared_ptr<ASWebAuthenticationBrowser>> browser;
    return *browser;
}

}  // namespace

ErrorPtr makeWebAuthenticationSessionError(ASWebAuthenticationSessionErrorCode code) {
    return std::make_shared<const Error>(ASWebAuthenticationSessionErrorDomain,
                                         static_cast<std::int64_t>(code), UserInfo{});
}

ErrorPtr makeWaitsForPersonError(const std::string& page) {
    return makeError(ASWebAuthenticationWaitsForPersonDomain, 1,
                     "The page waits for a person, who does not see it: " + page);
}

ErrorPtr makeNothingToAnswerError(const std::string& page, int statusCode) {
    // The page's HTTP status doubles as the error's code.
    return makeError(ASWebAuthenticationNothingToAnswerDomain, statusCode,
                     "The page has nothing for a person to answer (status " +
                         std::to_string(statusCode) + "): " + page);
}

std::shared_ptr<ASWebAuthenticationSession> ASWebAuthenticationSession::make(
    URL url, std::optional<std::string> callbackURLScheme, CompletionHandler completion) {
    // The constructor is private, which rules out make_shared; start() needs a shared_ptr owner
    // for shared_from_this().
    return std::shared_ptr<ASWebAuthenticationSession>(new ASWebAuthenticationSession(
        std::move(url), std::move(callbackURLScheme), std::move(completion)));
}

ASWebAuthenticationSession::ASWebAuthenticationSession(URL url, std::optional<std::string> scheme,
                                                       CompletionHandler completion)
    : url_(std::move(url)),
      callbackScheme_(std::move(scheme)),
      completion_(std::move(completion)) {}

std::shared_ptr<ASWebAuthenticationBrowser> ASWebAuthenticationSession::browser() {
    veltra::MutexLock lock(browserMutex);
    return installedBrowser();
}

void ASWebAuthenticationSession::setBrowser(std::shared_ptr<ASWebAuthenticationBrowser> browser) {
    veltra::MutexLock lock(browserMutex);
    installedBrowser() = std::move(browser);
}

bool ASWebAuthenticationSession::start() {
    if (started_.exchange(true))
        return false;
    auto browser = ASWebAuthenticationSession::browser();
    if (!browser || provider_.expired()) {
        // The handler gets this error before start() returns, and the result is still true: the
        // session counts as started and can't be started again.
        complete(std::nullopt,
                 makeWebAuthenticationSessionError(
                     ASWebAuthenticationSessionErrorCode::presentationContextNotProvided));
        return true;
    }
    // The visit may answer before open() returns; the session stays alive until then.
    auto self = shared_from_this();
    auto visit = browser->open(url_, callbackScheme_.value_or(""), ephemeral_,
                               [self](std::optional<URL> url, ErrorPtr error) {
                                   self->complete(std::move(url), std::move(error));
                               });
    veltra::MutexLock lock(mutex_);
    // An answer given inside open() has already emptied completion_, and storing the visit then
    // would hold on to a finished one. The lock is taken only after open(), since complete() locks
    // the same mutex.
    if (completion_)
        visit_ = std::move(visit);
    return true;
}

void ASWebAuthenticationSession::cancel() {
    std::shared_ptr<ASWebAuthenticationVisit> visit;
    {
        veltra::MutexLock lock(mutex_);
        visit = std::move(visit_);
    }
    // Closed outside the lock, because a visit may answer at once through complete(). Whichever
    // call comes second finds no handler.
    if (visit)
        visit->close();
    complete(std::nullopt,
             makeWebAuthenticationSessionError(ASWebAuthenticationSessionErrorCode::canceledLogin));
}

void ASWebAuthenticationSession::complete(std::optional<URL> url, ErrorPtr error) {
    CompletionHandler completion;
    {
        veltra::MutexLock lock(mutex_);
        completion = std::move(completion_);
        // A moved-from function need not be empty, so the null is set explicitly for the tests of
        // completion_.
        completion_ = nullptr;
        visit_.reset();
    }
    if (completion)
        completion(std::move(url), std::move(error));
}

bool cookieDomainMatchesHost(std::string_view domain, std::string_view host) {
    if (domain.starts_with('.'))
        domain.remove_prefix(1);
    if (domain.empty() || host.empty())
        return false;
    const auto lowerDomain = asciiLowercase(domain);
    const auto lowerHost = asciiLowercase(host);
    // With domain "example.com", host "login.example.com" matches, as the character before the
    // suffix (index 17 - 11 - 1 = 5) is a dot; "badexample.com" has "d" at index 2 and fails.
    return lowerHost == lowerDomain ||
           (lowerHost.size() > lowerDomain.size() && lowerHost.ends_with(lowerDomain) &&
            lowerHost[lowerHost.size() - lowerDomain.size() - 1] == '.');
}

std::optional<std::string> webSiteOf(const URL& url) {
    const auto scheme = asciiLowercase(url.scheme().value_or(""));
    const auto host = url.host();
    if ((scheme != "http" && scheme != "https") || !host || host->empty())
        return std::nullopt;
    // An IPv6 address is written in brackets, as an origin names it.
    const auto name = asciiLowercase(*host);
    std::string site =
        scheme + "://" +
        (name.find(':') != std::string::npos && !name.starts_with('[') ? "[" + name + "]" : name);
    if (const auto port = url.port())
        site += ":" + std::to_string(*port);
    return site;
}
