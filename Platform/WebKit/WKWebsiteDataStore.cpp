#include "Platform/WebKit/WKWebsiteDataStore.h"

#include <boost/json.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/WebKit/DevTools/CommandQueue.h"
#include "Platform/WebKit/DevTools/CredentialsMarker.h"
#include "Platform/WebKit/DevTools/DevToolsConnection.h"
#include "Platform/WebKit/DevTools/ProtocolValues.h"

namespace json = boost::json;

namespace {

using Kind = DevToolsConnection::Kind;
constexpr Kind everyBrowser[] = {Kind::plain, Kind::served};

// The browsers that run; when none does, the one a web view of the SDK's starts, started.
std::vector<std::shared_ptr<DevToolsConnection>> runningBrowsers() {
    std::vector<std::shared_ptr<DevToolsConnection>> running;
    for (const Kind kind : everyBrowser) {
        if (auto browser = DevToolsConnection::ifRunning(kind))
            running.push_back(std::move(browser));
    }
    if (!running.empty())
        return running;
    try {
        auto browser = DevToolsConnection::served();
        running.push_back(browser ? browser : DevToolsConnection::shared());
    } catch (const std::exception&) {
    }
    return running;
}

// Runs `handler` on the main queue with the reply of a browser-wide command to `browser` (none
// when there is no browser).
template <class F>
void sendToBrowser(const std::shared_ptr<DevToolsConnection>& browser, const std::string& method,
                   json::object params, F handler) {
    if (!browser) {
        DispatchQueue::main()->async([handler = std::move(handler)]() mutable {
            handler(static_cast<const json::object*>(nullptr));
        });
        return;
    }
    devtools::sendCommand(
        browser, method, std::move(params), {},
        [handler = std::move(handler)](const json::object* result, ErrorPtr) mutable {
            std::optional<json::object> copy;
            if (result)
                copy = *result;
            DispatchQueue::main()->async(
                [handler = std::move(handler), copy = std::move(copy)]() mutable {
                    handler(copy ? &*copy : nullptr);
                });
        });
}

// Sends the command to each browser that runs, and `done` after the reply of the last one.
template <class F>
void sendToEveryBrowser(const std::string& method, const json::object& params, F done) {
    auto browsers = runningBrowsers();
    if (browsers.empty())
        browsers.push_back(nullptr);
    for (std::size_t i = 0; i + 1 < browsers.size(); ++i)
        sendToBrowser(browsers[i], method, params, [](const json::object*) {});
    sendToBrowser(browsers.back(), method, params, std::move(done));
}

// What runs `handler` on the main queue, from any thread.
std::function<void()> onTheMainQueue(CompletionHandler<void()> handler) {
    auto shared = std::make_shared<CompletionHandler<void()>>(std::move(handler));
    return [shared] {
        DispatchQueue::main()->async([shared] {
            if (*shared)
                (*shared)();
        });
    };
}

// Clears the storage of `storageTypes` ("all", or a comma-separated list of the browser's names)
// of each of `origins` in the browser's context of pages, then runs `done` on the browser's reader
// thread. The browser clears an origin's storage only for a page's session (its own has no
// storage to clear and answers an error): a blank page is made for it, and closed after.
void clearStorageOfOrigins(const std::shared_ptr<DevToolsConnection>& connection,
                           std::vector<std::string> origins, std::string storageTypes,
                           std::function<void()> done) {
    devtools::sendCommand(
        connection, "Target.createTarget", {{"url", "about:blank"}}, {},
        [connection, origins = std::move(origins), storageTypes = std::move(storageTypes),
         done = std::move(done)](const json::object* created, ErrorPtr) mutable {
            const std::string targetId = created ? protocol::text(*created, "targetId") : "";
            if (targetId.empty()) {
                std::fprintf(stderr, "WKWebsiteDataStore: no page to clear the storage from\n");
                return done();
            }
            devtools::sendCommand(
                connection, "Target.attachToTarget", {{"targetId", targetId}, {"flatten", true}},
                {},
                [connection, origins = std::move(origins), storageTypes = std::move(storageTypes),
                 targetId, done = std::move(done)](const json::object* attached, ErrorPtr) mutable {
                    const std::string session =
                        attached ? protocol::text(*attached, "sessionId") : "";
                    // The page goes once every origin's storage is cleared (a clearing replies
                    // when it is done).
                    auto close = [connection, targetId, done] {
                        devtools::sendCommand(connection, "Target.closeTarget",
                                              {{"targetId", targetId}}, {},
                                              [done](const json::object*, ErrorPtr) { done(); });
                    };
                    if (session.empty() || origins.empty())
                        return close();
                    auto left = std::make_shared<std::atomic<std::size_t>>(origins.size());
                    for (const auto& origin : origins) {
                        devtools::sendCommand(
                            connection, "Storage.clearDataForOrigin",
                            {{"origin", origin}, {"storageTypes", storageTypes}}, session,
                            [left, close, origin](const json::object* cleared, ErrorPtr) {
                                if (!cleared)
                                    std::fprintf(stderr,
                                                 "WKWebsiteDataStore: the storage of %s was not "
                                                 "cleared\n",
                                                 origin.c_str());
                                if (--*left == 0)
                                    close();
                            });
                    }
                });
        });
}

HTTPCookiePtr cookieFromBrowser(const json::object& cookie) {
    HTTPCookieProperties properties{
        {HTTPCookiePropertyKey::name, protocol::text(cookie, "name")},
        {HTTPCookiePropertyKey::value, protocol::text(cookie, "value")},
        {HTTPCookiePropertyKey::domain, protocol::text(cookie, "domain")},
        {HTTPCookiePropertyKey::path, protocol::text(cookie, "path")},
    };
    if (protocol::flag(cookie, "secure"))
        properties[HTTPCookiePropertyKey::secure] = std::string("TRUE");
    if (protocol::flag(cookie, "httpOnly"))
        properties[HTTPCookiePropertyKey::httpOnly] = std::string("TRUE");
    const std::string sameSite = protocol::text(cookie, "sameSite");
    if (sameSite == "Lax")
        properties[HTTPCookiePropertyKey::sameSitePolicy] = std::string("lax");
    if (sameSite == "Strict")
        properties[HTTPCookiePropertyKey::sameSitePolicy] = std::string("strict");
    if (sameSite == "None")
        properties[HTTPCookiePropertyKey::sameSitePolicy] = std::string("none");
    auto expires = cookie.if_contains("expires");
    if (!protocol::flag(cookie, "session") && expires && expires->is_number()) {
        const double seconds = expires->to_number<double>();
        if (std::isfinite(seconds) && seconds > 0) {
            properties[HTTPCookiePropertyKey::expires] =
                Clock::Date(std::chrono::duration_cast<Clock::Date::duration>(
                    std::chrono::duration<double>(seconds)));
        }
    }
    return HTTPCookie::make(properties);
}

json::object cookieForBrowser(const HTTPCookie& cookie) {
    json::object param{{"name", cookie.name()},
                       {"value", cookie.value()},
                       {"path", cookie.path()},
                       {"secure", cookie.isSecure()},
                       {"httpOnly", cookie.isHTTPOnly()}};
    if (cookie.domain().starts_with(".")) {
        param["domain"] = cookie.domain();
    } else {
        // A cookie for one host only is set through a URL of that host.
        param["url"] = std::string(cookie.isSecure() ? "https://" : "http://") + cookie.domain() +
                       cookie.path();
    }
    if (cookie.sameSitePolicy() == HTTPCookieSameSiteLax)
        param["sameSite"] = "Lax";
    if (cookie.sameSitePolicy() == HTTPCookieSameSiteStrict)
        param["sameSite"] = "Strict";
    if (cookie.sameSitePolicy() == HTTPCookieSameSiteNone)
        param["sameSite"] = "None";
    if (cookie.expiresDate()) {
        param["expires"] =
            std::chrono::duration<double>(cookie.expiresDate()->time_since_epoch()).count();
    }
    return param;
}

std::string identityOf(const HTTPCookie& cookie) {
    return cookie.name() + '\n' + asciiLowercase(cookie.domain()) + '\n' + cookie.path();
}

// The store's cookies, as every browser of the process is to have them (the web views share one
// store, as on the platform): each browser that starts, the first or one in place of one that
// died, gets them all before any page of it can ask for them. Those a browser's own answers set
// or remove are learnt from it after each answer that set any.
struct KeptCookies {
    struct Kept {
        json::object cookie;
        std::uint64_t sequence = 0;  // of the change that made it so
        // Removed through the store: what a browser answered before it heard so is no news.
        bool removed = false;
    };
    // What a browser is asked for its cookies: one question at a time, and one more when
    // answers set cookies meanwhile.
    struct Questions {
        std::weak_ptr<DevToolsConnection> browser;
        ObservationToken answers;
        bool asking = false;
        bool askAgain = false;
    };
    veltra::Mutex mutex;
    // The last of each identity.
    std::map<std::string, Kept> cookies GUARDED_BY(mutex);
    std::uint64_t sequence GUARDED_BY(mutex) = 0;
    std::uint64_t clearedAt GUARDED_BY(mutex) = 0;                   // the sequence when all went
    std::map<std::uint64_t, Questions> questions GUARDED_BY(mutex);  // by browser serial

