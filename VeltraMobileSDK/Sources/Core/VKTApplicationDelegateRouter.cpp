#include "VeltraMobileSDK/Sources/Core/VKTApplicationDelegateRouter.h"

#include <map>
#include <mutex>
#include <set>
#include <typeindex>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Core/VKTApplicationPluginManager.h"
#include "VeltraMobileSDK/Sources/Core/VKTCompletionBarrier.h"

namespace {

using Method = UIApplicationDelegateMethod;

constexpr UIApplicationDelegateMethods alwaysRouted{
    Method::willFinishLaunching,
    Method::didFinishLaunching,
    Method::didBecomeActive,
    Method::willResignActive,
    Method::didEnterBackground,
    Method::willEnterForeground,
    Method::willTerminate,
    Method::protectedDataWillBecomeUnavailable,
    Method::protectedDataDidBecomeAvailable,
    Method::didReceiveMemoryWarning,
    Method::significantTimeChange,
    Method::handleEventsForBackgroundURLSession,
    Method::willContinueUserActivity,
    Method::continueUserActivity,
    Method::didFailToContinueUserActivity,
    Method::didUpdateUserActivity,
    Method::performActionForShortcutItem,
    Method::handleWatchKitExtensionRequest,
    Method::shouldRequestHealthAuthorization,
    Method::openURL,
    Method::shouldAllowExtensionPointIdentifier,
};

bool backgroundModesContain(std::string_view mode) {
    auto bundle = Bundle::main();
    if (!bundle)
        return false;
    const PropertyList* modes = bundle->infoDictionary().find("UIBackgroundModes");
    const PropertyList::Array* list = modes ? modes->arrayValue() : nullptr;
    if (!list)
        return false;
    return std::any_of(list->begin(), list->end(), [mode](const PropertyList& entry) {
        const std::string* text = entry.stringValue();
        return text && *text == mode;
    });
}

UIApplicationDelegateMethods routedMethods(const UIApplication& application) {
    UIApplicationDelegateMethods methods = alwaysRouted;
    if (application.hasAPSEntitlement()) {
        methods.insert({Method::didRegisterForRemoteNotifications,
                        Method::didFailToRegisterForRemoteNotifications});
        if (backgroundModesContain("remote-notification"))
            methods.insert(Method::didReceiveRemoteNotification);
    }
    if (backgroundModesContain("fetch"))
        methods.insert(Method::performFetch);
    return methods;
}

// Decided once per delegate class, like methods added to a class.
UIApplicationDelegateMethods methodsForClass(const UIApplication& application,
                                             const UIApplicationDelegate& delegate) {
    static veltra::Mutex mutex;
    static std::map<std::type_index, UIApplicationDelegateMethods> decided;
    veltra::MutexLock lock(mutex);
    auto [it, inserted] = decided.try_emplace(std::type_index(typeid(delegate)));
    if (inserted)
        it->second = routedMethods(application);
    return it->second;
}

bool chainContains(const std::shared_ptr<UIResponder>& start, const UIResponder* responder) {
    std::set<const UIResponder*> visited;
    for (auto current = start; current && visited.insert(current.get()).second;
         current = current->nextResponder()) {
        if (current.get() == responder)
            return true;
    }
    return false;
}

[[maybe_unused]] const bool hookInstalled = [] {
    UIApplication::setDelegateSetterHook(&VKTApplicationDelegateRouter::route);
    return true;
}();

}  // namespace

std::shared_ptr<UIApplicationDelegate> VKTApplicationDelegateRouter::route(
    UIApplication& application, const std::shared_ptr<UIApplicationDelegate>& delegate) {
    if (!delegate)
        return nullptr;
    if (std::dynamic_pointer_cast<VKTApplicationDelegateRouter>(delegate))
        return delegate;
    auto manager = VKTApplicationPluginManager::shared();
    if (auto responder = std::dynamic_pointer_cast<UIResponder>(delegate)) {
        if (!chainContains(responder, manager.get()))
            responder->lastResponderInChain()->setNextResponder(manager);
    }
    return std::make_shared<VKTApplicationDelegateRouter>(delegate, manager,
                                                          methodsForClass(application, *delegate));
}

