#pragma once
// The running application: its delegate, windows, state, background tasks, the opening of URLs
// and its entitlements. Tests and the program's own run loop drive the life cycle through the
// driver methods below, which send the delegate what the system would.
//
// Libraries cannot exchange methods of the delegate's class as they could on the platform: a
// library that must see every delegate callback installs a delegate-setter hook instead, which
// chooses the object that receives the callbacks in the delegate's place.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/UniqueFunction.h"
#include "Platform/UIKit/CGGeometry.h"
#include "Platform/UIKit/UIApplicationDelegate.h"
#include "Platform/UIKit/UIResponder.h"

class UIWindow;

enum class UIApplicationState : std::int64_t { active = 0, inactive = 1, background = 2 };
enum class UIUserInterfaceLayoutDirection : std::int64_t { leftToRight = 0, rightToLeft = 1 };

using UIBackgroundTaskIdentifier = std::uint64_t;
inline constexpr UIBackgroundTaskIdentifier UIBackgroundTaskInvalid = 0;

// Opening this URL shows the application's page in the system settings.
inline constexpr const char* UIApplicationOpenSettingsURLString = "app-settings:";

inline constexpr const char* UIApplicationDidFinishLaunchingNotification =
    "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* UIApplicationDidBecomeActiveNotification =
    "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* UIApplicationWillResignActiveNotification =
    "UIApplicationWillResignActiveNotification";
inline constexpr const char* UIApplicationDidEnterBackgroundNotification =
    "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* UIApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* UIApplicationWillTerminateNotification =
    "UIApplicationWillTerminateNotification";
// Before the interface turns with the device; the user info holds the new orientation under
// UIApplicationStatusBarOrientationUserInfoKey (a UIInterfaceOrientation).
inline constexpr const char* UIApplicationWillChangeStatusBarOrientationNotification =
    "UIApplicationWillChangeStatusBarOrientationNotification";
inline constexpr const char* UIApplicationStatusBarOrientationUserInfoKey =
    "UIApplicationStatusBarOrientationUserInfoKey";

enum class UIInterfaceOrientation : std::int64_t {
    unknown = 0,
    portrait = 1,
    portraitUpsideDown = 2,
    landscapeLeft = 4,
    landscapeRight = 3,
};

// The file beside the main bundle's Info.plist that holds the application's entitlements.
inline constexpr const char* UIApplicationEntitlementsFileName = "Entitlements.plist";

class UIApplication : public UIResponder {
  public:
    // Receives the delegate being set and answers the object that gets the callbacks.
    using DelegateSetterHook = std::function<std::shared_ptr<UIApplicationDelegate>(
        UIApplication&, const std::shared_ptr<UIApplicationDelegate>&)>;

    UIApplication();
    ~UIApplication() override;

    // Made on first use, unless the program installed its own subclass first.
    static std::shared_ptr<UIApplication> shared();
    static void setShared(std::shared_ptr<UIApplication> application);

    // Installed once, by a library as it loads; applies to every later setDelegate().
    static void setDelegateSetterHook(DelegateSetterHook hook);

    // The delegate as the application set it.
    std::shared_ptr<UIApplicationDelegate> delegate() const;
    void setDelegate(std::shared_ptr<UIApplicationDelegate> delegate);
    // Where the system's callbacks go: the delegate, or the object the hook chose for it.
    std::shared_ptr<UIApplicationDelegate> callbackReceiver() const;

    UIApplicationState applicationState() const;

    // The windows made key at some time that still exist, shown or hidden, in that order. The
    // application does not keep a window alive.
    std::vector<std::shared_ptr<UIWindow>> windows() const;
    UIInterfaceOrientation statusBarOrientation() const;
    // The device turned (tests and the screen's controls): posts the will-change notification
    // first, on the calling thread, when the orientation changes.
    void setStatusBarOrientation(UIInterfaceOrientation orientation);
    // The status bar's frame; zero while it is hidden. Tests set it.
    CGRect statusBarFrame() const;
    void setStatusBarFrame(CGRect frame);
    // The window made key last that still exists and was not hidden since; null when none.
    std::shared_ptr<UIWindow> keyWindow() const;
    // Left to right unless a test or the program sets the language's direction.
    UIUserInterfaceLayoutDirection userInterfaceLayoutDirection() const;
    void setUserInterfaceLayoutDirection(UIUserInterfaceLayoutDirection direction);
    // Called by UIWindow::makeKeyAndVisible().
    void makeKeyWindow(std::shared_ptr<UIWindow> window);
    // Called by a window that was hidden: it is no longer key.
    void resignKeyWindow(const UIWindow& window);