    static KeptCookies& shared() {
        static NoDestructor<KeptCookies> kept;
        return *kept;
    }
};

// The browsers that run, but `except`.
std::vector<std::shared_ptr<DevToolsConnection>> otherBrowsers(const DevToolsConnection* except) {
    std::vector<std::shared_ptr<DevToolsConnection>> running;
    for (const Kind kind : everyBrowser) {
        if (auto browser = DevToolsConnection::ifRunning(kind);
            browser && browser->isConnected() && browser.get() != except)
            running.push_back(std::move(browser));
    }
    return running;
}

void askForCookies(const std::shared_ptr<DevToolsConnection>& browser);

// What `browser` answered it holds, as it held it once every change up to `asked` reached it: a
// kept cookie it lacks went (an answer or a script removed it, or it expired), one it has is
// kept, and reaches the other browser too.
void learnCookies(const std::shared_ptr<DevToolsConnection>& browser, std::uint64_t asked,
                  const json::object* result) {
    auto& kept = KeptCookies::shared();
    bool again = false;
    {
        veltra::MutexLock lock(kept.mutex);
        auto& questions = kept.questions[browser->serial()];
        questions.asking = false;
        again = std::exchange(questions.askAgain, false);
        const auto* list = result ? result->if_contains("cookies") : nullptr;
        if (list && list->is_array()) {
            std::map<std::string, json::object> held;
            for (const auto& cookie : list->get_array()) {
                if (!cookie.is_object() || webpage::CredentialsMarker::isMarker(
                                               protocol::text(cookie.get_object(), "name")))
                    continue;
                if (auto made = cookieFromBrowser(cookie.get_object()))
                    held.emplace(identityOf(*made), cookieForBrowser(*made));
            }
            std::erase_if(kept.cookies, [&](const auto& entry) {
                return entry.second.sequence <= asked && !held.contains(entry.first);
            });
            json::array learnt;
            for (auto& [identity, cookie] : held) {
                auto found = kept.cookies.find(identity);
                if (asked < kept.clearedAt ||
                    (found != kept.cookies.end() &&
                     (found->second.sequence > asked || found->second.cookie == cookie)))
                    continue;
                learnt.push_back(cookie);
                kept.cookies.insert_or_assign(
                    identity, KeptCookies::Kept{std::move(cookie), ++kept.sequence});
            }
            for (const auto& other : otherBrowsers(browser.get())) {
                for (const auto& cookie : learnt)
                    devtools::sendCommand(other, "Storage.setCookies",
                                          {{"cookies", json::array{cookie}}}, {});
            }
        }
    }
    if (again)
        askForCookies(browser);
}

void askForCookies(const std::shared_ptr<DevToolsConnection>& browser) {
    auto& kept = KeptCookies::shared();
    veltra::MutexLock lock(kept.mutex);
    auto& questions = kept.questions[browser->serial()];
    if (questions.asking) {
        questions.askAgain = true;
        return;
    }
    questions.asking = true;
    // Under the lock: every change up to `asked` was sent to the browser before this question.
    devtools::sendCommand(browser, "Storage.getCookies", {}, {},
                          [weak = std::weak_ptr<DevToolsConnection>(browser),
                           asked = kept.sequence](const json::object* result, ErrorPtr) {
                              if (auto browser = weak.lock())
                                  learnCookies(browser, asked, result);
                          });
}

// Whether an answer's raw header fields set a cookie.
bool setsCookies(const json::object& params) {
    const auto* headers = params.if_contains("headers");
    if (!headers || !headers->is_object())
        return false;
    for (const auto& [name, _] : headers->get_object()) {
        if (asciiLowercase(std::string_view(name)) == "set-cookie")
            return true;
    }
    return false;
}

// Each browser, as it starts, is given the kept cookies, and is asked for its own after each
// answer that set any.
void watchBrowsers() {
    static std::once_flag watching;
    std::call_once(watching, [] {
        for (const Kind kind : everyBrowser) {
            DevToolsConnection::whenStarts(
                kind, [](const std::shared_ptr<DevToolsConnection>& browser) {
                    auto& kept = KeptCookies::shared();
                    veltra::MutexLock lock(kept.mutex);
                    // One by one: the browser refuses a list with a cookie it cannot take.
                    for (const auto& [_, keptCookie] : kept.cookies) {
                        if (!keptCookie.removed) {
                            devtools::sendCommand(browser, "Storage.setCookies",
                                                  {{"cookies", json::array{keptCookie.cookie}}},
                                                  {});
                        }
                    }
                    std::erase_if(kept.questions, [](const auto& entry) {
                        const auto other = entry.second.browser.lock();
                        return !other || !other->isConnected();
                    });
                    auto& questions = kept.questions[browser->serial()];
                    questions.browser = browser;
                    questions.answers =
                        browser->subscribe("Network.responseReceivedExtraInfo",
                                           [weak = std::weak_ptr<DevToolsConnection>(browser)](
                                               const json::object& params, const std::string&) {
                                               auto answered = weak.lock();
                                               if (answered && setsCookies(params))
                                                   askForCookies(answered);
                                           });
                });
        }
    });
}

// Sets (or, when it `removes`, with an expiry in the past, removes) one cookie of `identity` in
// each browser's store; no browser is started for it.
void setInBrowser(const std::string& identity, bool removes, json::object cookie,
                  CompletionHandler<void()> completionHandler) {
    watchBrowsers();
    auto& kept = KeptCookies::shared();
    veltra::MutexLock lock(kept.mutex);
    kept.cookies.insert_or_assign(identity, KeptCookies::Kept{cookie, ++kept.sequence, removes});
    std::vector<std::shared_ptr<DevToolsConnection>> running = otherBrowsers(nullptr);
    if (running.empty()) {
        lock.unlock();
        DispatchQueue::main()->async([completionHandler = std::move(completionHandler)]() mutable {
            if (completionHandler)
                completionHandler();
        });
        return;
    }
    // Under the lock, so that no cookie overtakes one a starting browser is given. Commands run
    // in order, so the reply to the last one means the cookie is everywhere.
    for (std::size_t i = 0; i + 1 < running.size(); ++i) {
        sendToBrowser(running[i], "Storage.setCookies", {{"cookies", json::array{cookie}}},
                      [](const json::object*) {});
    }
    sendToBrowser(running.back(), "Storage.setCookies",
                  {{"cookies", json::array{std::move(cookie)}}},
                  [completionHandler = std::move(completionHandler)](const json::object*) mutable {
                      if (completionHandler)
                          completionHandler();
                  });
}

// The store has no cookies any more: no browser started from now on gets any.
void forgetKeptCookies() {
    auto& kept = KeptCookies::shared();
    veltra::MutexLock lock(kept.mutex);
    kept.cookies.clear();
    kept.clearedAt = ++kept.sequence;
}

}  // namespace

