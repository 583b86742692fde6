/*
 * Sends the user agent override for a session and adds client hints when the agent starts with the
 * browser's own. overrideUserAgent() looks in a process-wide cache keyed by connection; on a miss
 * it asks Browser.getVersion, builds the hints with clientHintsOf(), stores them and then sends. A
 * mutex guards the cache, which callers and reply callbacks both reach. A failed version query
 * still leads to the override, just without hints.
 */
#include "Platform/WebKit/DevTools/UserAgentOverride.h"

#include <sys/utsname.h>

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/json.hpp>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/WebKit/DevTools/CommandQueue.h"

namespace json = boost::json;

namespace webpage {

namespace {

// A browser's own user agent, and the client hints it sends beside it.
struct BrowserHints {
    std::string agent;
    json::object hints;
};

struct KnownHints {
    veltra::Mutex mutex;
    // By browser: its hints, made once from its version.
    std::vector<std::pair<std::weak_ptr<DevToolsConnection>, BrowserHints>> hints GUARDED_BY(mutex);
};

KnownHints& known() {
    static NoDestructor<KnownHints> instance;  // read by the browsers' reader threads
    return *instance;
}

std::optional<BrowserHints> hintsOf(const std::shared_ptr<DevToolsConnection>& browser) {
    // The hints are copied out under the lock, so the caller can use them after it is released.
    veltra::MutexLock lock(known().mutex);
    // Connections are held weakly, so the cache keeps no browser alive; dead entries go at the
    // next lookup.
    std::erase_if(known().hints, [](const auto& entry) { return entry.first.expired(); });
    for (const auto& [weak, hints] : known().hints) {
        if (weak.lock() == browser)
            return hints;
    }
    return std::nullopt;
}

void keep(const std::shared_ptr<DevToolsConnection>& browser, const BrowserHints& hints) {
    veltra::MutexLock lock(known().mutex);
    known().hints.emplace_back(browser, hints);
}

}  // namespace

json::object clientHintsOf(const std::string& product) {
    // "HeadlessChrome/156.0.8078.159": Chromium names itself "Chromium" among its brands, beside
    // one of its own making whose name and version its major version decides (so that sites
    // cannot count on the list's form), in an order that decides too.
    const auto slash = product.find('/');
    const std::string version = slash == std::string::npos ? "" : product.substr(slash + 1);
    // For the example above this is "156". A product without a slash leaves version and major
    // empty and the seed 0; a version without a dot is its own major, as substr() reads npos as
    // "to the end".
    const std::string major = version.substr(0, version.find('.'));
    int seed = 0;
    for (char c : major)
        seed = c >= '0' && c <= '9' ? seed * 10 + (c - '0') : seed;
    constexpr std::array<std::string_view, 11> characters = {" ", "(", ":", "-", ".", "/",
                                                             ")", ";", "=", "?", "_"};
    constexpr std::array<std::string_view, 3> versions = {"8", "99", "24"};
    // Traced for 156: 156 % 11 = 2 and the index after it give "Not:A-Brand", 156 % 3 = 0 gives
    // its version "8", and 156 % 2 = 0 puts it first in both lists, with Chromium second.
    const std::string other = "Not" + std::string(characters[seed % characters.size()]) + "A" +
                              std::string(characters[(seed + 1) % characters.size()]) + "Brand";
    const std::string otherVersion(versions[seed % versions.size()]);
    json::array brands(2), fullVersions(2);
    brands[seed % 2] = json::object{{"brand", other}, {"version", otherVersion}};
    brands[(seed + 1) % 2] = json::object{{"brand", "Chromium"}, {"version", major}};
    fullVersions[seed % 2] = json::object{{"brand", other}, {"version", otherVersion + ".0.0.0"}};
    fullVersions[(seed + 1) % 2] = json::object{{"brand", "Chromium"}, {"version", version}};
    // Zeroed first, so that the fields read as empty strings should uname() fail.
    utsname system{};
    ::uname(&system);
    const std::string_view machine = system.machine;
    const std::string release = system.release;
    const bool arm = machine.starts_with("arm") || machine.starts_with("aarch");
    // The kernel release is cut at the first character that is neither digit nor dot:
    // "6.8.0-45-generic" gives "6.8.0". A machine named "aarch64" gives "arm" and "64".
    return json::object{
        {"brands", std::move(brands)},
        {"fullVersionList", std::move(fullVersions)},
        {"platform", "Linux"},
        {"platformVersion", release.substr(0, release.find_first_not_of("0123456789."))},
        {"architecture", arm ? "arm" : "x86"},
        {"model", ""},
        {"mobile", false},
        {"bitness", machine.find("64") != std::string_view::npos ? "64" : "32"},
        {"wow64", false},
    };
}

namespace {

void send(const std::shared_ptr<DevToolsConnection>& browser, const std::string& sessionId,
          const std::string& agent, const std::optional<BrowserHints>& known,
          DevToolsConnection::ReplyHandler done) {
    json::object params{{"userAgent", agent}};
    // Hints only beside the browser's own agent (with the application's name after it): they
    // name the browser and its system, which an agent of another (a phone's) contradicts.
    if (known && !known->agent.empty() && agent.starts_with(known->agent))
        params["userAgentMetadata"] = known->hints;
    devtools::sendCommand(browser, "Emulation.setUserAgentOverride", std::move(params), sessionId,
                          std::move(done));
}

}  // namespace

void overrideUserAgent(const std::shared_ptr<DevToolsConnection>& browser,
                       const std::string& sessionId, const std::string& agent,
                       DevToolsConnection::ReplyHandler done) {
    if (auto hints = hintsOf(browser)) {
        send(browser, sessionId, agent, hints, std::move(done));
        return;
    }
    // Held weakly, so that a pending query does not keep the browser alive.
    std::weak_ptr<DevToolsConnection> weak = browser;
    devtools::sendCommand(
        browser, "Browser.getVersion", {}, {},
        [weak, sessionId, agent, done = std::move(done)](const json::object* result,
                                                         ErrorPtr) mutable {
            auto connection = weak.lock();
            // With the browser gone there is nothing to override; the caller still hears, with
            // neither a result nor an error.
            if (!connection) {
                if (done)
                    done(nullptr, nullptr);
                return;
            }
            std::optional<BrowserHints> hints;
            const auto* product = result ? result->if_contains("product") : nullptr;
            const auto* own = result ? result->if_contains("userAgent") : nullptr;
            // Hints need both strings; with either missing they stay unset and send() leaves them
            // out.
            if (product && product->is_string() && own && own->is_string()) {
                hints = BrowserHints{std::string(own->as_string()),
                                     clientHintsOf(std::string(product->as_string()))};
                // Another query for the same browser may have been answered first; its entry then
                // stays the one in use.
                if (!hintsOf(connection))
                    keep(connection, *hints);
            }
            send(connection, sessionId, agent, hints, std::move(done));
        });
}

}  // namespace webpage
