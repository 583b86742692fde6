/*
 * Turns names from property lists into one ordered vector of plug-ins and fans each delegate call
 * out over it. Registrations fill a class registry, the bundle scan keeps just the names found
 * there, and the constructor creates the objects, so a class must be registered before the first
 * call to shared(). The vector is filled only during construction, which is why the callbacks walk
 * it without a lock. Immediate answers are folded with a Boolean operator while walking;
 * asynchronous ones go through a barrier that expects one answer per plug-in. Clearing data keeps
 * its own countdown and writes the run token only at the end.
 */
#include "VeltraMobileSDK/Sources/Core/VKTApplicationPluginManager.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/ClassRegistry.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/UserDefaults.h"
#include "VeltraMobileSDK/Sources/Core/ProcessStateForTesting.h"
#include "VeltraMobileSDK/Sources/Core/VKTCompletionBarrier.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"

namespace {

using PluginRegistry = ClassRegistry<VKTApplicationPlugin>;

// The process-wide manager and what guards it. The mutex is held during the whole construction of
// the manager, so the separate atomic flag exists to tell other callers, without waiting, whether
// construction is over.
struct SharedManager {
    veltra::Mutex mutex;
    std::atomic<bool> created{false};
    std::shared_ptr<VKTApplicationPluginManager> manager GUARDED_BY(mutex);
};

// The state is built on the first call, which the language makes thread-safe, and is never
// destroyed, so code that runs during process exit can still reach the mutex.
SharedManager& sharedManager() {
    static NoDestructor<SharedManager> state;
    return *state;
}

// Calls run synchronously and in vector order. The vector is taken by reference, so a callback
// must not cause plug-ins to be added or removed while the loop runs.
void forEachPlugin(const std::vector<std::shared_ptr<VKTApplicationPlugin>>& plugins,
                   const std::function<void(VKTApplicationPlugin&)>& call) {
    for (const auto& plugin : plugins)
        call(*plugin);
}

}  // namespace

// The registration macro calls this while static objects are initialized. A name registered after
// the shared manager exists has no effect on it, because names are resolved once, during its
// creation.
void VKTRegisterApplicationPluginClass(
    std::string name, std::function<std::shared_ptr<VKTApplicationPlugin>()> factory) {
    PluginRegistry::shared().registerClass(std::move(name), std::move(factory));
}

// Gives registry names, not the listed ones: with a CFBundleName of "Shop" and a listed "Login",
// the result holds "Login" if that is registered, else "Shop.Login" if that is, else nothing. List
// order is kept, and a missing or non-array value gives an empty list.
std::vector<std::string> applicationPluginClasses(const Bundle& bundle) {
    const auto& info = bundle.infoDictionary();
    const PropertyList* listed = info.find("VKTApplicationPluginClasses");
    const PropertyList::Array* names = listed ? listed->arrayValue() : nullptr;
    if (!names)
        return {};
    // Only an array of texts names plug-ins.
    if (!std::all_of(names->begin(), names->end(),
                     [](const PropertyList& name) { return name.stringValue(); })) {
        // One entry of another type discards the whole list, not just itself. The loop below
        // relies on this when it dereferences stringValue() unchecked.
        return {};
    }
    const PropertyList* bundleNameValue = info.find("CFBundleName");
    const std::string* bundleName = bundleNameValue ? bundleNameValue->stringValue() : nullptr;
    // Without a CFBundleName the prefix is just ".", so the second lookup then asks for a name
    // such as ".Login".
    const std::string prefix = (bundleName ? *bundleName : std::string()) + ".";

    std::vector<std::string> classes;
    const auto& registry = PluginRegistry::shared();
    for (const auto& entry : *names) {
        const std::string& name = *entry.stringValue();
        if (registry.contains(name)) {
            // The bare name is tried first, so a class registered in both forms is found under the
            // bare one.
            classes.push_back(name);
        } else if (registry.contains(prefix + name)) {
            classes.push_back(prefix + name);
        }
    }
    return classes;
}

