#pragma once
// The page's notifications, `window.vkt.plugins.notifications`: it schedules, lists and cancels
// local notifications and sends the page the user's responses as "push" or "local" events. A
// page that starts listening first hears the latest response the client took, once per plug-in.

#include <memory>

#include "Platform/Foundation/Observation.h"
#include "Platform/UserNotifications/UNNotificationResponse.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewPlugin.h"

struct Notification;

class NotificationsWebViewPlugin : public VKTWebViewPlugin {
  public:
    explicit NotificationsWebViewPlugin(std::shared_ptr<VKTWebViewPluginContext> context);
    ~NotificationsWebViewPlugin() override;

    static const VKTJSExport& exportTable();
    const VKTJSExport* jsExport() const override { return &exportTable(); }

    // Asks permission on every call, then schedules the request object; resolves with its
    // identifier.
    void schedule(const VKTJSValue& request, std::shared_ptr<VKTJSPromise> promise);
    // Resolves with the request JSON of every pending request.
    void getScheduled(std::shared_ptr<VKTJSPromise> promise);
    void unschedule(const VKTJSValue& identifier, std::shared_ptr<VKTJSPromise> promise);
    void unscheduleAll(std::shared_ptr<VKTJSPromise> promise);

    void didAddEventListener(const VKTJSValue& type) override;
    void dispatchResponseEvent(const UNNotificationResponse& response);

    bool didRegisterFirstListener() const { return didRegisterFirstListener_; }

  private:
    void didReceiveNotification(const Notification& notification);

    bool didRegisterFirstListener_ = false;
    ObservationToken observer_;
};
