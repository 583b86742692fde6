/*
 * Turns page messages into calls on the web view's delegate and sends component events back to the
 * page as JavaScript. A message first passes the access check, is then split into an action name
 * and parameters, and is parsed into a typed action. Open, focus and close-child go straight to
 * the delegate, while the listener actions also update the registry. That registry later decides
 * which listener's handler may dispatch an event. Errors travel back as return values and end in a
 * debug log.
 */
#include "VeltraMobileSDK/Sources/WebView/WindowScript.h"

#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/WebView/VKTBridgeAccess.h"
#include "VeltraMobileSDK/Sources/WebView/VKTPageScripts.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"

namespace {

ErrorPtr readCorrupt(std::string description) {
    return std::make_shared<CocoaError>(CocoaError::coderReadCorrupt, std::move(description));
}

// Parses the action and hands it to the web view's delegate; nothing at all without web view.
template <class Action, class Handle>
ErrorPtr perform(const std::shared_ptr<VKTWebView>& webView,
                 const VKTJSValue::Dictionary& parameters, Handle handle) {
    // A web view that is gone counts as handled, so even malformed parameters are not reported
    // then.
    if (!webView)
        return nullptr;
    auto action = Action::from(parameters);
    if (!action)
        return action.error();
    // A missing delegate is no error either: the action was valid and is dropped.
    if (auto delegate = webView->delegate())
        handle(*delegate, webView, action.value());
    return nullptr;
}

}  // namespace

WindowScript::~WindowScript() {
    VKTLogVerbose(*this, "Deinitializing");
}

std::shared_ptr<WKUserScript> WindowScript::userScript() const {
    // Injection at document start puts the script in place before the page's own scripts run; the
    // last argument limits it to the main frame.
    return WKUserScript::make(VKTPageScriptSource(VKTPageScript::window),
                              WKUserScriptInjectionTime::atDocumentStart, true);
}

void WindowScript::userContentController(const std::shared_ptr<WKUserContentController>&,
                                         const WKScriptMessage& message) {
    if (!VKTBridgeAccess::accepts(message))
        return;
    // The page gets no reply from here; a failure shows only in the debug log.
    if (auto error = handle(message.body())) {
        VKTLogDebug(*this,
                    [&] { return "Unable to handle action. " + error->localizedDescription(); });
    }
}

ErrorPtr WindowScript::handle(const PropertyList& body) {
    const auto* list = body.arrayValue();
    // A usable body is a list that starts with the action name, such as ["window-open", {...}].
    // The empty check must come before front().
    if (!list || list->empty() || !list->front().stringValue()) {
        return readCorrupt("Received invalid message with body: " +
                           VKTJSValue::fromPage(body).stringValue() + ".");
    }
    const std::string& action = *list->front().stringValue();
    VKTLogDebug(*this, [&] { return "Will handle window action: " + action + "."; });
    // A message with only a name gets undefined parameters, and elements after the second are
    // ignored.
    const VKTJSValue parameters =
        list->size() > 1 ? VKTJSValue::fromPage((*list)[1]) : VKTJSValue::undefined();
    const auto& map = parameters.dictionaryValue();
    auto webView = webView_.lock();

    if (action == "window-open") {
        return perform<VKTWebViewOpenAction>(
            webView, map,
            [](auto& delegate, auto& view, auto& open) { delegate.handleOpenAction(view, open); });
    }
    if (action == "window-focus") {
        return perform<VKTWebViewFocusAction>(webView, map,
                                              [](auto& delegate, auto& view, auto& focus) {
                                                  delegate.handleFocusAction(view, focus);
                                              });
    }
    if (action == "window-close-child") {
        return perform<VKTWebViewCloseChildAction>(webView, map,
                                                   [](auto& delegate, auto& view, auto& close) {
                                                       delegate.handleCloseChildAction(view, close);
                                                   });
    }
    // The listener actions lock the web view themselves, because they change the registry even
    // when it is gone.
    if (action == "add-event-listener")
        return addEventListener(parameters);
    if (action == "remove-event-listener")
        return removeEventListener(parameters);
    return readCorrupt("Unknown action received: " + action + ".");
}

