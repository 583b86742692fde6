#include "Platform/WebKit/DevTools/CredentialsMarker.h"

#include <boost/json.hpp>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/SequenceChecker.h"
#include "Platform/Foundation/URLOrigin.h"
#include "Platform/WebKit/DevTools/CommandQueue.h"
#include "Platform/WebKit/DevTools/ProtocolMapping.h"

namespace webpage {

namespace json = boost::json;

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Takes the markers out of a "Cookie" field; true when there was one.
bool removeMarkers(URLRequest& request) {
    auto field = request.value("Cookie");
    if (!field)
        return false;
    bool found = false;
    std::string kept;
    std::string_view rest = *field;
    while (!rest.empty()) {
        const auto end = rest.find(';');
        const std::string_view pair = trimmed(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (CredentialsMarker::isMarker(trimmed(pair.substr(0, pair.find('='))))) {
            found = true;
            continue;
        }
        if (pair.empty())
            continue;
        if (!kept.empty())
            kept += "; ";
        kept += pair;
    }
    request.setValue(kept.empty() ? std::nullopt : std::optional(kept), "Cookie");
    return found;
}

// Whether the request comes from a document of its target's origin: to another one, the browser
// names the origin in "Origin" ("null" after a redirect from elsewhere).
bool fromOwnOrigin(const URLRequest& request, const URLOrigin& target) {
    auto field = request.value("Origin");
    if (!field)
        return true;
    auto from = URL::make(*field);
    auto origin = from ? URLOrigin::of(*from) : std::nullopt;
    return origin && *origin == target;
}

// What the request's kind says when the host has no marker yet: no preflight goes with
// credentials; a request with the browser's own cookies does; a script's request to another
// origin does not, as scripts ask for them there only now and then.
bool credentialsByKind(const URLRequest& request, std::string_view resourceType,
                       const URLOrigin& target) {
    if (request.httpMethod() == "OPTIONS" && request.value("Access-Control-Request-Method"))
        return false;
    if (request.value("Cookie") || resourceType == "Document")
        return true;
    return fromOwnOrigin(request, target);
}

}  // namespace

CredentialsMarker& CredentialsMarker::shared() {
    static NoDestructor<CredentialsMarker> marker;  // as long as the browser's cookie jar
    return *marker;
}

bool CredentialsMarker::isMarker(std::string_view cookieName) {
    return cookieName == secureName || cookieName == plainName;
}

bool CredentialsMarker::removeFrom(URLRequest& request) {
    return removeMarkers(request);
}

std::set<std::string> CredentialsMarker::markedHosts() const {
    veltra::checkOnMainThread();
    std::set<std::string> hosts;
    for (const auto& keys : {marked_, marking_}) {
        for (const auto& [key, _] : keys)
            hosts.insert(key.first);
    }
    return hosts;
}

ObservationToken CredentialsMarker::observeMarking(std::function<void()> willMark) {
    veltra::checkOnMainThread();
    const auto id = nextObserver_++;
    observers_.emplace(id, std::move(willMark));
    return ObservationToken([this, id] { observers_.erase(id); });
}

bool CredentialsMarker::judge(const URLRequest& request, std::string_view resourceType,
                              const std::optional<std::string>& scriptMode) {
    auto origin = request.url() ? URLOrigin::of(*request.url()) : std::nullopt;
    if (scriptMode == "omit" || !origin)
        return false;
    if (scriptMode == "include")
        return true;
    if (scriptMode == "same-origin")
        return fromOwnOrigin(request, *origin);
    return credentialsByKind(request, resourceType, *origin);
}

bool CredentialsMarker::takeFrom(URLRequest& request, std::string_view resourceType,
                                 const std::shared_ptr<DevToolsConnection>& connection) {
    veltra::checkOnMainThread();
    const bool carried = removeMarkers(request);
    auto origin = request.url() ? URLOrigin::of(*request.url()) : std::nullopt;
    if (!origin)
        return carried;
    const bool secure = origin->scheme == "https" ||
                        protocol::addressSpaceOf(origin->host) == protocol::AddressSpace::loopback;
    const Key key{origin->host, secure};
    if (connection && marked_.contains({key, connection->serial()}))
        return carried;
    mark(key, connection);
    return carried || credentialsByKind(request, resourceType, *origin);
}

void CredentialsMarker::mark(const Key& key,
                             const std::shared_ptr<DevToolsConnection>& connection) {
    if (!connection || !marking_.insert({key, connection->serial()}).second)
        return;
    // The markers of browsers that ended went with them.
    std::set<std::uint64_t> running;
    for (const auto kind : {DevToolsConnection::Kind::plain, DevToolsConnection::Kind::served}) {
        if (auto browser = DevToolsConnection::ifRunning(kind))
            running.insert(browser->serial());
    }
    running.insert(connection->serial());
    std::erase_if(marked_, [&](const Marked& each) { return !running.contains(each.second); });
    // A copy: an observer may stop observing.
    auto observers = observers_;
    for (const auto& [_, willMark] : observers)
        willMark();
    const auto& [host, secure] = key;
    const std::string bracketed =
        host.find(':') != std::string::npos && !host.starts_with('[') ? "[" + host + "]" : host;
    json::object cookie{{"name", secure ? secureName : plainName},
                        {"value", "1"},
                        {"url", std::string(secure ? "https" : "http") + "://" + bracketed + "/"},
                        {"path", "/"},
                        {"httpOnly", true},
                        {"secure", secure},
                        {"sameSite", secure ? "None" : "Lax"}};
    // Into the browser of the page whose navigation carried the marker: only served pages hold
    // markers.
    json::object params{{"cookies", json::array{std::move(cookie)}}};
    devtools::sendCommand(
        connection, "Storage.setCookies", std::move(params), {},
        [marked = Marked{key, connection->serial()}, generation = generation_](const json::object*,
                                                                               ErrorPtr error) {
            DispatchQueue::main()->async([marked, generation, failed = error != nullptr] {
                auto& self = shared();
                if (generation != self.generation_)
                    return;
                self.marking_.erase(marked);
                if (!failed)
                    self.marked_.insert(marked);
            });
        });
}

void CredentialsMarker::forgetAll() {
    veltra::checkOnMainThread();
    ++generation_;
    marked_.clear();
    marking_.clear();
}

}  // namespace webpage
