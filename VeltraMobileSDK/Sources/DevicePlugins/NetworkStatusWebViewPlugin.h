#pragma once
// The page plug-in "__networkStatus" (also window.vkt.networkStatus): `onLine` mirrors what the
// network monitor last reported, and "online" and "offline" events follow its reports (an
// undefined status counts as offline). `offlineGracePeriod` tells the page how long the client
// waits before it treats the device as offline.

#include <memory>
#include <mutex>

#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTNetworkMonitor.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewPlugin.h"

class NetworkStatusWebViewPlugin : public VKTWebViewPlugin {
  public:
    explicit NetworkStatusWebViewPlugin(std::shared_ptr<VKTWebViewPluginContext> context);
    ~NetworkStatusWebViewPlugin() override;

    static const VKTJSExport& exportTable();
    const VKTJSExport* jsExport() const override { return &exportTable(); }
    std::vector<VKTWebViewPluginScript> customScripts() const override;

    // Any thread.
    VKTJSValue onLine() const;
    void setOnLine(const VKTJSValue& onLine);
    VKTJSValue offlineGracePeriod() const {
        return VKTJSValue(VKTNetworkMonitor::Constants::offlineGracePeriod);
    }

    // On the monitor's queue.
    void networkStatusChanged(VKTNetworkStatusChangeEvent event);

  private:
    // The monitor holds listeners weakly and by shared pointer, which the plug-in has no
    // access to while it is being made: this relay stands in for it until it is destroyed.
    class Relay;

    mutable veltra::Mutex mutex_;
    VKTJSValue onLine_ GUARDED_BY(mutex_){true};
    std::shared_ptr<Relay> relay_ GUARDED_BY(mutex_);
};
