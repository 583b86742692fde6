/*
 * Supplies the page script with the SDK version filled in and receives the messages that the page
 * posts. A message is dropped at the first test it fails: access, shape, name, a living web view,
 * a delegate. Only "configure" gets through, and its last element goes to the web view's delegate.
 */
#include "VeltraMobileSDK/Sources/WebView/VeltraScript.h"

#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/WebView/VKTBridgeAccess.h"
#include "VeltraMobileSDK/Sources/WebView/VKTPageScripts.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"

VeltraScript::~VeltraScript() {
    VKTLogVerbose(*this, "Deinitializing");
}

std::shared_ptr<WKUserScript> VeltraScript::userScript() const {
    std::string source = VKTPageScriptSource(VKTPageScript::veltra);
    const std::string placeholder = "##version##";
    const VKTVersion sdkVersion = VKTVeltra::shared()->version();
    const std::string version = std::to_string(sdkVersion.major) + "." +
                                std::to_string(sdkVersion.minor) + "." +
                                std::to_string(sdkVersion.patch);
    // The search resumes behind the inserted text, so a replacement is not scanned again. With
    // version 1.2.3, which has 5 characters, a hit at 40 continues at 45.
    for (auto at = source.find(placeholder); at != std::string::npos;
         at = source.find(placeholder, at + version.size())) {
        source.replace(at, placeholder.size(), version);
    }
    // Injection at document start puts the script ahead of the page's own scripts; true limits it
    // to the main frame.
    return WKUserScript::make(std::move(source), WKUserScriptInjectionTime::atDocumentStart, true);
}

void VeltraScript::userContentController(const std::shared_ptr<WKUserContentController>&,
                                         const WKScriptMessage& message) {
    if (!VKTBridgeAccess::accepts(message))
        return;
    const auto* body = message.body().arrayValue();
    // The emptiness test must come before front(), which is undefined on an empty array.
    if (!body || body->empty() || !body->front().stringValue())
        return;
    if (*body->front().stringValue() != "configure")
        return;
    auto webView = webView_.lock();
    if (!webView)
        return;
    auto delegate = webView->delegate();
    if (!delegate)
        return;
    // For a body of "configure" followed by an object, back() is that object.
    const VKTJSValue configuration = VKTJSValue::fromPage(body->back());
    delegate->didUpdateConfiguration(webView, configuration.dictionaryValue());
}
