/*
 * Keeps cookies in one vector behind mutex_, with at most one entry per identity because store()
 * is the only way in. Both setters read the clock once, purge expired entries, then pass cookies
 * through store(). Lookups skip expired entries without erasing them, so those stay in the vector
 * until a setter next runs. Changes are noted under the lock and posted after it is released.
 */
#include "Platform/URLLoading/HTTPCookieStorage.h"
#include "Platform/Foundation/ASCII.h"

#include <algorithm>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/URLLoading/HTTPHeaderParsing.h"
#include "Platform/URLLoading/PublicSuffixList.h"

std::shared_ptr<HTTPCookieStorage> HTTPCookieStorage::shared() {
    static const NoDestructor<std::shared_ptr<HTTPCookieStorage>> storage(
        std::make_shared<HTTPCookieStorage>());
    return *storage;
}

std::shared_ptr<HTTPCookieStorage> HTTPCookieStorage::make() {
    return std::make_shared<HTTPCookieStorage>();
}

bool HTTPCookieStorage::purgeExpired(Clock::Date now) {
    return std::erase_if(cookies_, [now](const HTTPCookiePtr& c) { return c->isExpired(now); }) > 0;
}

std::vector<HTTPCookiePtr> HTTPCookieStorage::cookies() const {
    const Clock::Date now = Clock::currentDate();
    veltra::MutexLock lock(mutex_);
    std::vector<HTTPCookiePtr> result;
    for (const auto& cookie : cookies_) {
        if (!cookie->isExpired(now))
            result.push_back(cookie);
    }
    return result;
}

std::vector<HTTPCookiePtr> HTTPCookieStorage::cookies(const URL& url) const {
    const Clock::Date now = Clock::currentDate();
    std::vector<HTTPCookiePtr> result;
    {
        veltra::MutexLock lock(mutex_);
        for (const auto& cookie : cookies_) {
            if (!cookie->isExpired(now) && cookie->matches(url))
                result.push_back(cookie);
        }
    }
    // Sorting needs no lock, since result holds its own pointers to immutable cookies. With paths
    // "/a", "/a/b" and "/", the order becomes "/a/b" (4), "/a" (2), "/" (1). Cookies equal in path
    // length and creation date keep their stored order.
    std::stable_sort(result.begin(), result.end(),
                     [](const HTTPCookiePtr& a, const HTTPCookiePtr& b) {
                         if (a->path().size() != b->path().size())
                             return a->path().size() > b->path().size();
                         return a->creationDate() < b->creationDate();
                     });
    return result;
}

// An expired cookie acts as a delete request and reports a change only if a cookie of its identity
// was stored. Any other cookie counts as a change, even when it equals the one it replaces.
bool HTTPCookieStorage::store(const HTTPCookiePtr& cookie, Clock::Date now) {
    auto existing = std::find_if(cookies_.begin(), cookies_.end(), [&](const HTTPCookiePtr& c) {
        return c->hasSameIdentity(*cookie);
    });
    if (cookie->isExpired(now)) {
        if (existing == cookies_.end())
            return false;
        cookies_.erase(existing);
        return true;
    }
    // Replacing in place keeps the cookie's position and leaves the size as it was, so only an
    // append has to check the bounds.
    if (existing != cookies_.end()) {
        *existing = cookie;
    } else {
        cookies_.push_back(cookie);
        evictBeyondBounds(*cookie);
    }
    return true;
}

namespace {

std::string_view withoutLeadingDot(std::string_view domain) {
    if (domain.starts_with('.'))
        domain.remove_prefix(1);
    return domain;
}

}  // namespace

// The domain bound is applied first, as its evictions may already bring the total under
// maximumCookies. The added cookie competes like any other and leaves at once if its creation date
// is the oldest.
void HTTPCookieStorage::evictBeyondBounds(const HTTPCookie& added) {
    const std::string group = publicsuffix::registrableDomain(withoutLeadingDot(added.domain()));
    auto inGroup = [&](const HTTPCookiePtr& cookie) {
        // For group "example.com" (11 characters), "badexample.com" (14) ends with the group but
        // has 'd' at index 2 where a dot is required, so it is rejected before the suffix lookup.
        const std::string_view domain = withoutLeadingDot(cookie->domain());
        // Only a domain at or under the group can belong to it.
        const bool under =
            domain == group || (domain.size() > group.size() && domain.ends_with(group) &&
                                domain[domain.size() - group.size() - 1] == '.');
        return under && publicsuffix::registrableDomain(domain) == group;
    };
    // Removes at most one cookie. The strict comparison means that among equal creation dates the
    // one stored first goes.
    auto evictOldest = [&](auto&& belongs) REQUIRES(mutex_) {
        auto oldest = cookies_.end();
        for (auto it = cookies_.begin(); it != cookies_.end(); ++it) {
            if (belongs(*it) &&
                (oldest == cookies_.end() || (*it)->creationDate() < (*oldest)->creationDate()))
                oldest = it;
        }
        if (oldest != cookies_.end())
            cookies_.erase(oldest);
    };
    // Counted once and then decremented: while count is above the bound a member of the group
    // exists, so each call removes exactly one. A count of 181 gives one eviction.
    auto count = static_cast<std::size_t>(std::count_if(cookies_.begin(), cookies_.end(), inGroup));
    for (; count > maximumCookiesPerDomain; --count)
        evictOldest(inGroup);
    while (cookies_.size() > maximumCookies)
        evictOldest([](const HTTPCookiePtr&) { return true; });
}