UIApplicationDelegateMethods VKTApplicationDelegateRouter::implementedMethods() const {
    UIApplicationDelegateMethods methods = methods_;
    for (const Method gated : {Method::didRegisterForRemoteNotifications,
                               Method::didFailToRegisterForRemoteNotifications,
                               Method::didReceiveRemoteNotification, Method::performFetch}) {
        if (own(gated))
            methods.insert(gated);
    }
    return methods;
}

VKTApplicationDelegateRouter::VKTApplicationDelegateRouter(
    std::shared_ptr<UIApplicationDelegate> delegate,
    std::shared_ptr<VKTApplicationPluginManager> manager, UIApplicationDelegateMethods methods)
    : delegate_(std::move(delegate)), manager_(std::move(manager)), methods_(methods) {}

// Launch: the delegate is asked only when the plug-ins agreed.

bool VKTApplicationDelegateRouter::applicationWillFinishLaunching(UIApplication& application,
                                                                  const LaunchOptions& options) {
    const bool plugins = manager_->applicationWillFinishLaunching(application, options);
    if (!own(Method::willFinishLaunching))
        return plugins;
    return plugins && delegate_->applicationWillFinishLaunching(application, options);
}

bool VKTApplicationDelegateRouter::applicationDidFinishLaunching(UIApplication& application,
                                                                 const LaunchOptions& options) {
    const bool plugins = manager_->applicationDidFinishLaunching(application, options);
    if (!own(Method::didFinishLaunching))
        return plugins;
    return plugins && delegate_->applicationDidFinishLaunching(application, options);
}

// Notifications: the plug-ins, then the delegate.

void VKTApplicationDelegateRouter::applicationDidBecomeActive(UIApplication& application) {
    manager_->applicationDidBecomeActive(application);
    if (own(Method::didBecomeActive))
        delegate_->applicationDidBecomeActive(application);
}

void VKTApplicationDelegateRouter::applicationWillResignActive(UIApplication& application) {
    manager_->applicationWillResignActive(application);
    if (own(Method::willResignActive))
        delegate_->applicationWillResignActive(application);
}

void VKTApplicationDelegateRouter::applicationDidEnterBackground(UIApplication& application) {
    manager_->applicationDidEnterBackground(application);
    if (own(Method::didEnterBackground))
        delegate_->applicationDidEnterBackground(application);
}

void VKTApplicationDelegateRouter::applicationWillEnterForeground(UIApplication& application) {
    manager_->applicationWillEnterForeground(application);
    if (own(Method::willEnterForeground))
        delegate_->applicationWillEnterForeground(application);
}

void VKTApplicationDelegateRouter::applicationWillTerminate(UIApplication& application) {
    manager_->applicationWillTerminate(application);
    if (own(Method::willTerminate))
        delegate_->applicationWillTerminate(application);
}

void VKTApplicationDelegateRouter::applicationProtectedDataWillBecomeUnavailable(
    UIApplication& application) {
    manager_->applicationProtectedDataWillBecomeUnavailable(application);
    if (own(Method::protectedDataWillBecomeUnavailable))
        delegate_->applicationProtectedDataWillBecomeUnavailable(application);
}

void VKTApplicationDelegateRouter::applicationProtectedDataDidBecomeAvailable(
    UIApplication& application) {
    manager_->applicationProtectedDataDidBecomeAvailable(application);
    if (own(Method::protectedDataDidBecomeAvailable))
        delegate_->applicationProtectedDataDidBecomeAvailable(application);
}

void VKTApplicationDelegateRouter::applicationDidReceiveMemoryWarning(UIApplication& application) {
    manager_->applicationDidReceiveMemoryWarning(application);
    if (own(Method::didReceiveMemoryWarning))
        delegate_->applicationDidReceiveMemoryWarning(application);
}

void VKTApplicationDelegateRouter::applicationSignificantTimeChange(UIApplication& application) {
    manager_->applicationSignificantTimeChange(application);
    if (own(Method::significantTimeChange))
        delegate_->applicationSignificantTimeChange(application);
}