ErrorPtr WindowScript::addEventListener(const VKTJSValue& parameters) {
    auto parsed = VKTAddEventListenerAction::from(parameters.dictionaryValue());
    if (!parsed)
        return parsed.error();
    VKTAddEventListenerAction action = std::move(parsed).value();
    // The handler holds the script weakly, so whoever keeps the handler does not keep the script
    // alive, and a late event does nothing. This needs the script to be owned by a shared_ptr;
    // otherwise the weak pointer is empty and each event is dropped. The names are copied because
    // the action is local.
    action.handler = [weakSelf = weak_from_this(), identifier = action.identifier,
                      windowName = action.windowName,
                      eventName = action.eventName](const std::optional<VKTJSValue>& payload) {
        if (auto self = weakSelf.lock())
            self->sendComponentEvent(identifier, windowName, eventName, payload);
    };
    auto webView = webView_.lock();
    if (webView) {
        if (auto delegate = webView->delegate())
            delegate->handleAddEventListenerAction(webView, action);
    }
    // Runs with or without a delegate. A repeated add reaches the delegate again but leaves one
    // registry entry.
    listenerRegistry_->add(action.identifier, action.eventName, action.windowName);
    return nullptr;
}

ErrorPtr WindowScript::removeEventListener(const VKTJSValue& parameters) {
    auto parsed = VKTRemoveEventListenerAction::from(parameters.dictionaryValue());
    if (!parsed)
        return parsed.error();
    const auto& action = parsed.value();
    // The page names the listener it removes, so each of several listeners of one window and
    // event can go on its own.
    if (!listenerRegistry_->contains(action.identifier, action.eventName, action.windowName)) {
        return std::make_shared<CocoaError>(CocoaError::coderInvalidValue,
                                            "No listener registered for: " + action.eventName +
                                                " inside " + action.windowName + ".");
    }
    if (auto webView = webView_.lock()) {
        if (auto delegate = webView->delegate()) {
            delegate->handleRemoveEventListenerAction(
                webView, VKTRemoveEventListenerAction{action.identifier, action.windowName,
                                                      action.eventName});
        }
    }
    // If the oldest listener goes, the next one takes over delivery: with "a" and "b" registered,
    // removing "a" lets the handler of "b" pass events on.
    listenerRegistry_->remove(action.identifier, action.eventName, action.windowName);
    return nullptr;
}

// Called by the handler of each listener. With "a" and "b" registered for one pair, an event
// raised through both handlers is dispatched once, by "a". A removed identifier no longer matches,
// so its handler goes quiet even if it is still called.
void WindowScript::sendComponentEvent(const std::string& identifier, const std::string& windowName,
                                      const std::string& eventName,
                                      const std::optional<VKTJSValue>& payload) {
    // The page hands each event to all its listeners of the window and event, so only the oldest
    // registered listener passes it on: more would deliver it twice.
    if (listenerRegistry_->identifier(eventName, windowName) != identifier)
        return;
    auto webView = webView_.lock();
    if (!webView)
        return;
    // The names go through jsonText so that quotes in them cannot break the call. JSON has no
    // undefined, so a missing payload is written as that literal: window "chat" and event "loaded"
    // give window.vkt.__dispatchComponentEvent("chat", "loaded", undefined);
    const std::string script =
        "window.vkt.__dispatchComponentEvent(" + VKTJSValue(windowName).jsonText() + ", " +
        VKTJSValue(eventName).jsonText() + ", " +
        (payload && !payload->isUndefined() ? payload->jsonText() : std::string("undefined")) +
        ");";
    // The completion captures nothing of the script, so it may run after the script is gone.
    webView->evaluateJavaScript(script, [](Result<WKWebView::JavaScriptResult> result) {
        VKTLogDebug("WindowScript", [&] {
            return "Dispatched component event with error: " +
                   (result ? std::string("nil") : result.error()->localizedDescription()) + ".";
        });
    });
}
