#pragma once
// The page plug-in "layout" (window.vkt.plugins.layout): the portal page selects navigation items
// and asks how deep the current item's stack is. Its delegate is the portal layout; the page
// events "navigationitemload" and "navigationitemselect" are dispatched through it.

#include <memory>

#include "VeltraMobileClient/VeltraMobileClient/Navigation/PortalNavigation.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewPlugin.h"

class PortalLayoutWebViewPlugin;

class PortalLayoutWebViewPluginDelegate {
  public:
    virtual ~PortalLayoutWebViewPluginDelegate() = default;
    virtual void pluginDidSelectLastVisitedNavigationItem(PortalLayoutWebViewPlugin& plugin) = 0;
    virtual std::int64_t pluginCurrentNavigationItemStackSize(
        PortalLayoutWebViewPlugin& plugin) = 0;
    virtual void pluginDidSelectNavigationItem(PortalLayoutWebViewPlugin& plugin,
                                               const PortalNavigationItem& item) = 0;
};

class PortalLayoutWebViewPlugin : public VKTWebViewPlugin {
  public:
    using VKTWebViewPlugin::VKTWebViewPlugin;

    static const VKTJSExport& exportTable();
    const VKTJSExport* jsExport() const override { return &exportTable(); }

    std::shared_ptr<PortalLayoutWebViewPluginDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PortalLayoutWebViewPluginDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // Page methods. A dictionary that is no navigation item is ignored.
    void selectNavigationItem(const VKTJSValue& item);
    void selectLastVisitedNavigationItem();
    // Resolves with the number of screens; rejects with an Error without a delegate.
    void getCurrentNavigationItemStackSize(std::shared_ptr<VKTJSPromise> promise);

  private:
    std::weak_ptr<PortalLayoutWebViewPluginDelegate> delegate_;
};