void VKTApplicationDelegateRouter::applicationDidRegisterForRemoteNotifications(
    UIApplication& application, const std::vector<std::uint8_t>& deviceToken) {
    if (routed(Method::didRegisterForRemoteNotifications))
        manager_->applicationDidRegisterForRemoteNotifications(application, deviceToken);
    if (own(Method::didRegisterForRemoteNotifications)) {
        delegate_->applicationDidRegisterForRemoteNotifications(application, deviceToken);
    }
}

void VKTApplicationDelegateRouter::applicationDidFailToRegisterForRemoteNotifications(
    UIApplication& application, const ErrorPtr& error) {
    if (routed(Method::didFailToRegisterForRemoteNotifications))
        manager_->applicationDidFailToRegisterForRemoteNotifications(application, error);
    if (own(Method::didFailToRegisterForRemoteNotifications)) {
        delegate_->applicationDidFailToRegisterForRemoteNotifications(application, error);
    }
}

void VKTApplicationDelegateRouter::applicationDidFailToContinueUserActivity(
    UIApplication& application, const std::string& type, const ErrorPtr& error) {
    manager_->applicationDidFailToContinueUserActivity(application, type, error);
    if (own(Method::didFailToContinueUserActivity)) {
        delegate_->applicationDidFailToContinueUserActivity(application, type, error);
    }
}

void VKTApplicationDelegateRouter::applicationDidUpdateUserActivity(
    UIApplication& application, const NSUserActivity& activity) {
    manager_->applicationDidUpdateUserActivity(application, activity);
    if (own(Method::didUpdateUserActivity))
        delegate_->applicationDidUpdateUserActivity(application, activity);
}

void VKTApplicationDelegateRouter::applicationHandleWatchKitExtensionRequest(
    UIApplication& application, const std::optional<UserInfo>& request, WatchReply reply) {
    manager_->applicationHandleWatchKitExtensionRequest(application, request, reply);
    if (own(Method::handleWatchKitExtensionRequest)) {
        delegate_->applicationHandleWatchKitExtensionRequest(application, request, reply);
    }
}

void VKTApplicationDelegateRouter::applicationShouldRequestHealthAuthorization(
    UIApplication& application) {
    manager_->applicationShouldRequestHealthAuthorization(application);
    if (own(Method::shouldRequestHealthAuthorization))
        delegate_->applicationShouldRequestHealthAuthorization(application);
}

// Questions: both are always asked.

bool VKTApplicationDelegateRouter::applicationWillContinueUserActivity(UIApplication& application,
                                                                       const std::string& type) {
    const bool plugins = manager_->applicationWillContinueUserActivity(application, type);
    const bool delegate = own(Method::willContinueUserActivity) &&
                          delegate_->applicationWillContinueUserActivity(application, type);
    return plugins || delegate;
}

bool VKTApplicationDelegateRouter::applicationOpenURL(UIApplication& application, const URL& url,
                                                      const UserInfo& options) {
    const bool plugins = manager_->applicationOpenURL(application, url, options);
    const bool delegate =
        own(Method::openURL) && delegate_->applicationOpenURL(application, url, options);
    return plugins || delegate;
}

bool VKTApplicationDelegateRouter::applicationShouldAllowExtensionPointIdentifier(
    UIApplication& application, const std::string& identifier) {
    const bool plugins =
        manager_->applicationShouldAllowExtensionPointIdentifier(application, identifier);
    if (!own(Method::shouldAllowExtensionPointIdentifier))
        return plugins;
    const bool delegate =
        delegate_->applicationShouldAllowExtensionPointIdentifier(application, identifier);
    return plugins && delegate;
}

// Completions: a barrier of two when the delegate takes part, else the plug-ins' answer alone.

void VKTApplicationDelegateRouter::fetchBarrier(
    FetchCompletion completion,
    const std::function<void(UIApplicationDelegate&, FetchCompletion)>& forward) {
    auto barrier = VKTCompletionBarrier<UIBackgroundFetchResult>::make(
        2, UIBackgroundFetchResult::noData,
        [](UIBackgroundFetchResult& merged, UIBackgroundFetchResult answer) {
            merged = VKTApplicationPluginManager::mergeFetchResults(merged, answer);
        },
        std::move(completion));
    forward(*manager_, FetchCompletion(barrier->participant()));
    forward(*delegate_, FetchCompletion(barrier->participant()));
}