void HTTPCookieStorage::setCookie(const HTTPCookiePtr& cookie) {
    if (!cookie)
        return;
    const Clock::Date now = Clock::currentDate();
    bool changed = false;
    {
        veltra::MutexLock lock(mutex_);
        changed = purgeExpired(now);
        // store() stands left of || so that it runs even when the purge has already set changed.
        changed = store(cookie, now) || changed;
    }
    if (changed)
        postChanged();
}

namespace {

bool coversMainDocument(const HTTPCookie& cookie, const std::optional<URL>& mainDocumentURL) {
    if (!mainDocumentURL)
        return true;
    auto mainHost = mainDocumentURL->host();
    if (!mainHost)
        return false;
    std::string domain = cookie.domain();
    if (domain.starts_with('.'))
        domain.erase(0, 1);
    const std::string host = asciiLowercase(*mainHost);
    return host == domain || host.ends_with("." + domain);
}

}  // namespace

std::vector<HTTPCookiePtr> HTTPCookieStorage::sameSiteAllowed(
    std::vector<HTTPCookiePtr> cookies, const URL& url,
    const std::optional<SiteForCookies>& siteForCookies) {
    // This early return hands the list back unfiltered, null entries included, which is why
    // setCookies() checks for null again.
    if (!siteForCookies)
        return cookies;
    const bool sameSite = siteForCookies->isFirstPartyFor(url);
    std::erase_if(cookies, [&](const HTTPCookiePtr& cookie) {
        if (!cookie)
            return true;
        // An absent policy compares unequal to the text, so such a cookie falls through to the
        // same-site test below.
        if (cookie->sameSitePolicy() == HTTPCookieSameSiteNone)
            return !cookie->isSecure();
        return !sameSite;
    });
    return cookies;
}

void HTTPCookieStorage::setCookies(const std::vector<HTTPCookiePtr>& received, const URL& url,
                                   const std::optional<URL>& mainDocumentURL,
                                   std::optional<HTTPCookieAcceptPolicy> policy,
                                   const std::optional<SiteForCookies>& siteForCookies) {
    // Read before mutex_ is taken below, because cookieAcceptPolicy() locks it too.
    const HTTPCookieAcceptPolicy effective = policy.value_or(cookieAcceptPolicy());
    if (effective == HTTPCookieAcceptPolicy::never)
        return;
    const auto cookies = sameSiteAllowed(received, url, siteForCookies);
    const Clock::Date now = Clock::currentDate();
    bool changed = false;
    {
        veltra::MutexLock lock(mutex_);
        changed = purgeExpired(now);
        for (const auto& cookie : cookies) {
            if (!cookie)
                continue;
            if (effective == HTTPCookieAcceptPolicy::onlyFromMainDocumentDomain &&
                !coversMainDocument(*cookie, mainDocumentURL)) {
                continue;
            }
            changed = store(cookie, now) || changed;
        }
    }
    if (changed)
        postChanged();
}

void HTTPCookieStorage::deleteCookie(const HTTPCookie& cookie) {
    bool changed = false;
    {
        veltra::MutexLock lock(mutex_);
        changed = std::erase_if(cookies_, [&](const HTTPCookiePtr& c) {
                      return c->hasSameIdentity(cookie);
                  }) > 0;
    }
    if (changed)
        postChanged();
}

void HTTPCookieStorage::removeCookies(Clock::Date since) {
    bool changed = false;
    {
        veltra::MutexLock lock(mutex_);
        changed = std::erase_if(cookies_, [&](const HTTPCookiePtr& c) {
                      // Goes by when a cookie was made, not when it was stored; one made exactly
                      // at since is removed.
                      return c->creationDate() >= since;
                  }) > 0;
    }
    if (changed)
        postChanged();
}

void HTTPCookieStorage::removeAllCookies() {
    bool changed = false;
    {
        veltra::MutexLock lock(mutex_);
        // Must be read before clear(). Expired entries still in the vector count as a change.
        changed = !cookies_.empty();
        cookies_.clear();
    }
    if (changed)
        postChanged();
}

HTTPCookieAcceptPolicy HTTPCookieStorage::cookieAcceptPolicy() const {
    veltra::MutexLock lock(mutex_);
    return acceptPolicy_;
}

void HTTPCookieStorage::setCookieAcceptPolicy(HTTPCookieAcceptPolicy policy) {
    veltra::MutexLock lock(mutex_);
    acceptPolicy_ = policy;
}

// Called with mutex_ released, so an observer can read this storage while handling the
// notification.
void HTTPCookieStorage::postChanged() {
    NotificationCenter::defaultCenter()->post(NSHTTPCookieManagerCookiesChangedNotification, this);
}
