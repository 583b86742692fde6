#pragma once
// Carries the page's console output into the SDK log, tagged with the file name of the frame
// that wrote it ("JS<index.html>"): level 1 error, 2 warning, 3 info, 4 debug. Every frame.

#include "VeltraMobileSDK/Sources/WebView/WebViewScript.h"

class ConsoleScript final : public WebViewScript {
  public:
    static constexpr const char* handlerName = "console";

    ConsoleScript() = default;
    ~ConsoleScript() override;

    std::string name() const override { return handlerName; }
    std::shared_ptr<WKUserScript> userScript() const override;
    void userContentController(const std::shared_ptr<WKUserContentController>& controller,
                               const WKScriptMessage& message) override;

    std::string description() const { return "ConsoleScript"; }
};
