#pragma once
// The SDK's own application plug-in. At launch it registers the SDK's view components and page
// plug-ins, declares the SDK's user-agent features, has the document stores drop what earlier
// runs left and replays a launch URL; it keeps the last open-URL request for page plug-ins that
// start listening later; and it erases the SDK's stored data, documents of every registered store
// among them, when the application's data is cleared. Registered as
// "VeltraMobileSDK.ApplicationPlugin".

#include <functional>
#include <mutex>
#include <optional>

#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Core/VKTApplicationPlugin.h"

namespace VeltraMobileSDK {

class ApplicationPlugin : public VKTApplicationPlugin {
  public:
    // Posted with the plug-in as object and lastOpenURLOptions as user info.
    static constexpr const char* didOpenURLNotification = "ApplicationPluginDidOpenURLNotification";
    static constexpr const char* registeredName = "VeltraMobileSDK.ApplicationPlugin";

    // What the plug-in needs of parts built above the core; each installs its part as it loads.
    // Clears the authentication session's local data, the stored anonymous user included.
    static void setAuthenticationDataClearer(std::function<void()> clearer);

    // The options of the last open-URL request, with the URL under
    // UIApplicationOpenURLOptionsURLKey; absent until the first.
    std::optional<UserInfo> lastOpenURLOptions() const;

    bool applicationWillFinishLaunching(UIApplication& application,
                                        const LaunchOptions& options) override;
    bool applicationOpenURL(UIApplication& application, const URL& url,
                            const UserInfo& options) override;
    void clearData(CompletionHandler<void()> completion) override;

  private:
    mutable veltra::Mutex mutex_;
    std::optional<UserInfo> lastOpenURLOptions_ GUARDED_BY(mutex_);
};

}  // namespace VeltraMobileSDK
