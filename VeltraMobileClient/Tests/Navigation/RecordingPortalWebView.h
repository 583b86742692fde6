#pragma once
// The portal's web view without a browser: it keeps the requests it is asked to load.

#include <memory>
#include <string>
#include <vector>

#include "VeltraMobileClient/VeltraMobileClient/Navigation/PortalLayoutWebViewPlugin.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"

class RecordingPortalWebView : public VKTWebView {
  public:
    using VKTWebView::VKTWebView;
    static std::shared_ptr<RecordingPortalWebView> make() {
        return makeAs<RecordingPortalWebView>(
            CGRectZero, WKWebViewConfiguration::make(),
            PluginClasses{VKTWebViewPluginClass::of<PortalLayoutWebViewPlugin>()});
    }
    std::shared_ptr<WKNavigation> load(const URLRequest& request) override {
        loads.push_back(request);
        return nullptr;
    }
    // The loaded requests' URLs as text.
    std::vector<std::string> urls() const {
        std::vector<std::string> texts;
        for (const auto& request : loads)
            texts.push_back(request.url() ? request.url()->absoluteString() : "");
        return texts;
    }
    std::vector<URLRequest> loads;
};