// The bundle's own names come first, so its plug-ins are called before those of its frameworks,
// and frameworks follow in path order: A.framework before B.framework, whatever the file system
// reports.
std::vector<std::string> applicationPluginClassesWithFrameworks(const Bundle& bundle) {
    auto classes = applicationPluginClasses(bundle);
    std::error_code error;
    std::vector<std::filesystem::path> frameworks;
    // The error-code overloads keep a missing or unreadable folder from throwing. A failure at the
    // start gives no frameworks; a failure midway ends the loop and keeps the paths gathered so
    // far.
    for (std::filesystem::directory_iterator it(bundle.privateFrameworksPath(), error), end;
         !error && it != end; it.increment(error)) {
        if (it->path().extension() == ".framework")
            frameworks.push_back(it->path());
    }
    // Directory order is arbitrary; a stable order keeps plug-in order reproducible.
    std::sort(frameworks.begin(), frameworks.end());
    for (const auto& path : frameworks) {
        auto framework = Bundle::make(path);
        if (!framework)
            continue;
        auto more = applicationPluginClasses(*framework);
        classes.insert(classes.end(), more.begin(), more.end());
    }
    return classes;
}

// Creation happens under the mutex, so threads that arrive together wait and get the same manager.
// Plug-in factories run inside that lock: code they call must use sharedIfCreated(), since calling
// shared() there would take the same mutex again.
std::shared_ptr<VKTApplicationPluginManager> VKTApplicationPluginManager::shared() {
    auto& state = sharedManager();
    veltra::MutexLock lock(state.mutex);
    if (!state.manager) {
        // Without a main bundle the manager is still made, with no plug-ins, and later calls
        // return that same one.
        auto bundle = Bundle::main();
        state.manager = std::make_shared<VKTApplicationPluginManager>(
            bundle ? applicationPluginClassesWithFrameworks(*bundle) : std::vector<std::string>{});
        // Set only after the pointer is in place. The release order pairs with the acquire load in
        // sharedIfCreated(), so a reader that sees true also sees a fully built manager.
        state.created.store(true, std::memory_order_release);
    }
    return state.manager;
}

std::shared_ptr<VKTApplicationPluginManager> VKTApplicationPluginManager::sharedIfCreated() {
    auto& state = sharedManager();
    // The flag is read before locking because the mutex may be held by a creation in progress,
    // perhaps on this very thread; locking first would wait for it instead of answering null.
    if (!state.created.load(std::memory_order_acquire))
        return nullptr;
    // The pointer itself is guarded, so it is copied under the lock. If a reset slips in after the
    // flag was read, the result is simply null.
    veltra::MutexLock lock(state.mutex);
    return state.manager;
}

void resetSharedApplicationPluginManagerForTesting() {
    auto& state = sharedManager();
    std::shared_ptr<VKTApplicationPluginManager> previous;  // released after the lock
    // Locals are destroyed in reverse order, so this lock, declared after the pointer, is given up
    // first. Plug-in destructors set off by dropping the old manager can then take the mutex
    // themselves.
    veltra::MutexLock lock(state.mutex);
    state.created.store(false, std::memory_order_release);
    previous = std::move(state.manager);
}

VKTApplicationPluginManager::VKTApplicationPluginManager(std::vector<std::string> classes)
    : classes_(std::move(classes)) {
    loadPlugins();
}

