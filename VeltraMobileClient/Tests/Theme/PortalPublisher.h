#pragma once
// The publisher of the portal metadata: a legacy portal layout over a web view that loads
// nothing, fed the page's configuration as the bridge would deliver it.

#include <memory>
#include <string_view>

#include "Platform/WebKit/WKWebViewConfiguration.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PortalLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PortalLayoutWebViewPlugin.h"

class PortalPublisher {
  public:
    class SilentWebView : public VKTWebView {
      public:
        using VKTWebView::VKTWebView;
        std::shared_ptr<WKNavigation> load(const URLRequest&) override { return nullptr; }
    };

    // The page's configuration, from JSON text of an object; the layout publishes it.
    void publish(std::string_view json) {
        layout->portalComponent()->configure({{"portal", VKTJSValue(pageDictionary(json))}});
    }

    std::shared_ptr<LegacyLayout> layout =
        PortalLayout::make<LegacyLayout>(PortalWebViewComponent::makeAs<PortalWebViewComponent>(
            "__portal", VKTWebView::makeAs<SilentWebView>(
                            CGRectZero, WKWebViewConfiguration::make(),
                            VKTWebView::PluginClasses{
                                VKTWebViewPluginClass::of<PortalLayoutWebViewPlugin>()})));
};