    // Asks the system to open a URL in another application; the completion runs on a later turn
    // of the main queue with whether it opened. Nothing is launched here: the opener decides.
    void open(const URL& url, const UserInfo& options, UniqueFunction<void(bool)> completion);
    // Decides whether a URL opens (default: whether the device can open it).
    void setURLOpener(std::function<bool(const URL&)> opener);
    // Every URL handed to open(), in order.
    std::vector<URL> openedURLs() const;
    // Whether an installed application takes the URL's scheme: every scheme until the device's
    // schemes are set (the device scenario's "urlSchemes"). Every URL asked about is recorded.
    bool canOpenURL(const URL& url) const;
    void setOpenableSchemes(std::optional<std::set<std::string>> schemes);
    std::vector<URL> canOpenURLQueries() const;

    // Background execution time. The expiration handler runs on the main queue when the system
    // takes the time back (expireBackgroundTasks()); the task must still be ended.
    UIBackgroundTaskIdentifier beginBackgroundTask(std::string name,
                                                   UniqueFunction<void()> expirationHandler);
    void endBackgroundTask(UIBackgroundTaskIdentifier identifier);
    std::vector<std::string> backgroundTaskNames() const;
    void expireBackgroundTasks();
    // Seconds of background execution left: the largest finite double while the application is
    // not in the background, else the time the system grants (set by tests and the program; 180
    // until set).
    double backgroundTimeRemaining() const;
    void setBackgroundTimeRemaining(double seconds);

    // The entitlements granted to the application, read anew from the entitlements file beside
    // the main bundle's Info.plist; empty when there is none or it is not a dictionary.
    PropertyList::Dictionary entitlements() const;
    bool hasAPSEntitlement() const;

    // Asks the system for a device token for remote notifications; the system answers through
    // the two driver methods below.
    void registerForRemoteNotifications();
    std::size_t remoteNotificationRegistrationCount() const;

    // Driving the life cycle, on the main thread. Each sends the callbacks that the callback
    // receiver implements and posts the matching notifications.
    // Will and did finish launching, then active; the AND of the two launch answers.
    bool launch(UIApplicationDelegate::LaunchOptions options = std::nullopt);
    void resignActive();
    void enterBackground();
    void enterForeground();
    void becomeActive();
    void terminate();
    // The system hands the application a URL to open; false when the receiver refuses it or does
    // not take URLs.
    bool openURLFromSystem(const URL& url, const UserInfo& options = {});
    // The system answers a registration for remote notifications.
    void answerRemoteNotificationRegistration(const std::vector<std::uint8_t>& deviceToken);
    void failRemoteNotificationRegistration(const ErrorPtr& error);

  private:
    struct BackgroundTask {
        UIBackgroundTaskIdentifier identifier;
        std::string name;
        std::shared_ptr<UniqueFunction<void()>> expirationHandler;
    };
    void setState(UIApplicationState state);
    bool schemeOpens(const URL& url) const;
    bool receiverImplements(UIApplicationDelegateMethod method) const;
    void post(const char* name);

    mutable veltra::Mutex mutex_;
    std::shared_ptr<UIApplicationDelegate> delegate_ GUARDED_BY(mutex_);
    std::shared_ptr<UIApplicationDelegate> receiver_ GUARDED_BY(mutex_);
    UIApplicationState state_ GUARDED_BY(mutex_) = UIApplicationState::inactive;
    std::vector<std::weak_ptr<UIWindow>> windows_ GUARDED_BY(mutex_);
    CGRect statusBarFrame_ GUARDED_BY(mutex_) = CGRect::make(0, 0, 390, 47);
    std::vector<std::weak_ptr<UIWindow>> keyCandidates_
        GUARDED_BY(mutex_);  // made key and not hidden, latest last
    UIUserInterfaceLayoutDirection layoutDirection_ GUARDED_BY(mutex_) =
        UIUserInterfaceLayoutDirection::leftToRight;
    std::function<bool(const URL&)> urlOpener_ GUARDED_BY(mutex_);
    std::vector<URL> openedURLs_ GUARDED_BY(mutex_);
    std::optional<std::set<std::string>> openableSchemes_ GUARDED_BY(mutex_);
    mutable std::vector<URL> canOpenURLQueries_ GUARDED_BY(mutex_);
    std::vector<BackgroundTask> backgroundTasks_ GUARDED_BY(mutex_);
    UIBackgroundTaskIdentifier nextBackgroundTask_ GUARDED_BY(mutex_) = 1;
    double backgroundTimeRemaining_ GUARDED_BY(mutex_) = 180;
    std::size_t remoteNotificationRegistrations_ GUARDED_BY(mutex_) = 0;
    UIInterfaceOrientation statusBarOrientation_ GUARDED_BY(mutex_) =
        UIInterfaceOrientation::portrait;
};
