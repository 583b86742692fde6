#pragma once
// The page plug-in "__application" (also window.vkt.application): the application's versions,
// the log level and the application alias, fixed when the page's web view made the plug-in; the
// opening of URLs with the system; and the "openurl" event, sent when the application is asked
// to open a URL and again whenever the page adds a listener while such a request is recorded.
// Main thread.

#include <memory>

#include "Platform/Foundation/Observation.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewPlugin.h"

struct Notification;

class ApplicationWebViewPlugin : public VKTWebViewPlugin {
  public:
    explicit ApplicationWebViewPlugin(std::shared_ptr<VKTWebViewPluginContext> context);
    ~ApplicationWebViewPlugin() override;

    static const VKTJSExport& exportTable();
    const VKTJSExport* jsExport() const override { return &exportTable(); }
    std::vector<VKTWebViewPluginScript> customScripts() const override;

    VKTJSValue buildVersion() const { return buildVersion_; }
    VKTJSValue version() const { return version_; }
    VKTJSValue logLevel() const { return logLevel_; }
    VKTJSValue appAlias() const { return appAlias_; }

    // Resolves once the system opened the URL, without the client's action query items.
    void openUrl(const VKTJSValue& url, std::shared_ptr<VKTJSPromise> promise);

    void didAddEventListener(const VKTJSValue& type) override;

  private:
    void dispatchOpenURLEvent(const UserInfo& options);

    VKTJSValue buildVersion_;
    VKTJSValue version_;
    VKTJSValue logLevel_;
    VKTJSValue appAlias_;
    ObservationToken openURLObserver_;
};