// A name that yields no object is skipped but stays in classes_, so classes() can be longer than
// plugins() and their indexes need not match. For A and B the final log line reads "Loaded 2
// application plugins: A, B."
void VKTApplicationPluginManager::loadPlugins() {
    std::string loaded;
    for (const auto& name : classes_) {
        VKTLogDebug(description(), [&] { return "Loading " + name; });
        auto plugin = PluginRegistry::shared().create(name);
        if (!plugin) {
            VKTLogWarning(description(), [&] {
                return "No application plugin class is named " + name + ": it is left out.";
            });
            continue;
        }
        // Links the previous plug-in to the new one before the pointer is moved into the vector.
        // The first has no predecessor here; it is reached through the manager's nextResponder(),
        // giving manager, A, B for two plug-ins.
        if (!plugins_.empty())
            plugins_.back()->setNextResponder(plugin);
        plugins_.push_back(std::move(plugin));
        loaded += (loaded.empty() ? ": " : ", ") + name;
    }
    VKTLogInfo(description(), [&] {
        return "Loaded " + std::to_string(plugins_.size()) + " application plugins" + loaded + ".";
    });
}

// Null when no plug-in was loaded, so the chain then ends at the manager.
std::shared_ptr<UIResponder> VKTApplicationPluginManager::nextResponder() const {
    return plugins_.empty() ? nullptr : plugins_.front();
}

// The run token is written after the last plug-in reports. If the process ends before that on a
// first launch, the token is still unset and the next clearDataIfNeeded() starts the clearing
// again. A plug-in that never calls its completion holds back both the token and the caller's
// completion.
void VKTApplicationPluginManager::clearData(UniqueFunction<void()> completionHandler) {
    VKTPreconditionIsMainThread();
    VKTLogInfo(description(), "Clearing application data...");
    auto finish = [completionHandler = std::move(completionHandler)]() mutable {
        auto defaults = UserDefaults::standard();
        // Written before the caller's completion runs, so a completion that calls
        // clearDataIfNeeded() finds the token set and does not clear a second time.
        defaults->setBool(true, runTokenKey);
        defaults->synchronize();
        if (completionHandler)
            completionHandler();
    };
    // With no plug-ins nobody would count down to zero, so the end step is run directly.
    if (plugins_.empty()) {
        finish();
        return;
    }
    // Shared by the completions handed to the plug-ins, which keep it alive after clearData() has
    // returned. The counter needs no lock because each completion must arrive on the main thread.
    struct Clearing {
        std::size_t remaining;
        UniqueFunction<void()> finish;
    };
    // The count starts at the full number before any plug-in is asked. The default clearData()
    // completes at once, inside the loop; a count raised step by step would reach zero after the
    // first plug-in.
    auto clearing = std::make_shared<Clearing>(Clearing{plugins_.size(), std::move(finish)});
    for (const auto& plugin : plugins_) {
        plugin->clearData([clearing] {
            VKTPreconditionIsMainThread();
            // Testing for zero first keeps a surplus call from wrapping the unsigned counter. With
            // two plug-ins the first call leaves 1 and returns, the second reaches 0 and goes on,
            // and a third finds 0 and returns.
            if (clearing->remaining == 0 || --clearing->remaining > 0)
                return;
            // The closure is moved out before it runs, so what it captured is released right after
            // the call even if a plug-in still holds its completion.
            if (clearing->finish)
                std::exchange(clearing->finish, nullptr)();
        });
    }
}

// The token reads as false until a clearing has finished, so a fresh installation takes the
// clearing path. When it is set, the completion runs before this method returns.
void VKTApplicationPluginManager::clearDataIfNeeded(UniqueFunction<void()> completionHandler) {
    VKTPreconditionIsMainThread();
    if (UserDefaults::standard()->boolForKey(runTokenKey)) {
        // Nothing to clear; callers waiting for the completion still hear back.
        if (completionHandler)
            completionHandler();
        return;
    }
    clearData(std::move(completionHandler));
}

