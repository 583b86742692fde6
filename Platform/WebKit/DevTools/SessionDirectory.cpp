/*
 * Hands protocol events that carry a session id to the page registered for that session, with a
 * hop from the connection's callback to the main queue in between. Pages enter their sessions with
 * add() and leave with remove(), and subscribe() has to have run for a browser before its events
 * can reach route(). Pages and browsers are held weakly, so entries of dead ones are swept as they
 * are come across.
 */
#include "Platform/WebKit/DevTools/SessionDirectory.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/WebKit/DevTools/ChromiumPage.h"
#include "Platform/WebKit/DevTools/ProtocolValues.h"

namespace webpage {

SessionDirectory& SessionDirectory::shared() {
    static NoDestructor<SessionDirectory> directory;  // outlives every page
    return *directory;
}

void SessionDirectory::subscribe(DevToolsConnection& connection) {
    if (subscribed_.contains(connection.serial()))
        return;
    // Erasing an entry destroys its observation tokens with it. The sweep runs when a new browser
    // arrives, as a known serial has returned above.
    std::erase_if(subscribed_, [](const auto& entry) {
        const auto browser = entry.second.first.lock();
        return !browser || !browser->isConnected();
    });
    auto& [browser, tokens] = subscribed_[connection.serial()];
    browser = connection.weak_from_this();
    for (const char* method : {"Fetch.requestPaused",
                               "Network.loadingFailed",
                               "Page.frameNavigated",
                               "Page.frameAttached",
                               "Page.frameDetached",
                               "Page.navigatedWithinDocument",
                               "Page.frameRequestedNavigation",
                               "Page.frameStartedNavigating",
                               "Page.lifecycleEvent",
                               "Page.javascriptDialogOpening",
                               "Page.windowOpen",
                               "Runtime.executionContextCreated",
                               "Runtime.executionContextDestroyed",
                               "Runtime.executionContextsCleared",
                               "Runtime.bindingCalled",
                               "Inspector.targetCrashed",
                               "Inspector.detached",
                               "Target.attachedToTarget",
                               "Target.detachedFromTarget",
                               "Network.requestWillBeSent"}) {
        tokens.push_back(connection.subscribe(
            method, [method = std::string(method)](const json::object& params,
                                                   const std::string& sessionId) {
                // Events about the browser itself carry no session, so no page could be found for
                // them.
                if (sessionId.empty())
                    return;
                // Of the requests, only navigations' tell the page what it needs.
                if (method == "Network.requestWillBeSent" &&
                    protocol::text(params, "type") != "Document")
                    return;
                // The block takes copies, as it runs after this callback has returned. pages_ is
                // looked at there, not here.
                DispatchQueue::main()->async([method, params, sessionId] {
                    SessionDirectory::shared().route(method, params, sessionId);
                });
            }));
    }
}

void SessionDirectory::add(const std::string& sessionId, std::weak_ptr<ChromiumPage> page) {
    pages_[sessionId] = std::move(page);
}

void SessionDirectory::remove(const std::string& sessionId) {
    pages_.erase(sessionId);
}

std::shared_ptr<ChromiumPage> SessionDirectory::pageShowingFrame(const std::string& frameId) const {
    if (frameId.empty())
        return nullptr;
    // Pages that are gone are passed over but stay in the map, which a const method cannot prune;
    // route() does that.
    for (const auto& [_, weak] : pages_) {
        auto page = weak.lock();
        if (page && page->showsFrame(frameId))
            return page;
    }
    return nullptr;
}

void SessionDirectory::route(const std::string& method, const json::object& params,
                             const std::string& sessionId) {
    auto found = pages_.find(sessionId);
    if (found == pages_.end())
        return;
    // The lock keeps the page alive while it handles the event. The iterator is not used after the
    // call, in which the page may add or remove sessions.
    if (auto page = found->second.lock()) {
        page->handleEvent(method, params, sessionId);
    } else {
        pages_.erase(found);
    }
}

}  // namespace webpage
