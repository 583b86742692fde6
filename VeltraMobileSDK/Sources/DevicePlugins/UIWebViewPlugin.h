#pragma once
// The page plug-in "__ui" (also window.vkt.ui): native alerts and action sheets, the pull-to-
// refresh indicator and the hosting component's height on the page's request; and the hosting
// component's header taps, appearance, height requests and pulls to refresh as page events.
// Main thread.

#include <memory>

#include "VeltraMobileSDK/Sources/ViewComponents/VKTWebViewComponent.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewPlugin.h"

class UIWebViewPlugin : public VKTWebViewPlugin, public VKTWebViewComponentUIPlugin {
  public:
    using VKTWebViewPlugin::VKTWebViewPlugin;

    static const VKTJSExport& exportTable();
    const VKTJSExport* jsExport() const override { return &exportTable(); }
    std::vector<VKTWebViewPluginScript> customScripts() const override;

    // One button per action item ({title, userInfo}); the chosen one resolves with its
    // userInfo. Without valid items the alert offers "OK", which resolves with nothing; without
    // a screen to show it on the promise is rejected.
    void showAlert(const VKTJSValue& title, const VKTJSValue& message, const VKTJSValue& actions,
                   std::shared_ptr<VKTJSPromise> promise);
    // The same as a sheet, with "Cancel", which rejects with the cancellation.
    void showActionSheet(const VKTJSValue& actions, std::shared_ptr<VKTJSPromise> promise);
    void beginRefreshing();
    void endRefreshing();
    void requestHeight(const VKTJSValue& height);

    // VKTWebViewComponentUIPlugin.
    void dispatchRefreshEvent(UIControl& sender) override;
    void dispatchDidShow() override;
    void dispatchHeightRequested() override;
    void dispatchDidSelectItemEvent(UIBarButtonItem& item) override;

    void didFinishNavigation(const ErrorPtr& error) override;

  private:
    void present(std::optional<VKTJSValue> title, std::optional<VKTJSValue> message,
                 const VKTJSValue& actions, bool actionSheet,
                 std::shared_ptr<VKTJSPromise> promise);
};