// The order of the arguments does not matter, and noData changes nothing, which makes it the right
// starting value for a merge. Answers of noData, failed and newData give failed after the second
// and newData after the third, in whatever order they come.
UIBackgroundFetchResult VKTApplicationPluginManager::mergeFetchResults(UIBackgroundFetchResult a,
                                                                       UIBackgroundFetchResult b) {
    if (a == UIBackgroundFetchResult::newData || b == UIBackgroundFetchResult::newData) {
        return UIBackgroundFetchResult::newData;
    }
    if (a == UIBackgroundFetchResult::failed || b == UIBackgroundFetchResult::failed) {
        return UIBackgroundFetchResult::failed;
    }
    return UIBackgroundFetchResult::noData;
}

// Launch and Boolean callbacks: every plug-in is asked, also after the answer is settled.

bool VKTApplicationPluginManager::applicationWillFinishLaunching(UIApplication& application,
                                                                 const LaunchOptions& options) {
    // Starts as true, so launch is approved without plug-ins, and a single false turns the result.
    bool answer = true;
    forEachPlugin(plugins_, [&](auto& plugin) {
        // The call must stay on the left of &&. If A answers false and B true, B is still called
        // and the result is true && false, hence false; with the operands swapped, B would never
        // hear of the launch.
        answer = plugin.applicationWillFinishLaunching(application, options) && answer;
    });
    return answer;
}

bool VKTApplicationPluginManager::applicationDidFinishLaunching(UIApplication& application,
                                                                const LaunchOptions& options) {
    bool answer = true;
    forEachPlugin(plugins_, [&](auto& plugin) {
        answer = plugin.applicationDidFinishLaunching(application, options) && answer;
    });
    return answer;
}

bool VKTApplicationPluginManager::applicationWillContinueUserActivity(UIApplication& application,
                                                                      const std::string& type) {
    // Starts as false: unless some plug-in claims the activity, the answer is no. One true is
    // enough and later answers cannot undo it.
    bool answer = false;
    forEachPlugin(plugins_, [&](auto& plugin) {
        answer = plugin.applicationWillContinueUserActivity(application, type) || answer;
    });
    return answer;
}

bool VKTApplicationPluginManager::applicationOpenURL(UIApplication& application, const URL& url,
                                                     const UserInfo& options) {
    bool answer = false;
    forEachPlugin(plugins_, [&](auto& plugin) {
        // With the call on the left of ||, a plug-in that comes after one that opened the URL
        // still receives it.
        answer = plugin.applicationOpenURL(application, url, options) || answer;
    });
    return answer;
}

bool VKTApplicationPluginManager::applicationShouldAllowExtensionPointIdentifier(
    UIApplication& application, const std::string& identifier) {
    // Each plug-in holds a veto: the extension point is allowed unless at least one refuses, and
    // so also when there are none.
    bool answer = true;
    forEachPlugin(plugins_, [&](auto& plugin) {
        answer = plugin.applicationShouldAllowExtensionPointIdentifier(application, identifier) &&
                 answer;
    });
    return answer;
}

// Plain forwarding.

void VKTApplicationPluginManager::applicationDidBecomeActive(UIApplication& application) {
    forEachPlugin(plugins_, [&](auto& plugin) { plugin.applicationDidBecomeActive(application); });
}

void VKTApplicationPluginManager::applicationWillResignActive(UIApplication& application) {
    forEachPlugin(plugins_, [&](auto& plugin) { plugin.applicationWillResignActive(application); });
}

void VKTApplicationPluginManager::applicationDidEnterBackground(UIApplication& application) {
    forEachPlugin(plugins_,
                  [&](auto& plugin) { plugin.applicationDidEnterBackground(application); });
}

void VKTApplicationPluginManager::applicationWillEnterForeground(UIApplication& application) {
    forEachPlugin(plugins_,
                  [&](auto& plugin) { plugin.applicationWillEnterForeground(application); });
}

void VKTApplicationPluginManager::applicationWillTerminate(UIApplication& application) {
    forEachPlugin(plugins_, [&](auto& plugin) { plugin.applicationWillTerminate(application); });
}

void VKTApplicationPluginManager::applicationProtectedDataWillBecomeUnavailable(
    UIApplication& application) {
    forEachPlugin(plugins_, [&](auto& plugin) {
        plugin.applicationProtectedDataWillBecomeUnavailable(application);
    });
}

