/*
 * Defines the interface through which a delegate hears about launching, state changes, remote
 * notifications, user activities and URLs. Control takes two steps: the sender asks implements()
 * about one method's bit, then calls the matching virtual method. A subclass therefore keeps two
 * things in step, the override and its bit in implementedMethods(). Callbacks that carry a
 * completion hand the delegate the duty of answering, and the defaults that take a completion
 * answer it before they return. The string keys and small structs are the data passed along with
 * these calls.
 */
#pragma once
// The callbacks that the application sends its delegate. Every method is optional on the
// platform: a delegate lists the methods it implements in implementedMethods(), and the
// application sends no other. The defaults are what an object that has nothing to add answers.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/OptionSet.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/UniqueFunction.h"

class UIApplication;
class UIResponder;

enum class UIBackgroundFetchResult : std::int64_t { newData = 0, noData = 1, failed = 2 };

// Launch option keys; the URL's value is a URL.
inline constexpr const char* UIApplicationLaunchOptionsURLKey = "UIApplicationLaunchOptionsURLKey";
inline constexpr const char* UIApplicationLaunchOptionsSourceApplicationKey =
    "UIApplicationLaunchOptionsSourceApplicationKey";
inline constexpr const char* UIApplicationLaunchOptionsAnnotationKey =
    "UIApplicationLaunchOptionsAnnotationKey";
// Open-URL option keys.
inline constexpr const char* UIApplicationOpenURLOptionsURLKey =
    "UIApplicationOpenURLOptionsURLKey";
// The open-URL keys are different strings from the launch option keys, so a lookup in one
// dictionary with a key of the other family finds nothing.
inline constexpr const char* UIApplicationOpenURLOptionsSourceApplicationKey =
    "UIApplicationOpenURLOptionsSourceApplicationKey";
inline constexpr const char* UIApplicationOpenURLOptionsAnnotationKey =
    "UIApplicationOpenURLOptionsAnnotationKey";

// A user activity handed over from another device or application.
struct NSUserActivity {
    std::string activityType;
    // Empty when the activity names no web page, so check it before use.
    std::optional<URL> webpageURL{};
    UserInfo userInfo{};
};

// A home-screen quick action.
struct UIApplicationShortcutItem {
    std::string type;
    std::string localizedTitle;
    UserInfo userInfo{};
};

// Each enumerator is one distinct bit, so that a set of methods fits in a single 32-bit value. The
// bits run from 0 to 24 without a gap, which allUIApplicationDelegateMethods() relies on.
enum class UIApplicationDelegateMethod : std::uint32_t {
    willFinishLaunching = 1u << 0,
    didFinishLaunching = 1u << 1,
    didBecomeActive = 1u << 2,
    willResignActive = 1u << 3,
    didEnterBackground = 1u << 4,
    willEnterForeground = 1u << 5,
    willTerminate = 1u << 6,
    protectedDataWillBecomeUnavailable = 1u << 7,
    protectedDataDidBecomeAvailable = 1u << 8,
    didReceiveMemoryWarning = 1u << 9,
    significantTimeChange = 1u << 10,
    performFetch = 1u << 11,
    handleEventsForBackgroundURLSession = 1u << 12,
    didRegisterForRemoteNotifications = 1u << 13,
    didFailToRegisterForRemoteNotifications = 1u << 14,
    didReceiveRemoteNotification = 1u << 15,
    willContinueUserActivity = 1u << 16,
    continueUserActivity = 1u << 17,
    didFailToContinueUserActivity = 1u << 18,
    didUpdateUserActivity = 1u << 19,
    performActionForShortcutItem = 1u << 20,
    handleWatchKitExtensionRequest = 1u << 21,
    shouldRequestHealthAuthorization = 1u << 22,
    openURL = 1u << 23,
    shouldAllowExtensionPointIdentifier = 1u << 24,
};
using UIApplicationDelegateMethods = OptionSet<UIApplicationDelegateMethod>;

// Builds the full set from the bit count: (1u << 25) - 1 is 0x1FFFFFF, which has bits 0 to 24 set,
// the highest being shouldAllowExtensionPointIdentifier. A new enumerator at 1u << 25 needs the
// shift here raised to 26, or the full set leaves it out.
inline constexpr UIApplicationDelegateMethods allUIApplicationDelegateMethods() {
    return UIApplicationDelegateMethods::fromRaw((1u << 25) - 1);
}

class UIApplicationDelegate {
  public:
    using LaunchOptions = std::optional<UserInfo>;
    using FetchCompletion = CompletionHandler<void(UIBackgroundFetchResult)>;
    using RestorableObjects = std::optional<std::vector<std::shared_ptr<UIResponder>>>;
    // May never be called.
    using RestorationHandler = UniqueFunction<void(RestorableObjects)>;
    // Shared by every receiver of one request; may never be called.
    using WatchReply = std::function<void(std::optional<UserInfo>)>;

