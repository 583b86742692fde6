/*
 * Carries a network monitor report through Relay into networkStatusChanged(), which stores the new
 * value on the reporting thread and only then queues the page event on the main queue, so onLine_
 * is up to date before "online" or "offline" goes out. The destructor detaches the relay first,
 * because the monitor may be reporting on its own queue while the plug-in goes away.
 */
#include "VeltraMobileSDK/Sources/DevicePlugins/NetworkStatusWebViewPlugin.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSEvent.h"

class NetworkStatusWebViewPlugin::Relay final : public VKTNetworkStatusChangeListener {
  public:
    explicit Relay(NetworkStatusWebViewPlugin* plugin) : plugin_(plugin) {}

    void networkStatusChanged(VKTNetworkStatusChangeEvent event) override {
        // Held for the whole call, so detach() cannot return while the plug-in is still in use.
        veltra::MutexLock lock(mutex_);
        if (plugin_)
            plugin_->networkStatusChanged(event);
    }
    // Waits for a report in progress.
    void detach() {
        veltra::MutexLock lock(mutex_);
        plugin_ = nullptr;
    }

  private:
    veltra::Mutex mutex_;
    NetworkStatusWebViewPlugin* plugin_ GUARDED_BY(mutex_);
};

NetworkStatusWebViewPlugin::NetworkStatusWebViewPlugin(
    std::shared_ptr<VKTWebViewPluginContext> context)
    : VKTWebViewPlugin(std::move(context)), relay_(std::make_shared<Relay>(this)) {
    // A report may arrive as soon as the relay is added, so this comes after the members are
    // built.
    VKTNetworkMonitor::shared()->add(relay_);
}

NetworkStatusWebViewPlugin::~NetworkStatusWebViewPlugin() {
    relay_->detach();
    VKTNetworkMonitor::shared()->remove(relay_);
}

const VKTJSExport& NetworkStatusWebViewPlugin::exportTable() {
    static const VKTJSExport table =
        VKTJSExport::of<NetworkStatusWebViewPlugin>("__networkStatus")
            .protocol("NetworkStatusWebViewPluginExport")
            .property("onLine", "T@\"VKTJSValue\",&,N", &NetworkStatusWebViewPlugin::onLine,
                      &NetworkStatusWebViewPlugin::setOnLine)
            .property("offlineGracePeriod", "T@\"VKTJSValue\",R,N",
                      &NetworkStatusWebViewPlugin::offlineGracePeriod);
    return table;
}

std::vector<VKTWebViewPluginScript> NetworkStatusWebViewPlugin::customScripts() const {
    return {VKTWebViewPluginScript::withSource(
        "window.vkt.networkStatus = window.vkt.plugins.__networkStatus;")};
}

VKTJSValue NetworkStatusWebViewPlugin::onLine() const {
    veltra::MutexLock lock(mutex_);
    return onLine_;
}

void NetworkStatusWebViewPlugin::setOnLine(const VKTJSValue& onLine) {
    {
        veltra::MutexLock lock(mutex_);
        onLine_ = onLine;
    }
    // Outside the lock: an observer that reads onLine() in response would otherwise wait on a
    // mutex this thread holds.
    didChangeValue("onLine", onLine);
}

void NetworkStatusWebViewPlugin::networkStatusChanged(VKTNetworkStatusChangeEvent event) {
    const bool online = event == VKTNetworkStatusChangeEvent::online;
    setOnLine(VKTJSValue(online));
    // The weak reference drops the event if the plug-in is gone by the time the main queue runs
    // this.
    DispatchQueue::main()->async([weak = weak_from_this(), online] {
        if (auto self = weak.lock())
            self->dispatchEvent(VKTJSEvent(online ? "online" : "offline"));
    });
}
