// Messages from the page's bindings, windows it opens and its JavaScript panels.

#include <algorithm>
#include <cmath>

#include "Platform/URLLoading/URLError.h"
#include "Platform/WebKit/DevTools/ChromiumPage.h"
#include "Platform/WebKit/DevTools/PageScripts.h"
#include "Platform/WebKit/DevTools/ProtocolMapping.h"
#include "Platform/WebKit/DevTools/ProtocolValues.h"
#include "Platform/WebKit/DevTools/SessionDirectory.h"
#include "Platform/WebKit/WKWebsiteDataStore.h"

namespace webpage {

using namespace protocol;

// ---------------------------------------------------------------------------------------------
// Messages, windows and panels

void ChromiumPage::onBindingCalled(Session& session, const json::object& params) {
    const auto contextId = integer(params, "executionContextId").value_or(0);
    auto frame = session.contextFrames.find(contextId);
    if (frame == session.contextFrames.end())
        return;  // not a page's own world
    const std::string frameId = frame->second;
    const std::string origin = session.contextOrigins[contextId];
    const std::string name = text(params, "name");
    auto body = pagescripts::decodePageValue(text(params, "payload"));
    if (!body) {
        os_log_with_type(pageLog(), OSLogType::error, "Dropped a page message that is not JSON");
        return;
    }
    if (name == pagescripts::controlBindingName) {
        onControlMessage(frameId, *body);
        return;
    }
    if (!name.starts_with(pagescripts::messageHandlerBindingPrefix))
        return;
    const std::string handlerName = name.substr(pagescripts::messageHandlerBindingPrefix.size());
    auto handler = controller_->scriptMessageHandler(handlerName);
    auto webView = view();
    if (!handler || !webView)
        return;
    WKScriptMessage message(std::move(*body), handlerName,
                            frameInfo(frameId, origin, session.contextDocuments[contextId]),
                            webView);
    handler->userContentController(controller_, message);
}

void ChromiumPage::onControlMessage(const std::string& frameId, const PropertyList& message) {
    auto field = [&](std::string_view key) {
        auto value = message.find(key);
        return value && value->stringValue() ? *value->stringValue() : std::string();
    };
    const std::string op = field("op");
    if (op == "close") {
        auto delegate = uiDelegate();
        auto webView = view();
        if (frameId == targetId_ && delegate && webView)
            delegate->webViewDidClose(webView);
        return;
    }
    if (op == "contentSize") {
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
    // delegate decides, and the browser's own window goes away.
    std::vector<std::string> tokens;
    if (auto features = params.if_contains("windowFeatures"); features && features->is_array()) {
        for (const auto& token : features->get_array()) {
            if (token.is_string())
                tokens.emplace_back(token.get_string());
        }
    }
    send({}, "Target.getTargets", {},
         onMain([](ChromiumPage& page, const json::object* result, ErrorPtr) {
             auto infos = result ? result->if_contains("targetInfos") : nullptr;
             if (!infos || !infos->is_array())
                 return;
             for (const auto& info : infos->get_array()) {
                 if (info.is_object() && text(info.get_object(), "openerId") == page.targetId_) {
                     page.send({}, "Target.closeTarget",
                               {{"targetId", text(info.get_object(), "targetId")}});
                 }
             }
         }));
    openWindow(
        targetId_, text(params, "url"), windowFeatures(tokens),
        flag(params, "userGesture") ? WKNavigationType::linkActivated : WKNavigationType::other);
}

void ChromiumPage::onDialog(Session& session, const json::object& params) {
    const std::string type = text(params, "type");
    auto answer = [connection = connection_, sessionId = session.id](
                      bool accept, std::optional<std::string> promptText) {
        json::object reply{{"accept", accept}};
        if (promptText)
            reply["promptText"] = *promptText;
        devtools::sendCommand(connection, "Page.handleJavaScriptDialog", std::move(reply),
                              sessionId);
    };
    auto delegate = uiDelegate();
    auto webView = view();
    if (type == "beforeunload" || (!delegate && type == "alert")) {
        answer(true, std::nullopt);
        return;
    }
    if (!delegate || !webView) {
        answer(false, std::nullopt);
        return;
    }
    const std::string message = text(params, "message");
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
        std::optional<std::string> defaultText;
        if (params.contains("defaultPrompt"))
            defaultText = text(params, "defaultPrompt");
        delegate->runJavaScriptTextInputPanel(webView, message, defaultText, frame,
                                              [answer](std::optional<std::string> result) {
                                                  const bool accepted = result.has_value();
                                                  answer(accepted, std::move(result));
                                              });
    } else {
        answer(false, std::nullopt);
    }
}

}  // namespace webpage