    virtual ~UIApplicationDelegate() = default;

    // The default is the empty set, so overriding a callback is not enough to receive it. A
    // delegate that overrides applicationOpenURL() must also return openURL from here. A bit
    // without an override gets the default body below.
    virtual UIApplicationDelegateMethods implementedMethods() const { return {}; }
    // Asks implementedMethods() anew on every call and keeps nothing, so an override that computes
    // its set should stay cheap and give the current answer.
    bool implements(UIApplicationDelegateMethod method) const {
        return implementedMethods().contains(method);
    }

    // True is the neutral answer, because UIApplication::launch() returns the AND of this one and
    // that of applicationDidFinishLaunching(): true and false give false.
    virtual bool applicationWillFinishLaunching(UIApplication&, const LaunchOptions&) {
        return true;
    }
    virtual bool applicationDidFinishLaunching(UIApplication&, const LaunchOptions&) {
        return true;
    }
    virtual void applicationDidBecomeActive(UIApplication&) {}
    virtual void applicationWillResignActive(UIApplication&) {}
    virtual void applicationDidEnterBackground(UIApplication&) {}
    virtual void applicationWillEnterForeground(UIApplication&) {}
    virtual void applicationWillTerminate(UIApplication&) {}
    virtual void applicationProtectedDataWillBecomeUnavailable(UIApplication&) {}
    virtual void applicationProtectedDataDidBecomeAvailable(UIApplication&) {}
    virtual void applicationDidReceiveMemoryWarning(UIApplication&) {}
    virtual void applicationSignificantTimeChange(UIApplication&) {}
    // Reports noData before returning, so the caller is not left waiting for a fetch that never
    // starts. An override takes over that duty and must answer the completion itself.
    virtual void applicationPerformFetch(UIApplication&, FetchCompletion completion) {
        completion(UIBackgroundFetchResult::noData);
    }
    // With no session events to process there is nothing to wait for, so the completion runs at
    // once.
    virtual void applicationHandleEventsForBackgroundURLSession(
        UIApplication&, const std::string& /*identifier*/, CompletionHandler<void()> completion) {
        completion();
    }
    virtual void applicationDidRegisterForRemoteNotifications(
        UIApplication&, const std::vector<std::uint8_t>& /*deviceToken*/) {}
    virtual void applicationDidFailToRegisterForRemoteNotifications(UIApplication&,
                                                                    const ErrorPtr&) {}
    virtual void applicationDidReceiveRemoteNotification(UIApplication&,
                                                         const UserInfo& /*payload*/,
                                                         FetchCompletion completion) {
        completion(UIBackgroundFetchResult::noData);
    }
    virtual bool applicationWillContinueUserActivity(UIApplication&, const std::string& /*type*/) {
        return false;
    }
    // The handler is dropped without being called, which its type allows. False tells the caller
    // that the activity was not taken up.
    virtual bool applicationContinueUserActivity(UIApplication&, const NSUserActivity&,
                                                 RestorationHandler /*handler*/) {
        return false;
    }
    virtual void applicationDidFailToContinueUserActivity(UIApplication&,
                                                          const std::string& /*type*/,
                                                          const ErrorPtr&) {}
    virtual void applicationDidUpdateUserActivity(UIApplication&, const NSUserActivity&) {}
    // The false passed to the completion says that the quick action was not performed.
    virtual void applicationPerformActionForShortcutItem(UIApplication&,
                                                         const UIApplicationShortcutItem&,
                                                         CompletionHandler<void(bool)> completion) {
        completion(false);
    }
    // Leaves the reply uncalled: it is shared among the receivers of the request, so an answer
    // from here could get ahead of a receiver that has something to say.
    virtual void applicationHandleWatchKitExtensionRequest(
        UIApplication&, const std::optional<UserInfo>& /*request*/, WatchReply /*reply*/) {}
    virtual void applicationShouldRequestHealthAuthorization(UIApplication&) {}
    // False refuses the URL. UIApplication::openURLFromSystem() gives its caller the same answer
    // when the receiver does not take URLs at all.
    virtual bool applicationOpenURL(UIApplication&, const URL&, const UserInfo& /*options*/) {
        return false;
    }
    // Allows the extension point, so a delegate without an opinion blocks nothing; refusing takes
    // an override.
    virtual bool applicationShouldAllowExtensionPointIdentifier(UIApplication&,
                                                                const std::string& /*identifier*/) {
        return true;
    }
};