void VKTApplicationDelegateRouter::applicationPerformFetch(UIApplication& application,
                                                           FetchCompletion completion) {
    if (!routed(Method::performFetch)) {
        delegate_->applicationPerformFetch(application, std::move(completion));
        return;
    }
    if (!own(Method::performFetch)) {
        manager_->applicationPerformFetch(application, std::move(completion));
        return;
    }
    fetchBarrier(std::move(completion),
                 [&](UIApplicationDelegate& receiver, FetchCompletion participant) {
                     receiver.applicationPerformFetch(application, std::move(participant));
                 });
}

void VKTApplicationDelegateRouter::applicationDidReceiveRemoteNotification(
    UIApplication& application, const UserInfo& payload, FetchCompletion completion) {
    if (!routed(Method::didReceiveRemoteNotification)) {
        delegate_->applicationDidReceiveRemoteNotification(application, payload,
                                                           std::move(completion));
        return;
    }
    if (!own(Method::didReceiveRemoteNotification)) {
        manager_->applicationDidReceiveRemoteNotification(application, payload,
                                                          std::move(completion));
        return;
    }
    fetchBarrier(std::move(completion),
                 [&](UIApplicationDelegate& receiver, FetchCompletion participant) {
                     receiver.applicationDidReceiveRemoteNotification(application, payload,
                                                                      std::move(participant));
                 });
}

void VKTApplicationDelegateRouter::applicationHandleEventsForBackgroundURLSession(
    UIApplication& application, const std::string& identifier,
    CompletionHandler<void()> completion) {
    if (!own(Method::handleEventsForBackgroundURLSession)) {
        manager_->applicationHandleEventsForBackgroundURLSession(application, identifier,
                                                                 std::move(completion));
        return;
    }
    auto barrier = VKTCompletionBarrier<VKTNoValue>::make(
        2, VKTNoValue{}, [](VKTNoValue&, VKTNoValue) {},
        [completion = std::move(completion)](VKTNoValue) mutable { completion(); });
    manager_->applicationHandleEventsForBackgroundURLSession(
        application, identifier,
        [participant = barrier->participant()] { participant(VKTNoValue{}); });
    delegate_->applicationHandleEventsForBackgroundURLSession(
        application, identifier,
        [participant = barrier->participant()] { participant(VKTNoValue{}); });
}

bool VKTApplicationDelegateRouter::applicationContinueUserActivity(UIApplication& application,
                                                                   const NSUserActivity& activity,
                                                                   RestorationHandler handler) {
    if (!own(Method::continueUserActivity)) {
        return manager_->applicationContinueUserActivity(application, activity, std::move(handler));
    }
    using Objects = std::vector<std::shared_ptr<UIResponder>>;
    auto barrier = VKTCompletionBarrier<Objects>::make(
        2, Objects{},
        [](Objects& all, Objects some) { all.insert(all.end(), some.begin(), some.end()); },
        [handler = std::move(handler)](Objects all) mutable {
            if (handler)
                handler(std::move(all));
        });
    auto participant = [barrier] {
        return [answer = barrier->participant()](RestorableObjects objects) {
            answer(objects.value_or(Objects{}));
        };
    };
    const bool plugins =
        manager_->applicationContinueUserActivity(application, activity, participant());
    const bool delegate =
        delegate_->applicationContinueUserActivity(application, activity, participant());
    return plugins || delegate;
}

void VKTApplicationDelegateRouter::applicationPerformActionForShortcutItem(
    UIApplication& application, const UIApplicationShortcutItem& item,
    CompletionHandler<void(bool)> completion) {
    if (!own(Method::performActionForShortcutItem)) {
        manager_->applicationPerformActionForShortcutItem(application, item, std::move(completion));
        return;
    }
    auto barrier = VKTCompletionBarrier<bool>::make(
        2, false, [](bool& any, bool handled) { any = any || handled; },
        [completion = std::move(completion)](bool any) mutable { completion(any); });
    manager_->applicationPerformActionForShortcutItem(
        application, item,
        [participant = barrier->participant()](bool handled) { participant(handled); });
    delegate_->applicationPerformActionForShortcutItem(
        application, item,
        [participant = barrier->participant()](bool handled) { participant(handled); });
}
