#pragma once
// Helpers of the web-view tests: a web view that records the scripts it is asked to evaluate
// instead of running them, messages as a page would post them, and the settings a trusted page
// needs.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/PropertyList.h"
#include "Platform/OSLog/CapturingOSLogSink.h"
#include "Platform/WebKit/WKScriptMessage.h"
#include "TestSupport/TestSupport.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"
#include "VeltraMobileSDK/Sources/WebView/WebViewScript.h"

inline constexpr const char* trustedServer = "https://server.example";

// Evaluates nothing: keeps the scripts, in order, and answers each with no result.
class RecordingWebView : public VKTWebView {
  public:
    using VKTWebView::VKTWebView;

    static std::shared_ptr<RecordingWebView> make(VKTWebView::PluginClasses classes) {
        return makeAs<RecordingWebView>(CGRectZero, WKWebViewConfiguration::make(),
                                        std::move(classes));
    }

    void evaluateJavaScript(const std::string& script, EvaluationHandler handler = {}) override {
        scripts.push_back(script);
        if (handler)
            handler(Result<JavaScriptResult>(std::optional<PropertyList>()));
    }
    void evaluateJavaScript(const std::string& script, const WKFrameInfo&,
                            EvaluationHandler handler = {}) override {
        evaluateJavaScript(script, std::move(handler));
    }

    std::vector<std::string> scripts;
};

inline WKFrameInfo frameOf(std::string origin = trustedServer, bool isMainFrame = true,
                           std::string page = "/app/index.html",
                           std::string document = "qx-document-1") {
    auto url = URL::make(origin + page);
    auto parsed = URL::make(origin);
    return WKFrameInfo(isMainFrame, URLRequest(url),
                       WKSecurityOrigin{parsed->scheme().value_or(""), parsed->host().value_or(""),
                                        parsed->port().value_or(0)},
                       {}, std::move(document));
}

// Posts `body` to the web view's handler `name` as the frame would.
inline void post(VKTWebView& webView, const std::string& name, PropertyList body,
                 WKFrameInfo frame = frameOf()) {
    const auto& controller = webView.configuration()->userContentController();
    auto handler = controller->scriptMessageHandler(name);
    ASSERT_TRUE(handler) << "no handler " << name;
    handler->userContentController(controller, WKScriptMessage(std::move(body), name, frame, {}));
}

// A trusted server, a capturing log at the given level; all undone afterwards.
class WebViewTest : public VeltraTest {
  protected:
    explicit WebViewTest(VKTDiagnosticLevel level = VKTDiagnosticLevel::info)
        : sink(CapturingOSLogSink::install()) {
        VKTVeltra::shared()->setServerURL(URL::make(trustedServer));
        VKTDiagnostics::shared()->setLevel(level);
    }
    ~WebViewTest() override {
        VKTDiagnostics::shared()->setLevel(VKTDiagnosticLevel::info);
        VKTVeltra::shared()->setServerURL(std::nullopt);
        sink->uninstall();
    }

    // Whether a log line with exactly this text (after its level and tag) was written.
    bool logged(const std::string& text) {
        return sink->waitForEntry([&](const OSLogEntry& entry) {
            auto close = entry.message.find(") ");
            return close != std::string::npos && entry.message.substr(close + 2) == text;
        });
    }
    // Everything logged until now: errors are written at once and after what came before.
    std::vector<std::string> messages() {
        const std::string marker = "---";
        VKTDiagnostics::shared()->write(VKTDiagnosticLevel::error, "WebViewTest", marker, false);
        auto all = sink->messages(OSLogEntry::Source::osLog);
        std::erase_if(all, [&](const std::string& m) { return m == "E:(WebViewTest) " + marker; });
        return all;
    }

    std::shared_ptr<CapturingOSLogSink> sink;
};