void VKTApplicationPluginManager::applicationProtectedDataDidBecomeAvailable(
    UIApplication& application) {
    forEachPlugin(plugins_, [&](auto& plugin) {
        plugin.applicationProtectedDataDidBecomeAvailable(application);
    });
}

void VKTApplicationPluginManager::applicationDidReceiveMemoryWarning(UIApplication& application) {
    forEachPlugin(plugins_,
                  [&](auto& plugin) { plugin.applicationDidReceiveMemoryWarning(application); });
}

void VKTApplicationPluginManager::applicationSignificantTimeChange(UIApplication& application) {
    forEachPlugin(plugins_,
                  [&](auto& plugin) { plugin.applicationSignificantTimeChange(application); });
}

void VKTApplicationPluginManager::applicationDidRegisterForRemoteNotifications(
    UIApplication& application, const std::vector<std::uint8_t>& deviceToken) {
    forEachPlugin(plugins_, [&](auto& plugin) {
        plugin.applicationDidRegisterForRemoteNotifications(application, deviceToken);
    });
}

void VKTApplicationPluginManager::applicationDidFailToRegisterForRemoteNotifications(
    UIApplication& application, const ErrorPtr& error) {
    forEachPlugin(plugins_, [&](auto& plugin) {
        plugin.applicationDidFailToRegisterForRemoteNotifications(application, error);
    });
}

void VKTApplicationPluginManager::applicationDidFailToContinueUserActivity(
    UIApplication& application, const std::string& type, const ErrorPtr& error) {
    forEachPlugin(plugins_, [&](auto& plugin) {
        plugin.applicationDidFailToContinueUserActivity(application, type, error);
    });
}

void VKTApplicationPluginManager::applicationDidUpdateUserActivity(UIApplication& application,
                                                                   const NSUserActivity& activity) {
    forEachPlugin(plugins_, [&](auto& plugin) {
        plugin.applicationDidUpdateUserActivity(application, activity);
    });
}

void VKTApplicationPluginManager::applicationHandleWatchKitExtensionRequest(
    UIApplication& application, const std::optional<UserInfo>& request, WatchReply reply) {
    // Each plug-in gets the caller's reply; the manager never replies itself.
    forEachPlugin(plugins_, [&](auto& plugin) {
        // The reply is passed on without a move, because the next plug-in in the loop needs it
        // too.
        plugin.applicationHandleWatchKitExtensionRequest(application, request, reply);
    });
}

void VKTApplicationPluginManager::applicationShouldRequestHealthAuthorization(
    UIApplication& application) {
    forEachPlugin(plugins_, [&](auto& plugin) {
        plugin.applicationShouldRequestHealthAuthorization(application);
    });
}

// Barriers: the caller's completion runs on the main queue once every plug-in has answered.

void VKTApplicationPluginManager::fetchBarrier(
    FetchCompletion completion,
    const std::function<void(VKTApplicationPlugin&, FetchCompletion)>& forward) {
    // No plug-in means no participant to complete a barrier, so the answer is given at once,
    // inside this call.
    if (plugins_.empty()) {
        completion(UIBackgroundFetchResult::noData);
        return;
    }
    // The number of expected answers must equal the number of participants handed out below, one
    // for each plug-in.
    auto barrier = VKTCompletionBarrier<UIBackgroundFetchResult>::make(
        plugins_.size(), UIBackgroundFetchResult::noData,
        [](UIBackgroundFetchResult& merged, UIBackgroundFetchResult answer) {
            merged = mergeFetchResults(merged, answer);
        },
        std::move(completion));
    forEachPlugin(plugins_,
                  [&](auto& plugin) { forward(plugin, FetchCompletion(barrier->participant())); });
}

