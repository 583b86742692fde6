/*
 * Keeps the list of bridge scripts as an attachment on the user content controller itself, so no
 * other object has to own it. Installing creates the list on first use, lookups work on a copy of
 * it, and removal clears it last.
 */
#include "VeltraMobileSDK/Sources/WebView/WebViewScript.h"

namespace {

// The casts from the attachment check nothing at run time, so only a ScriptList may be stored
// under this key.
constexpr const char* scriptsKey = "com.veltra.VKTWebViewScripts";
using ScriptList = std::vector<std::shared_ptr<WebViewScript>>;

}  // namespace

std::vector<std::shared_ptr<WebViewScript>> installedScripts(
    const WKUserContentController& controller) {
    auto list = std::static_pointer_cast<ScriptList>(controller.attachment(scriptsKey));
    return list ? *list : ScriptList{};
}

std::shared_ptr<WebViewScript> installedScript(const WKUserContentController& controller,
                                               const std::string& name) {
    for (const auto& script : installedScripts(controller)) {
        if (script->name() == name)
            return script;
    }
    return nullptr;
}

void installScript(WKUserContentController& controller,
                   const std::shared_ptr<WebViewScript>& script) {
    auto list = std::static_pointer_cast<ScriptList>(controller.attachment(scriptsKey));
    if (!list) {
        list = std::make_shared<ScriptList>();
        controller.setAttachment(scriptsKey, list);
    }
    list->push_back(script);
    controller.add(script, script->name());
    controller.addUserScript(script->userScript());
}

void removeAllScripts(WKUserContentController& controller) {
    controller.removeAllUserScripts();
    // The handler names come from the list, so it has to be read before the attachment is cleared.
    for (const auto& script : installedScripts(controller))
        controller.removeScriptMessageHandler(script->name());
    controller.setAttachment(scriptsKey, nullptr);
}
