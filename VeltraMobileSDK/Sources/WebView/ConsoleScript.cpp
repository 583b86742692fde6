/*
 * Puts the console page script into each frame at document start and writes what it posts back to
 * the diagnostics log. A message is an array with the level first and the text last. A message of
 * another shape, or with a level outside 1 to 4, is dropped silently.
 */
#include "VeltraMobileSDK/Sources/WebView/ConsoleScript.h"

#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/WebView/VKTPageScripts.h"

ConsoleScript::~ConsoleScript() {
    VKTLogVerbose(*this, "Deinitializing");
}

std::shared_ptr<WKUserScript> ConsoleScript::userScript() const {
    return WKUserScript::make(VKTPageScriptSource(VKTPageScript::console),
                              WKUserScriptInjectionTime::atDocumentStart, false);
}

void ConsoleScript::userContentController(const std::shared_ptr<WKUserContentController>&,
                                          const WKScriptMessage& message) {
    const auto* body = message.body().arrayValue();
    if (!body || body->empty())
        return;
    const auto* level = body->front().integerValue();
    const auto* text = body->back().stringValue();
    if (!level || !text || *level < 1 || *level > 4)
        return;
    // The page's levels 1 to 4 are the log's error to debug.
    const auto logLevel = static_cast<VKTDiagnosticLevel>(*level);
    auto& diagnostics = *VKTDiagnostics::shared();
    // Higher levels are more detailed: with the log set to 2, levels 1 and 2 are written and 3 and
    // 4 are skipped.
    if (diagnostics.unsafeLevel() < logLevel)
        return;
    const auto& url = message.frameInfo().request().url();
    const std::string tag = "JS<" + (url ? url->lastPathComponent() : std::string()) + ">";
    diagnostics.write(logLevel, tag, *text, logLevel != VKTDiagnosticLevel::error);
}
