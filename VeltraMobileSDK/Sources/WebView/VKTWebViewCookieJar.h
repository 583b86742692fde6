#pragma once
// One cookie jar for the web views' pages and their servers, as a browser has: the proxy
// session's cookie storage, which native code reads and the server's answers fill, is copied
// into the web views' own cookie store, which a page's scripts read and write and from which
// every page request takes the cookies it carries (only where the request goes with
// credentials, and by the cookies' SameSite rules). The cookies an answer sets reach both before
// the page sees the answer, those that delete a cookie of the page's included. Any thread; the
// work runs on a queue of its own.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/URL.h"
#include "Platform/URLLoading/HTTPCookie.h"
#include "Platform/URLLoading/SiteForCookies.h"

class HTTPCookieStorage;
class WKHTTPCookieStore;

class VKTWebViewCookieJar : public std::enable_shared_from_this<VKTWebViewCookieJar> {
  public:
    // From now on `store` holds every cookie of `storage`.
    static std::shared_ptr<VKTWebViewCookieJar> make(std::shared_ptr<HTTPCookieStorage> storage,
                                                     std::shared_ptr<WKHTTPCookieStore> store);

    // Stores the cookies that an answer from `url` set, those its request's site for cookies
    // allows (HTTPCookieStorage::sameSiteAllowed); `completion` runs on the main queue once the
    // web views' store has them too.
    void takeCookies(std::vector<HTTPCookiePtr> cookies, const URL& url,
                     const std::optional<URL>& mainDocumentURL,
                     const std::optional<SiteForCookies>& siteForCookies,
                     CompletionHandler<void()> completion);

    VKTWebViewCookieJar(std::shared_ptr<HTTPCookieStorage> storage,
                        std::shared_ptr<WKHTTPCookieStore> store,
                        std::shared_ptr<DispatchQueue> queue);

  private:
    // Name, domain and path: a cookie of the same identity replaces another.
    using Identity = std::tuple<std::string, std::string, std::string>;
    static Identity identityOf(const HTTPCookie& cookie);

    // --- On the queue.
    // Copies what changed in the storage since it was last copied; `completion` when the store
    // has it.
    void copyChanges(CompletionHandler<void()> completion);

    const std::shared_ptr<HTTPCookieStorage> storage_;
    const std::shared_ptr<WKHTTPCookieStore> store_;
    const std::shared_ptr<DispatchQueue> queue_;
    ObservationToken changes_;
    // Queue only: the storage's cookies as the store was last given them.
    std::map<Identity, HTTPCookiePtr> copied_;
};