void WKHTTPCookieStore::getAllCookies(
    CompletionHandler<void(std::vector<HTTPCookiePtr>)> completionHandler) {
    struct Gathered {
        std::map<std::string, HTTPCookiePtr> cookies;  // by name, domain and path
        std::size_t waiting = 0;
        CompletionHandler<void(std::vector<HTTPCookiePtr>)> done;
    };
    auto gathered = std::make_shared<Gathered>();
    gathered->done = std::move(completionHandler);
    auto browsers = runningBrowsers();
    if (browsers.empty())
        browsers.push_back(nullptr);
    gathered->waiting = browsers.size();
    for (const auto& browser : browsers) {
        sendToBrowser(browser, "Storage.getCookies", {}, [gathered](const json::object* result) {
            auto list = result ? result->if_contains("cookies") : nullptr;
            if (list && list->is_array()) {
                for (const auto& cookie : list->get_array()) {
                    // The web view's own markers are no page's cookies.
                    if (!cookie.is_object() || webpage::CredentialsMarker::isMarker(
                                                   protocol::text(cookie.get_object(), "name")))
                        continue;
                    if (auto made = cookieFromBrowser(cookie.get_object())) {
                        gathered->cookies.insert_or_assign(
                            made->name() + '\n' + made->domain() + '\n' + made->path(),
                            std::move(made));
                    }
                }
            }
            if (--gathered->waiting > 0)
                return;
            std::vector<HTTPCookiePtr> cookies;
            for (auto& [_, cookie] : gathered->cookies)
                cookies.push_back(std::move(cookie));
            gathered->done(std::move(cookies));
        });
    }
}