void VKTApplicationPluginManager::applicationPerformFetch(UIApplication& application,
                                                          FetchCompletion completion) {
    // The lambda may capture the application and the plug-in arguments by reference because
    // fetchBarrier() calls it only before returning and does not keep it.
    fetchBarrier(std::move(completion),
                 [&](VKTApplicationPlugin& plugin, FetchCompletion participant) {
                     plugin.applicationPerformFetch(application, std::move(participant));
                 });
}

void VKTApplicationPluginManager::applicationDidReceiveRemoteNotification(
    UIApplication& application, const UserInfo& payload, FetchCompletion completion) {
    fetchBarrier(std::move(completion),
                 [&](VKTApplicationPlugin& plugin, FetchCompletion participant) {
                     plugin.applicationDidReceiveRemoteNotification(application, payload,
                                                                    std::move(participant));
                 });
}

void VKTApplicationPluginManager::applicationHandleEventsForBackgroundURLSession(
    UIApplication& application, const std::string& identifier,
    CompletionHandler<void()> completion) {
    if (plugins_.empty()) {
        completion();
        return;
    }
    // There is nothing to merge here, so an empty value type and a merge that does nothing leave
    // just the waiting for all plug-ins.
    auto barrier = VKTCompletionBarrier<VKTNoValue>::make(
        plugins_.size(), VKTNoValue{}, [](VKTNoValue&, VKTNoValue) {},
        [completion = std::move(completion)](VKTNoValue) mutable { completion(); });
    forEachPlugin(plugins_, [&](auto& plugin) {
        plugin.applicationHandleEventsForBackgroundURLSession(
            application, identifier,
            [participant = barrier->participant()] { participant(VKTNoValue{}); });
    });
}

// Two results travel separately: the Boolean is returned at once, while the restorable objects go
// to the handler after the barrier completes. Without plug-ins it returns false and leaves the
// handler uncalled.
bool VKTApplicationPluginManager::applicationContinueUserActivity(UIApplication& application,
                                                                  const NSUserActivity& activity,
                                                                  RestorationHandler handler) {
    if (plugins_.empty())
        return false;
    using Objects = std::vector<std::shared_ptr<UIResponder>>;
    // Object lists are joined, not replaced: one plug-in giving two objects and another giving one
    // lead to a single handler call with three.
    auto barrier = VKTCompletionBarrier<Objects>::make(
        plugins_.size(), Objects{},
        [](Objects& all, Objects some) { all.insert(all.end(), some.begin(), some.end()); },
        [handler = std::move(handler)](Objects all) mutable {
            if (handler)
                handler(std::move(all));
        });
    bool answer = false;
    forEachPlugin(plugins_, [&](auto& plugin) {
        auto participant = barrier->participant();
        answer =
            plugin.applicationContinueUserActivity(application, activity,
                                                   [participant](RestorableObjects objects) {
                                                       // A plug-in that passes no list counts as giving an
                                                       // empty one, so it still fulfils its part of the
                                                       // barrier.
                                                       participant(objects.value_or(Objects{}));
                                                   }) ||
            answer;
    });
    return answer;
}

// Reports true when at least one plug-in handled the shortcut: answers of false, true and false
// merge to true. Without plug-ins nobody handled it, so false is reported directly.
void VKTApplicationPluginManager::applicationPerformActionForShortcutItem(
    UIApplication& application, const UIApplicationShortcutItem& item,
    CompletionHandler<void(bool)> completion) {
    if (plugins_.empty()) {
        completion(false);
        return;
    }
    auto barrier = VKTCompletionBarrier<bool>::make(
        plugins_.size(), false, [](bool& any, bool answer) { any = any || answer; },
        [completion = std::move(completion)](bool any) mutable { completion(any); });
    forEachPlugin(plugins_, [&](auto& plugin) {
        plugin.applicationPerformActionForShortcutItem(
            application, item,
            [participant = barrier->participant()](bool handled) { participant(handled); });
    });
}
