// Messages from the page's bindings, windows it opens and its JavaScript panels.

#include "Platform/WebKit/DevTools/PageWindows.h"

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/SequenceChecker.h"
#include "Platform/URLLoading/URLError.h"
#include "Platform/WebKit/DevTools/ChromiumPage.h"
#include "Platform/WebKit/DevTools/PageScripts.h"
#include "Platform/WebKit/DevTools/ProtocolMapping.h"
#include "Platform/WebKit/DevTools/ProtocolValues.h"
#include "Platform/WebKit/DevTools/SessionDirectory.h"
#include "Platform/WebKit/WKWebsiteDataStore.h"

namespace webpage {

using namespace protocol;

namespace {

// Windows on offer, keyed by the address of a configuration rather than its contents. An entry
// lives only from offerOpenedWindow to the matching takeOpenedWindow, and the key doesn't keep the
// configuration alive, so whoever offers must hold it until the take. There is no lock: both
// functions check for the main thread instead.
std::map<const WKWebViewConfiguration*, std::shared_ptr<OpenedWindow>>& openedWindows() {
    static NoDestructor<std::map<const WKWebViewConfiguration*, std::shared_ptr<OpenedWindow>>>
        windows;
    return *windows;
}

// How often the browser is asked for the window of a ticket before the page is told no: it lists
// a new window at once, its address a moment later.
constexpr int ticketLookups = 200;

}  // namespace

// A second offer for the same configuration replaces the first; if the map held the last reference
// to that window, its destructor answers false to its opener.
void offerOpenedWindow(const WKWebViewConfiguration& configuration,
                       std::shared_ptr<OpenedWindow> window) {
    veltra::checkOnMainThread();
    openedWindows()[&configuration] = std::move(window);
}

// Taking also removes, so a window goes to one taker and a second call gets null. openTicketWindow
// relies on this to learn whether a page took the window while the delegate ran.
std::shared_ptr<OpenedWindow> takeOpenedWindow(const WKWebViewConfiguration& configuration) {
    veltra::checkOnMainThread();
    auto found = openedWindows().find(&configuration);
    if (found == openedWindows().end())
        return nullptr;
    // Moved out before the erase, which destroys the map's own pointer; the window itself lives on
    // in the local one.
    auto window = std::move(found->second);
    openedWindows().erase(found);
    return window;
}

// ---------------------------------------------------------------------------------------------
// Messages, windows and panels

void ChromiumPage::onBindingCalled(Session& session, const json::object& params) {
    // A call counts only if its execution context is recorded in contextFrames. That lookup, not
    // the payload, decides which frame and origin the message is credited to.
    const auto contextId = integer(params, "executionContextId").value_or(0);
    auto frame = session.contextFrames.find(contextId);
    if (frame == session.contextFrames.end())
        return;  // not a page's own world
    // Copies rather than references into the session's maps, so they stay valid while a handler or
    // delegate runs, even if the maps change meanwhile.
    const std::string frameId = frame->second;
    const std::string origin = session.contextOrigins[contextId];
    const std::string name = text(params, "name");
    auto body = pagescripts::decodePageValue(text(params, "payload"));
    if (!body) {
        os_log_with_type(pageLog(), OSLogType::error, "Dropped a page message that is not JSON");
        return;
    }
    // The control binding is tested before the prefixed ones, so its messages go to
    // onControlMessage and don't reach a script message handler.
    if (name == pagescripts::controlBindingName) {
        onControlMessage(frameId, *body);
        return;
    }
    if (!name.starts_with(pagescripts::messageHandlerBindingPrefix))
        return;
    // The handler's name is what follows the prefix: a binding named prefix plus "log" looks up
    // the handler "log". If none is registered, or the web view is gone, the message is dropped
    // without a reply.
    const std::string handlerName = name.substr(pagescripts::messageHandlerBindingPrefix.size());
    auto handler = controller_->scriptMessageHandler(handlerName);
    auto webView = view();
    if (!handler || !webView)
        return;
    // The body is moved into the message here, so it can't be read from `body` afterwards.
    WKScriptMessage message(std::move(*body), handlerName,
                            frameInfo(frameId, origin, session.contextDocuments[contextId]),
                            webView);
    handler->userContentController(controller_, message);
}

// Carries out the requests of the page's bridge, chosen by "op". An unknown op does nothing. A
// field that is missing or not a string reads as empty, so it can't be told from one sent empty.
void ChromiumPage::onControlMessage(const std::string& frameId, const PropertyList& message) {
    auto field = [&](std::string_view key) {
        auto value = message.find(key);
        return value && value->stringValue() ? *value->stringValue() : std::string();
    };
    const std::string op = field("op");
    if (op == "close") {
        auto delegate = uiDelegate();
        auto webView = view();
        // The id of the main frame equals the target's, so this lets only the main frame close the
        // web view; a subframe's request is ignored.
        if (frameId == targetId_ && delegate && webView)
            delegate->webViewDidClose(webView);
        return;
    }
    if (op == "contentSize") {
        // A property list keeps integers and reals apart, and a size may arrive as either, so both
        // are tried. A missing value or one of another type counts as 0.
        const auto number = [&](std::string_view key) {
            auto value = message.find(key);
            if (!value)
                return 0.0;
            if (const auto* integer = value->integerValue())
                return double(*integer);
            const auto* real = value->realValue();
            return real ? *real : 0.0;
        };
        auto webView = view();
        const double width = number("width"), height = number("height");
        // Non-finite sizes are dropped whole, while negative ones are raised to 0: a width of -5
        // with a height of 300.5 is reported as 0 by 300.5. Subframes don't report a size for the
        // view.
        if (frameId == targetId_ && webView && std::isfinite(width) && std::isfinite(height))
            webView->pageContentSizeDidChange({std::max(width, 0.0), std::max(height, 0.0)});
        return;
    }
    if (op == "open") {
        auto link = message.find("link");
        const bool isLink = link && link->boolValue() && *link->boolValue();
        openWindow(frameId, field("url"), windowFeatures(splitFeatures(field("features"))),
                   isLink ? WKNavigationType::linkActivated : WKNavigationType::other);
    }
}

// Opens a window with no tie to its opener: the delegate makes a web view from a copy of this
// page's configuration, and that view loads the URL itself. Without a delegate, a web view or a
// valid URL nothing happens, and a null view from the delegate means it refused. Windows that the
// opener may script go through openTicketWindow instead.
void ChromiumPage::openWindow(const std::string& frameId, const std::string& url,
                              const WKWindowFeatures& features, WKNavigationType type) {
    auto delegate = uiDelegate();
    auto webView = view();
    auto target = URL::make(url);
    if (!delegate || !webView || !target)
        return;
    URLRequest request(target);
    WKNavigationAction action(request, type, frameInfo(frameId), std::nullopt);
    auto opened = delegate->createWebView(webView, configuration_->copy(), action, features);
    if (opened)
        opened->load(request);
}

void ChromiumPage::onWindowOpen(const json::object& params) {
    // A window the page opened past the bridge (a form aimed at a new window, say): the
    // delegate decides, and the browser's own window goes away. The bridge's own windows wait
    // for their web views, and the ones taken are attached.
    if (text(params, "url").starts_with(pagescripts::openedWindowURLPrefix))
        return;
    // Here the features come already split, as an array of tokens, so splitFeatures isn't needed;
    // entries that aren't strings are skipped.
    std::vector<std::string> tokens;
    if (auto features = params.if_contains("windowFeatures"); features && features->is_array()) {
        for (const auto& token : features->get_array()) {
            if (token.is_string())
                tokens.emplace_back(token.get_string());
        }
    }
    // The reply is handled in a callback, so the openWindow call below doesn't wait for the
    // browser's window to be closed.
    send({}, "Target.getTargets", {},
         onMain([](ChromiumPage& page, const json::object* result, ErrorPtr) {
             auto infos = result ? result->if_contains("targetInfos") : nullptr;
             if (!infos || !infos->is_array())
                 return;
             // Windows are matched by their opener and not by an id from the event, so one reply
             // may close several.
             for (const auto& info : infos->get_array()) {
                 if (!info.is_object())
                     continue;
                 const auto& target = info.get_object();
                 if (text(target, "openerId") == page.targetId_ && !flag(target, "attached") &&
                     !text(target, "url").starts_with(pagescripts::openedWindowURLPrefix)) {
                     page.send({}, "Target.closeTarget", {{"targetId", text(target, "targetId")}});
                 }
             }
         }));
    // The window is put down to the main frame whichever frame opened it, since targetId_ is
    // passed as the frame.
    openWindow(
        targetId_, text(params, "url"), windowFeatures(tokens),
        flag(params, "userGesture") ? WKNavigationType::linkActivated : WKNavigationType::other);
}

// Each path must lead to one answer, because the page's script stands still until then. Paths
// without a panel answer at once; the others hand the answer to the delegate's completion.
void ChromiumPage::onDialog(Session& session, const json::object& params) {
    const std::string type = text(params, "type");
    // Holds the connection and the session's id by value and not the page, so a panel may be
    // completed after this page object is gone.
    auto answer = [connection = connection_, sessionId = session.id](
                      bool accept, std::optional<std::string> promptText) {
        json::object reply{{"accept", accept}};
        if (promptText)
            reply["promptText"] = *promptText;
        devtools::sendCommand(connection, "Page.handleJavaScriptDialog", std::move(reply),
                              sessionId);
    };
    const std::string message = text(params, "message");
    // The bridge sends window.open requests as prompts with a marked message. They are caught
    // before the delegate is looked up, so they aren't shown as a panel. The prompt is always
    // accepted, and its text carries the result: "open", or empty for no window.
    if (type == "prompt" && message.starts_with(pagescripts::windowRequestPrefix)) {
        onWindowRequest(session, params,
                        [answer](bool opened) { answer(true, std::string(opened ? "open" : "")); });
        return;
    }
    auto delegate = uiDelegate();
    auto webView = view();
    // Leaving the page is allowed without asking, and an alert nobody can show is simply accepted.
    if (type == "beforeunload" || (!delegate && type == "alert")) {
        answer(true, std::nullopt);
        return;
    }
    // What is left without a delegate or web view is refused: confirm gives false and prompt gives
    // null.
    if (!delegate || !webView) {
        answer(false, std::nullopt);
        return;
    }
    // A dialog holds its document until it is answered: the frame still shows the one that asked.
    const std::string frameId = text(params, "frameId");
    WKFrameInfo frame = frameInfo(frameId, {}, documentOf(session, frameId));
    if (type == "alert") {
        delegate->runJavaScriptAlertPanel(webView, message, frame,
                                          [answer] { answer(true, std::nullopt); });
    } else if (type == "confirm") {
        delegate->runJavaScriptConfirmPanel(
            webView, message, frame, [answer](bool confirmed) { answer(confirmed, std::nullopt); });
    } else if (type == "prompt") {
        // Stays empty when the page gave no default, which the delegate can tell from a default
        // that is an empty string.
        std::optional<std::string> defaultText;
        if (params.contains("defaultPrompt"))
            defaultText = text(params, "defaultPrompt");
        delegate->runJavaScriptTextInputPanel(webView, message, defaultText, frame,
                                              [answer](std::optional<std::string> result) {
                                                  // No result means the user cancelled, so the prompt
                                                  // is refused; an empty string is still an accepted
                                                  // answer.
                                                  const bool accepted = result.has_value();
                                                  answer(accepted, std::move(result));
                                              });
    } else {
        answer(false, std::nullopt);
    }
}

// The ticket is the rest of the message after the prefix, and the URL and features come as JSON in
// the prompt's default text. The answer belongs to the OpenedWindow, whose destructor answers
// false, so an early return needs no call of its own.
void ChromiumPage::onWindowRequest(Session& session, const json::object& params,
                                   UniqueFunction<void(bool)> answer) {
    // The page waits in window.open; whatever happens, it is answered (null unless a page took
    // the window).
    auto window = std::make_shared<OpenedWindow>(connection_, std::move(answer));
    const std::string ticket =
        text(params, "message").substr(pagescripts::windowRequestPrefix.size());
    auto request = pagescripts::decodePageValue(text(params, "defaultPrompt"));
    auto field = [&](std::string_view key) {
        auto value = request ? request->find(key) : nullptr;
        return value && value->stringValue() ? *value->stringValue() : std::string();
    };
    auto target = URL::make(field("url"));
    if (ticket.empty() || !target)
        return;
    const std::string frameId = text(params, "frameId");
    // The callback owns the window from here on: if it is dropped unused, the window goes with it
    // and the opener is answered.
    findTicketWindow(std::string(pagescripts::openedWindowURLPrefix) + ticket, ticketLookups,
                     [window = std::move(window), request = URLRequest(target),
                      frame = frameInfo(frameId, {}, documentOf(session, frameId)),
                      features = windowFeatures(splitFeatures(field("features")))](
                         ChromiumPage& page, const std::string& targetId) mutable {
                         if (targetId.empty())
                             return;
                         // Set before openTicketWindow, which reads the id first and needs it to
                         // close the browser's window.
                         window->setTargetId(targetId);
                         page.openTicketWindow(std::move(window), request, frame, features);
                     });
}

// Looks for the target whose URL is exactly `url`, asking again as each reply arrives, without a
// pause. `found` is moved from one lookup to the next and called with the target's id, or with an
// empty id when the search ends without one.
void ChromiumPage::findTicketWindow(std::string url, int lookups,
                                    UniqueFunction<void(ChromiumPage&, const std::string&)> found) {
    send({}, "Target.getTargets", {},
         onMain([url = std::move(url), lookups, found = std::move(found)](
                    ChromiumPage& page, const json::object* result, ErrorPtr) mutable {
             auto infos = result ? result->if_contains("targetInfos") : nullptr;
             if (infos && infos->is_array()) {
                 for (const auto& info : infos->get_array()) {
                     if (info.is_object() && text(info.get_object(), "url") == url) {
                         found(page, text(info.get_object(), "targetId"));
                         return;
                     }
                 }
             }
             // Gives up on a failed command, on a closed page or after the last try: starting with
             // 200, the 200th reply arrives with `lookups` at 1.
             if (!result || lookups <= 1 || page.closed_) {
                 found(page, {});
                 return;
             }
             page.findTicketWindow(std::move(url), lookups - 1, std::move(found));
         }));
}

// Offers the browser's window to whatever web view the delegate makes. On the paths that fail, the
// browser's window is closed, and the last reference to `window` goes away, which answers false to
// the opener.
void ChromiumPage::openTicketWindow(std::shared_ptr<OpenedWindow> window, const URLRequest& request,
                                    const WKFrameInfo& frame, const WKWindowFeatures& features) {
    // Copied now because `window` is moved into the offer below, while closeWindow still needs the
    // id after that.
    const std::string targetId = window->targetId();
    auto closeWindow = [&] { send({}, "Target.closeTarget", {{"targetId", targetId}}); };
    auto delegate = uiDelegate();
    auto webView = view();
    if (!delegate || !webView || closed_) {
        closeWindow();
        return;
    }
    // The delegate's web view must be made with this configuration: its page then takes the
    // browser's window, and the answer waits until the page serves the window's requests.
    auto configuration = configuration_->copy();
    // Must come before createWebView: a page that starts during that call takes the window from
    // the offers then.
    offerOpenedWindow(*configuration, std::move(window));
    WKNavigationAction action(request, WKNavigationType::other, frame, std::nullopt);
    auto opened = delegate->createWebView(webView, configuration, action, features);
    // Taken back straight after the call and before any return, so no entry stays behind under the
    // address of a configuration that may be freed. Null means the page already has the window.
    auto untaken = takeOpenedWindow(*configuration);
    if (!opened) {
        closeWindow();
        return;
    }
    if (opened->configuration() != configuration) {
        // Not the page's window: it loads the request on its own, without opener.
        os_log_with_type(pageLog(), OSLogType::error,
                         "The UI delegate's new web view was not made with the configuration it "
                         "was given: the page gets no window");
        closeWindow();
        opened->load(request);
        return;
    }
    // The view has the right configuration but its page did not take the window during the call,
    // so it is handed over directly. The cast requires that the view's page is a ChromiumPage.
    if (untaken)
        static_cast<ChromiumPage&>(opened->page()).takeWindow(std::move(untaken));
}

void ChromiumPage::takeWindow(std::shared_ptr<OpenedWindow> window) {
    if (started_)
        return;  // its own target by now: the window goes, and the opener gets null
    // Stored before ensureStarted, so that the window is in place when the page starts.
    openedWindow_ = std::move(window);
    ensureStarted();
}

void ChromiumPage::onWindowGone() {
    // A window another page opened, which a script may close (its opener's, from another site,
    // past the page's own window.close): the delegate lets it go, as after window.close().
    if (!isOpenedWindow_ || closed_ || crashed_)
        return;
    // The delegate is only told; this method doesn't close the page or change its state.
    auto delegate = uiDelegate();
    auto webView = view();
    if (delegate && webView)
        delegate->webViewDidClose(webView);
}

}  // namespace webpage
