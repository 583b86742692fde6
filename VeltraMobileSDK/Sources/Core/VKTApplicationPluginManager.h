#pragma once
// Creates the application plug-ins named in the loaded bundles and forwards every
// application-delegate callback to each of them, in list order, merging their answers and
// completion handlers into one answer. The manager and its plug-ins form a responder chain in
// that order. It also clears the application's data through every plug-in, once after
// installation (the user-defaults mark "VKTRunToken") and on request.

#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "Platform/Foundation/UniqueFunction.h"
#include "VeltraMobileSDK/Sources/Core/VKTApplicationPlugin.h"

class Bundle;

// The plug-in classes a bundle lists under "VKTApplicationPluginClasses", each looked up by its
// name, else as "<CFBundleName>.<name>"; unknown names are skipped.
std::vector<std::string> applicationPluginClasses(const Bundle& bundle);
// Those of the bundle, then those of each "*.framework" bundle in its private frameworks folder.
std::vector<std::string> applicationPluginClassesWithFrameworks(const Bundle& bundle);

class VKTApplicationPluginManager : public UIResponder, public UIApplicationDelegate {
  public:
    static constexpr const char* runTokenKey = "VKTRunToken";

    // Made on first use from the main bundle and its frameworks; thread-safe.
    static std::shared_ptr<VKTApplicationPluginManager> shared();
    // The shared manager when it exists and is complete; null while it is being made.
    static std::shared_ptr<VKTApplicationPluginManager> sharedIfCreated();

    // A manager for these registered plug-in classes, one plug-in of each, in order.
    explicit VKTApplicationPluginManager(std::vector<std::string> classes);

    const std::vector<std::string>& classes() const { return classes_; }
    const std::vector<std::shared_ptr<VKTApplicationPlugin>>& plugins() const { return plugins_; }
    // The first plug-in whose class is exactly T (not a subclass of it).
    template <class T>
    std::shared_ptr<T> plugin() const {
        for (const auto& plugin : plugins_) {
            if (typeid(*plugin) == typeid(T))
                return std::static_pointer_cast<T>(plugin);
        }
        return nullptr;
    }

    // Main thread: every plug-in erases its data; then "VKTRunToken" is set and the completion
    // runs.
    void clearData(UniqueFunction<void()> completionHandler = nullptr);
    // Main thread: clears only when "VKTRunToken" is not set yet.
    void clearDataIfNeeded(UniqueFunction<void()> completionHandler = nullptr);

    // The first plug-in.
    std::shared_ptr<UIResponder> nextResponder() const override;
    std::string description() const { return "VKTApplicationPluginManager"; }

    UIApplicationDelegateMethods implementedMethods() const override {
        return allUIApplicationDelegateMethods();
    }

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

    // The merge of background-fetch results: new data wins, then failed, then no data.
    static UIBackgroundFetchResult mergeFetchResults(UIBackgroundFetchResult a,
                                                     UIBackgroundFetchResult b);

  private:
    void loadPlugins();
    void fetchBarrier(FetchCompletion completion,
                      const std::function<void(VKTApplicationPlugin&, FetchCompletion)>& forward);

    std::vector<std::string> classes_;
    std::vector<std::shared_ptr<VKTApplicationPlugin>> plugins_;
};
