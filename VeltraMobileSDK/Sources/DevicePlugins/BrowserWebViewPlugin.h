#pragma once
// The page plug-in "browser": shows a web address in the in-app browser, one at a time; the
// promise resolves when that browser is closed or replaced by the next. Main thread.

#include <memory>

#include "Platform/SafariServices/SFSafariViewController.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewPlugin.h"

class BrowserWebViewPlugin : public VKTWebViewPlugin, public SFSafariViewControllerDelegate {
  public:
    static constexpr const char* invalidURLMessage = "The URL is invalid";

    using VKTWebViewPlugin::VKTWebViewPlugin;

    static const VKTJSExport& exportTable();
    const VKTJSExport* jsExport() const override { return &exportTable(); }

    // Only http and https addresses; anything else is rejected as invalid.
    void load(const VKTJSValue& url, std::shared_ptr<VKTJSPromise> promise);

    void safariViewControllerDidFinish(SFSafariViewController& controller) override;
};
