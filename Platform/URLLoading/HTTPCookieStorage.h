#pragma once
// A store of cookies: the process's shared one and private ones (one per ephemeral session
// configuration, or made by a caller). Bounded as browsers bound theirs: at most
// maximumCookiesPerDomain cookies per registrable domain and maximumCookies in all, the oldest
// going first when a new one passes a bound. Thread-safe. Every change posts
// NSHTTPCookieManagerCookiesChangedNotification (object: the storage) through the default
// notification centre, on the changing thread, after the change. Kept in memory only: cookies
// carry session secrets, and what must outlive the process is persisted by its owner.

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/URL.h"
#include "Platform/URLLoading/HTTPCookie.h"
#include "Platform/URLLoading/SiteForCookies.h"

inline constexpr const char* NSHTTPCookieManagerCookiesChangedNotification =
    "NSHTTPCookieManagerCookiesChangedNotification";

enum class HTTPCookieAcceptPolicy : unsigned {
    always = 0,
    never = 1,
    // Only cookies whose domain covers the host of the main document (when there is one).
    onlyFromMainDocumentDomain = 2,
};

class HTTPCookieStorage {
  public:
    static std::shared_ptr<HTTPCookieStorage> shared();
    // A new, empty, private storage.
    static std::shared_ptr<HTTPCookieStorage> make();

    static constexpr std::size_t maximumCookiesPerDomain = 180;
    static constexpr std::size_t maximumCookies = 3000;

    HTTPCookieStorage() = default;
    HTTPCookieStorage(const HTTPCookieStorage&) = delete;
    HTTPCookieStorage& operator=(const HTTPCookieStorage&) = delete;

    // Every unexpired cookie, in the order stored.
    std::vector<HTTPCookiePtr> cookies() const;
    // The cookies to send to `url`: longer paths first, then older first.
    std::vector<HTTPCookiePtr> cookies(const URL& url) const;
    // Replaces a cookie of the same identity; an expired cookie only removes that one.
    void setCookie(const HTTPCookiePtr& cookie);
    // Stores cookies received from `url`, as the accept policy allows (the storage's own, unless
    // one is given) and, for a browser's request, its site for cookies (sameSiteAllowed), with
    // one change notification.
    void setCookies(const std::vector<HTTPCookiePtr>& cookies, const URL& url,
                    const std::optional<URL>& mainDocumentURL,
                    std::optional<HTTPCookieAcceptPolicy> policy = std::nullopt,
                    const std::optional<SiteForCookies>& siteForCookies = std::nullopt);
    // The cookies that an answer from `url` to a browser's request of `siteForCookies` may set
    // (or remove), as browsers decide: a SameSite=Lax or Strict cookie, and one that names no
    // SameSite (which browsers treat as Lax), only where `url` is of that site, so that another
    // site's frame, script or worker cannot plant or remove a site's first-party cookies; a
    // SameSite=None cookie only when Secure. All of them for a request that is no browser's.
    static std::vector<HTTPCookiePtr> sameSiteAllowed(
        std::vector<HTTPCookiePtr> cookies, const URL& url,
        const std::optional<SiteForCookies>& siteForCookies);
    void deleteCookie(const HTTPCookie& cookie);
    // Removes the cookies made at or after `date`.
    void removeCookies(Clock::Date since);
    void removeAllCookies();

    HTTPCookieAcceptPolicy cookieAcceptPolicy() const;
    void setCookieAcceptPolicy(HTTPCookieAcceptPolicy policy);

  private:
    // Drops expired cookies; true when any went.
    bool purgeExpired(Clock::Date now) REQUIRES(mutex_);
    // Stores or, for an expired cookie, removes; true when anything changed. Locked by the caller.
    bool store(const HTTPCookiePtr& cookie, Clock::Date now) REQUIRES(mutex_);
    // After `added` joined: the oldest cookies of its registrable domain, then of all, leave
    // until both bounds hold. Locked by the caller.
    void evictBeyondBounds(const HTTPCookie& added) REQUIRES(mutex_);
    void postChanged();

    mutable veltra::Mutex mutex_;
    mutable std::vector<HTTPCookiePtr> cookies_ GUARDED_BY(mutex_);
    HTTPCookieAcceptPolicy acceptPolicy_ GUARDED_BY(mutex_) = HTTPCookieAcceptPolicy::always;
};