void WKHTTPCookieStore::setCookie(HTTPCookiePtr cookie,
                                  CompletionHandler<void()> completionHandler) {
    if (!cookie) {
        DispatchQueue::main()->async([completionHandler = std::move(completionHandler)]() mutable {
            if (completionHandler)
                completionHandler();
        });
        return;
    }
    setInBrowser(identityOf(*cookie), cookie->isExpired(Clock::current()->date()),
                 cookieForBrowser(*cookie), std::move(completionHandler));
}

void WKHTTPCookieStore::deleteCookie(HTTPCookiePtr cookie,
                                     CompletionHandler<void()> completionHandler) {
    if (!cookie) {
        DispatchQueue::main()->async([completionHandler = std::move(completionHandler)]() mutable {
            if (completionHandler)
                completionHandler();
        });
        return;
    }
    // The browser removes cookies only page by page; an expired copy replaces the cookie instead.
    json::object expired = cookieForBrowser(*cookie);
    expired["expires"] = 1;
    setInBrowser(identityOf(*cookie), true, std::move(expired), std::move(completionHandler));
}

std::shared_ptr<WKWebsiteDataStore> WKWebsiteDataStore::defaultDataStore() {
    watchBrowsers();
    static const NoDestructor<std::shared_ptr<WKWebsiteDataStore>> store(
        std::make_shared<WKWebsiteDataStore>());
    return *store;
}

