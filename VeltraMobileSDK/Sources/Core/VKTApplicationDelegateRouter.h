#pragma once
// Routes every application-delegate callback through the plug-in manager first, then to the
// application's own delegate, and merges the two answers. The SDK installs it as the
// application's delegate-setter hook when the library loads, so neither the application nor the
// libraries have to forward callbacks. The delegate also gets the plug-in manager behind it in
// the responder chain.
//
// The push-registration callbacks are routed only when the application has the "aps-environment"
// entitlement; the remote-notification callback only when, in addition, Info.plist lists
// "remote-notification" under "UIBackgroundModes"; the background fetch when it lists "fetch".
// What a delegate class receives is decided the first time a delegate of that class is set. A
// callback that is not routed still reaches the delegate's own method, without the plug-ins.

#include <memory>

#include "Platform/UIKit/UIApplication.h"

class VKTApplicationPluginManager;

class VKTApplicationDelegateRouter : public UIApplicationDelegate {
  public:
    // The hook: wraps the delegate (once; a router is answered as it is). Null for null.
    static std::shared_ptr<UIApplicationDelegate> route(
        UIApplication& application, const std::shared_ptr<UIApplicationDelegate>& delegate);

    VKTApplicationDelegateRouter(std::shared_ptr<UIApplicationDelegate> delegate,
                                 std::shared_ptr<VKTApplicationPluginManager> manager,
                                 UIApplicationDelegateMethods methods);

    const std::shared_ptr<UIApplicationDelegate>& delegate() const { return delegate_; }

    // The routed methods, and the delegate's own methods whose routing is switched off: those
    // reach the delegate alone, as if no router stood in between.
    UIApplicationDelegateMethods implementedMethods() const override;

    bool applicationWillFinishLaunching(UIApplication& application,
                                        const LaunchOptions& options) override;
    bool applicationDidFinishLaunching(UIApplication& application,
                                       const LaunchOptions& options) override;
    void applicationDidBecomeActive(UIApplication& application) override;
    void applicationWillResignActive(UIApplication& application) override;
    void applicationDidEnterBackground(UIApplication& application) override;
    void applicationWillEnterForeground(UIApplication& application) override;
    void applicationWillTerminate(UIApplication& application) override;
    void applicationProtectedDataWillBecomeUnavailable(UIApplication& application) override;
    void applicationProtectedDataDidBecomeAvailable(UIApplication& application) override;
    void applicationDidReceiveMemoryWarning(UIApplication& application) override;
    void applicationSignificantTimeChange(UIApplication& application) override;
    void applicationPerformFetch(UIApplication& application, FetchCompletion completion) override;
    void applicationHandleEventsForBackgroundURLSession(
        UIApplication& application, const std::string& identifier,
        CompletionHandler<void()> completion) override;
    void applicationDidRegisterForRemoteNotifications(
        UIApplication& application, const std::vector<std::uint8_t>& deviceToken) override;
    void applicationDidFailToRegisterForRemoteNotifications(UIApplication& application,
                                                            const ErrorPtr& error) override;
    void applicationDidReceiveRemoteNotification(UIApplication& application,
                                                 const UserInfo& payload,
                                                 FetchCompletion completion) override;
    bool applicationWillContinueUserActivity(UIApplication& application,
                                             const std::string& type) override;
    bool applicationContinueUserActivity(UIApplication& application, const NSUserActivity& activity,
                                         RestorationHandler handler) override;
    void applicationDidFailToContinueUserActivity(UIApplication& application,
                                                  const std::string& type,
                                                  const ErrorPtr& error) override;
    void applicationDidUpdateUserActivity(UIApplication& application,
                                          const NSUserActivity& activity) override;
    void applicationPerformActionForShortcutItem(UIApplication& application,
                                                 const UIApplicationShortcutItem& item,
                                                 CompletionHandler<void(bool)> completion) override;
    void applicationHandleWatchKitExtensionRequest(UIApplication& application,
                                                   const std::optional<UserInfo>& request,
                                                   WatchReply reply) override;
    void applicationShouldRequestHealthAuthorization(UIApplication& application) override;
    bool applicationOpenURL(UIApplication& application, const URL& url,
                            const UserInfo& options) override;
    bool applicationShouldAllowExtensionPointIdentifier(UIApplication& application,
                                                        const std::string& identifier) override;

  private:
    // Whether the application's own delegate implements the method.
    bool own(UIApplicationDelegateMethod method) const { return delegate_->implements(method); }
    bool routed(UIApplicationDelegateMethod method) const { return methods_.contains(method); }
    void fetchBarrier(FetchCompletion completion,
                      const std::function<void(UIApplicationDelegate&, FetchCompletion)>& forward);

    std::shared_ptr<UIApplicationDelegate> delegate_;
    std::shared_ptr<VKTApplicationPluginManager> manager_;
    UIApplicationDelegateMethods methods_;
};
