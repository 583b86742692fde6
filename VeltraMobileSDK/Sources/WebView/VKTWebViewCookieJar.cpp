/*
 * Mirrors a cookie storage into the web views' cookie store, sending only differences. Changes
 * arrive from the storage's notification or through takeCookies, and both end in copyChanges on
 * the jar's serial work queue, where the record of what was last copied decides what to set and
 * what to delete. A small counting barrier joins the store's asynchronous answers into one
 * completion on the main queue.
 */
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewCookieJar.h"

#include <atomic>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/SequenceChecker.h"
#include "Platform/URLLoading/HTTPCookieStorage.h"
#include "Platform/WebKit/WKWebsiteDataStore.h"

namespace {

// Runs `done` on the main queue once every one of `count` calls of the handler it gives out
// returned (at once for none).
class Barrier : public std::enable_shared_from_this<Barrier> {
  public:
    explicit Barrier(CompletionHandler<void()> done) : done_(std::move(done)) {}
    CompletionHandler<void()> expect() {
        pending_.fetch_add(1);
        // The handler owns the barrier, so it lives until the last answer has come even though the
        // function that made it has long returned.
        return [self = shared_from_this()] { self->arrive(); };
    }
    void seal() { arrive(); }

  private:
    void arrive() {
        if (pending_.fetch_sub(1) != 1)
            return;
        DispatchQueue::main()->async([done = std::move(done_)]() mutable {
            if (done)
                done();
        });
    }
    // Starts at 1, a count that seal() gives back, so early answers cannot finish the barrier
    // while calls are still being added. With two cookies it rises to 3, seal() makes it 2, and
    // the second answer takes it from 1 to 0 and runs `done`.
    std::atomic<int> pending_{1};
    CompletionHandler<void()> done_;
};

// Leaves out name, domain and path, so it is meaningful only for two cookies already matched by
// identity.
bool sameCookie(const HTTPCookie& a, const HTTPCookie& b) {
    return a.value() == b.value() && a.expiresDate() == b.expiresDate() &&
           a.isSecure() == b.isSecure() && a.isHTTPOnly() == b.isHTTPOnly() &&
           a.sameSitePolicy() == b.sameSitePolicy();
}

}  // namespace

std::shared_ptr<VKTWebViewCookieJar> VKTWebViewCookieJar::make(
    std::shared_ptr<HTTPCookieStorage> storage, std::shared_ptr<WKHTTPCookieStore> store) {
    auto jar = std::make_shared<VKTWebViewCookieJar>(
        std::move(storage), std::move(store),
        DispatchQueue::make("com.veltra.VKTWebViewCookieJar"));
    // Registered before the first copy is queued, so a change made in between is not missed. The
    // weak reference keeps the observer from holding the jar alive, and it needs the finished
    // shared pointer, which is why this is not done in the constructor.
    jar->changes_ = NotificationCenter::defaultCenter()->addObserver(
        NSHTTPCookieManagerCookiesChangedNotification, jar->storage_.get(),
        [weak = std::weak_ptr<VKTWebViewCookieJar>(jar)](const Notification&) {
            auto self = weak.lock();
            if (!self)
                return;
            self->queue_->async([self] { self->copyChanges(nullptr); });
        });
    jar->queue_->async([jar] { jar->copyChanges(nullptr); });
    return jar;
}

VKTWebViewCookieJar::VKTWebViewCookieJar(std::shared_ptr<HTTPCookieStorage> storage,
                                         std::shared_ptr<WKHTTPCookieStore> store,
                                         std::shared_ptr<DispatchQueue> queue)
    : storage_(std::move(storage)), store_(std::move(store)), queue_(std::move(queue)) {}

VKTWebViewCookieJar::Identity VKTWebViewCookieJar::identityOf(const HTTPCookie& cookie) {
    // Domains are compared without regard to case, so "Example.com" and "example.com" give one
    // identity; name and path keep theirs.
    return {cookie.name(), asciiLowercase(cookie.domain()), cookie.path()};
}

void VKTWebViewCookieJar::copyChanges(CompletionHandler<void()> completion) {
    veltra::dcheckOnQueue(*queue_);
    auto barrier = std::make_shared<Barrier>(std::move(completion));
    // In the storage's order, which the store keeps for cookies of equal paths.
    const auto stored = storage_->cookies();
    std::map<Identity, HTTPCookiePtr> current;
    for (const auto& cookie : stored) {
        const auto identity = identityOf(*cookie);
        current.emplace(identity, cookie);
        auto before = copied_.find(identity);
        if (before == copied_.end() || !sameCookie(*before->second, *cookie))
            store_->setCookie(cookie, barrier->expect());
    }
    // Only cookies that came from the storage are in copied_, so one that a page's script set by
    // itself is not deleted here for being absent from the storage.
    for (const auto& [identity, cookie] : copied_) {
        if (!current.contains(identity))
            store_->deleteCookie(cookie, barrier->expect());
    }
    // Becomes the base of the next comparison at once, without waiting for the store's answers.
    copied_ = std::move(current);
    barrier->seal();
}

void VKTWebViewCookieJar::takeCookies(std::vector<HTTPCookiePtr> cookies, const URL& url,
                                      const std::optional<URL>& mainDocumentURL,
                                      const std::optional<SiteForCookies>& siteForCookies,
                                      CompletionHandler<void()> completion) {
    // What another site's frame may not set, it may not remove from the page either.
    cookies = HTTPCookieStorage::sameSiteAllowed(std::move(cookies), url, siteForCookies);
    queue_->async([self = shared_from_this(), cookies = std::move(cookies), url, mainDocumentURL,
                   completion = std::move(completion)]() mutable {
        veltra::dcheckOnQueue(*self->queue_);
        if (cookies.empty()) {
            DispatchQueue::main()->async(
                [completion = std::move(completion)]() mutable { completion(); });
            return;
        }
        self->storage_->setCookies(cookies, url, mainDocumentURL);
        auto barrier = std::make_shared<Barrier>(std::move(completion));
        // Called directly, being on the queue already. Its own barrier reports to this one, so the
        // completion waits for the copy as well as for the deletions below.
        self->copyChanges(barrier->expect());
        // One that removes a cookie the page set, which the storage never had, removes it from
        // the web views' store too.
        const auto now = Clock::current()->date();
        // Must follow copyChanges, which has just brought copied_ up to date: an identity missing
        // from it is one the storage does not hold now.
        for (const auto& cookie : cookies) {
            if (cookie->isExpired(now) && !self->copied_.contains(identityOf(*cookie)))
                self->store_->deleteCookie(cookie, barrier->expect());
        }
        barrier->seal();
    });
}