std::set<std::string> WKWebsiteDataStore::allWebsiteDataTypes() {
    return {WKWebsiteDataTypeCookies,
            WKWebsiteDataTypeDiskCache,
            WKWebsiteDataTypeMemoryCache,
            WKWebsiteDataTypeFetchCache,
            WKWebsiteDataTypeOfflineWebApplicationCache,
            WKWebsiteDataTypeLocalStorage,
            WKWebsiteDataTypeSessionStorage,
            WKWebsiteDataTypeIndexedDBDatabases,
            WKWebsiteDataTypeWebSQLDatabases,
            WKWebsiteDataTypeServiceWorkerRegistrations};
}

void WKWebsiteDataStore::noteOrigin(const std::string& origin) {
    origins_.insert(origin);
}

void WKWebsiteDataStore::removeDataOfOrigins(const std::vector<std::string>& origins,
                                             CompletionHandler<void()> completionHandler) {
    const auto finish = onTheMainQueue(std::move(completionHandler));
    std::shared_ptr<DevToolsConnection> connection;
    try {
        connection = origins.empty() ? nullptr : DevToolsConnection::shared();
    } catch (const std::exception&) {
    }
    if (!connection)
        return finish();
    clearStorageOfOrigins(connection, origins, "all", finish);
}

void WKWebsiteDataStore::removeData(const std::set<std::string>& dataTypes, Clock::Date,
                                    CompletionHandler<void()> completionHandler) {
    static const std::map<std::string, std::string> storageTypes = {
        {WKWebsiteDataTypeLocalStorage, "local_storage"},
        {WKWebsiteDataTypeIndexedDBDatabases, "indexeddb"},
        {WKWebsiteDataTypeWebSQLDatabases, "websql"},
        {WKWebsiteDataTypeServiceWorkerRegistrations, "service_workers"},
        {WKWebsiteDataTypeFetchCache, "cache_storage"},
        {WKWebsiteDataTypeOfflineWebApplicationCache, "appcache"},
        {WKWebsiteDataTypeDiskCache, "cache_storage"},
    };
    std::set<std::string> kinds;
    for (const auto& type : dataTypes) {
        if (auto found = storageTypes.find(type); found != storageTypes.end()) {
            kinds.insert(found->second);
        }
    }
    std::string joined;
    for (const auto& kind : kinds)
        joined += (joined.empty() ? "" : ",") + kind;

    if (dataTypes.contains(WKWebsiteDataTypeCookies)) {
        forgetKeptCookies();
        sendToEveryBrowser("Storage.clearCookies", {}, [](const json::object*) {});
        webpage::CredentialsMarker::shared().forgetAll();
    }
    // Commands run in order, so the reply to the last one in each browser means all are done.
    if (joined.empty() || origins_.empty()) {
        sendToEveryBrowser(
            "Browser.getVersion", {},
            [completionHandler = std::move(completionHandler)](const json::object*) mutable {
                if (completionHandler)
                    completionHandler();
            });
        return;
    }
    auto browsers = runningBrowsers();
    const auto finish = onTheMainQueue(std::move(completionHandler));
    if (browsers.empty())
        return finish();
    auto left = std::make_shared<std::atomic<std::size_t>>(browsers.size());
    const std::vector<std::string> origins(origins_.begin(), origins_.end());
    for (const auto& browser : browsers) {
        clearStorageOfOrigins(browser, origins, joined, [left, finish] {
            if (--*left == 0)
                finish();
        });
    }
}
