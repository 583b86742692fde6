// The browser's side of the page proxy's proofs: the credential it is given for its context of
// served pages, and the field of each shared worker there (a shared worker belongs to no page,
// so no page's session gives it one).

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <fmt/format.h>
#include <boost/json.hpp>

#include "Platform/Foundation/Mutex.h"
#include "Platform/WebKit/DevTools/DevToolsConnection.h"
#include "Platform/WebKit/DevTools/PageProxy.h"
#include "Platform/WebKit/DevTools/ProtocolMapping.h"

namespace json = boost::json;

namespace webpage {

namespace {

// The challenges of the admission documents, answered for the browser's whole life: the proxy's
// with its credential, as often as a round asks; anything else with none. Only those documents'
// sessions intercept: an interception on the browser's own target passes every request of the
// browser through one more hop (a page of 50 scripts loaded in 1.27x Chromium's own time instead
// of 1.10x). The served pages' challenges the browser settles itself: the proxy's from what a round
// gave it, a server's as its answer, with nobody to ask.
std::vector<ObservationToken> answerChallenges(const std::shared_ptr<DevToolsConnection>& browser,
                                               const std::string& user, const std::string& password,
                                               std::uint16_t port) {
    std::weak_ptr<DevToolsConnection> weak = browser;
    std::vector<ObservationToken> tokens;
    const std::string proxyOrigin = fmt::format("http://127.0.0.1:{}", port);
    tokens.push_back(browser->subscribe(
        "Fetch.authRequired", [weak, user, password, proxyOrigin](const json::object& params,
                                                                  const std::string& sessionId) {
            auto connection = weak.lock();
            if (!connection)
                return;
            connection->send("Fetch.continueWithAuth",
                             {{"requestId", params.at("requestId")},
                              {"authChallengeResponse",
                               PageProxy::challengeResponse(params, proxyOrigin, user, password)}},
                             sessionId);
        }));
    return tokens;
}

// The browser asks for the credential only when the proxy challenges one of its requests, so
// one is made: a document of the context, whose session intercepts it (and goes on at once) so
// that the challenge reaches DevTools, and whose target is then closed.
bool giveCredential(const std::shared_ptr<DevToolsConnection>& browser,
                    const std::string& contextId, const std::function<bool()>& admitted) {
    const std::string url = fmt::format("http://{}/", PageProxy::admissionHost);
    auto target = browser->sendAndWait("Target.createTarget",
                                       {{"url", "about:blank"}, {"browserContextId", contextId}});
    const std::string targetId = protocol::text(target, "targetId");
    auto attached =
        browser->sendAndWait("Target.attachToTarget", {{"targetId", targetId}, {"flatten", true}});
    const std::string session = protocol::text(attached, "sessionId");
    std::weak_ptr<DevToolsConnection> weak = browser;
    auto paused = browser->subscribe(
        "Fetch.requestPaused",
        [weak](const json::object& params, const std::string& sessionId) {
            if (auto connection = weak.lock())
                connection->send("Fetch.continueRequest", {{"requestId", params.at("requestId")}},
                                 sessionId);
        },
        session);
    browser->sendAndWait("Fetch.enable",
                         {{"handleAuthRequests", true},
                          {"patterns", json::array{json::object{{"urlPattern", url + "*"},
                                                                {"requestStage", "Request"}}}}},
                         session);
    browser->send("Page.navigate", {{"url", url}}, session);
    const bool given = admitted();
    browser->sendAndWait("Target.closeTarget", {{"targetId", targetId}});
    return given;
}

// The origin of a worker's script, as the browser names a document's.
std::string originOf(const std::string& address) {
    const auto url = URL::make(address);
    if (!url || !url->host())
        return {};
    const std::string scheme = protocol::schemeOf(url);
    const auto port = url->port();
    const bool usual =
        !port || (scheme == "https" && *port == 443) || (scheme == "http" && *port == 80);
    return scheme + "://" + *url->host() + (usual ? "" : ":" + std::to_string(*port));
}

}  // namespace

json::object PageProxy::challengeResponse(const json::object& params,
                                          const std::string& proxyOrigin, const std::string& user,
                                          const std::string& password) {
    const auto* challenge = params.if_contains("authChallenge");
    const bool ours = challenge && challenge->is_object() &&
                      protocol::text(challenge->as_object(), "source") == "Proxy" &&
                      protocol::text(challenge->as_object(), "origin") == proxyOrigin;
    if (!ours)
        return {{"response", "CancelAuth"}};
    return {{"response", "ProvideCredentials"}, {"username", user}, {"password", password}};
}

bool PageProxy::serveBrowser(const std::shared_ptr<DevToolsConnection>& browser,
                             const std::string& contextId) {
    std::weak_ptr<DevToolsConnection> weak = browser;
    // Every shared worker waits for its field before its first request; those of other contexts
    // go on untouched. Pages are attached as well, only to be let go at once: a browser that
    // holds new targets for a debugger holds new windows too, attached or not.
    sharedWorkers_ = browser->subscribe(
        "Target.attachedToTarget",
        [weak, contextId](const json::object& params, const std::string& parentSession) {
            auto connection = weak.lock();
            const auto* info = params.if_contains("targetInfo");
            const auto* waiting = params.if_contains("waitingForDebugger");
            // Only what this auto-attaching holds: a session some page asked for is its own.
            if (!connection || !parentSession.empty() || !info || !info->is_object() || !waiting ||
                !waiting->is_bool() || !waiting->get_bool())
                return;
            const auto& target = info->as_object();
            const std::string session = protocol::text(params, "sessionId");
            if (protocol::text(target, "type") != "shared_worker" ||
                protocol::text(target, "browserContextId") != contextId) {
                connection->send("Runtime.runIfWaitingForDebugger", {}, session);
                connection->send("Target.detachFromTarget", {{"sessionId", session}}, {});
                return;
            }
            auto& proxy = PageProxy::shared();
            const std::string value = proxy.enrollWorker(originOf(protocol::text(target, "url")));
            proxy.workerAttached(session, value);
            connection->send("Network.enable",
                             {{"maxTotalBufferSize", 0}, {"maxResourceBufferSize", 0}}, session);
            connection->send(
                "Network.setExtraHTTPHeaders",
                {{"headers", json::object{{std::string(PageProxy::pageField), value}}}}, session);
            connection->send("Runtime.runIfWaitingForDebugger", {}, session);
        });
    workersGone_ = browser->subscribe(
        "Target.detachedFromTarget", [](const json::object& params, const std::string& parent) {
            if (parent.empty())
                PageProxy::shared().workerDetached(protocol::text(params, "sessionId"));
        });
    browser->sendAndWait(
        "Target.setAutoAttach",
        {{"autoAttach", true},
         {"waitForDebuggerOnStart", true},
         {"flatten", true},
         {"filter", json::array{json::object{{"type", "shared_worker"}, {"exclude", false}},
                                json::object{{"type", "page"}, {"exclude", false}}}}});
    const auto [user, password] = credential();
    readmitWith(nullptr);
    forgetAdmission();
    challenges_ = answerChallenges(browser, user, password, port_);
    if (!giveCredential(browser, contextId,
                        [this] { return awaitAdmission(std::chrono::seconds(30)); }))
        return false;
    readmitWith([this, weak, contextId] {
        auto connection = weak.lock();
        if (!connection)
            return;
        forgetAdmission();
        try {
            giveCredential(connection, contextId,
                           [this] { return awaitAdmission(std::chrono::seconds(5)); });
        } catch (const std::exception& e) {
            // A browser that ended meanwhile has nothing to be given.
            if (connection->isConnected())
                std::fprintf(stderr,
                             "DevTools: the page proxy's credential was not given again: %s\n",
                             e.what());
        }
    });
    return true;
}

}  // namespace webpage
