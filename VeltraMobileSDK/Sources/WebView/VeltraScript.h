#pragma once
// Page commands about the web view itself: "configure" hands the page's configuration map to the
// web view's delegate. Main frame only.

#include <memory>

#include "VeltraMobileSDK/Sources/WebView/WebViewScript.h"

class VKTWebView;

class VeltraScript final : public WebViewScript {
  public:
    static constexpr const char* handlerName = "vkt";

    explicit VeltraScript(std::weak_ptr<VKTWebView> webView) : webView_(std::move(webView)) {}
    ~VeltraScript() override;

    std::string name() const override { return handlerName; }
    // The page script with "##version##" replaced by the SDK's version.
    std::shared_ptr<WKUserScript> userScript() const override;
    void userContentController(const std::shared_ptr<WKUserContentController>& controller,
                               const WKScriptMessage& message) override;

    std::string description() const { return "VeltraScript"; }

  private:
    std::weak_ptr<VKTWebView> webView_;
};
