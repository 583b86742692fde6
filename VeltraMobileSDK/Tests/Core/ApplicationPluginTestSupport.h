/*
 * Receivers of application callbacks that append an entry to one process-wide log and then answer
 * from settings a test can change. One template is laid over both the plug-in base and the
 * application delegate, so both write entries of the same form and their relative order can be
 * read from a single list. A test sets the answers, sends callbacks, then takes the log, which
 * empties it; entries left untaken turn up in the next take, even in a later test of the same
 * process. Depending on the callback, completions come back at once, from a background queue, on
 * the main queue or not at all.
 */
#pragma once
// Plug-ins and a delegate that write every callback they receive into one shared log, for the
// plug-in manager, router and built-in plug-in tests.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/UIKit/UIApplication.h"
#include "VeltraMobileSDK/Sources/Core/VKTApplicationPlugin.h"

class CallbackLog {
  public:
    static CallbackLog& shared() {
        // The function-local static is built once, on the first call, even if several threads make
        // that call together.
        static NoDestructor<CallbackLog> log;
        return *log;
    }
    void add(std::string entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    // Swapping in an empty vector under the lock that add takes means an entry written meanwhile
    // lands in this result or in the next, never in both. After two entries, the first call
    // returns both and a second call returns an empty vector.
    std::vector<std::string> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(entries_, {});
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> entries_;
};

// What a recording receiver answers; tests change it per receiver.
struct Answers {
    // Returned from both the will-finish and the did-finish launching callback, so the two answers
    // differ only if a test changes it in between.
    bool launch = true;
    bool question = false;  // will-continue, continue, open URL
    bool allowExtension = true;
    // Handed to the completion of performFetch and of didReceiveRemoteNotification alike.
    UIBackgroundFetchResult fetch = UIBackgroundFetchResult::noData;
    bool shortcut = false;
    int restorable = 0;      // objects handed to the restoration handler; < 0: never called
    bool clearsData = true;  // false: the clear-data completion is never called
};

// Records every callback as "<name>:<callback>" and answers from `answers`.
template <class Base>
class Recording : public Base {
  public:
    // Prefix of the log entries; two receivers with the same name cannot be told apart in the log.
    std::string name;
    // Read without a lock while a callback runs, so it has to be set before the callback is sent.
    Answers answers;

    using typename Base::FetchCompletion;
    using typename Base::LaunchOptions;
    using typename Base::RestorationHandler;
    using typename Base::WatchReply;

    void log(const char* callback) { CallbackLog::shared().add(name + ":" + callback); }

    bool applicationWillFinishLaunching(UIApplication&, const LaunchOptions&) override {
        log("willFinishLaunching");
        return answers.launch;
    }
    bool applicationDidFinishLaunching(UIApplication&, const LaunchOptions&) override {
        log("didFinishLaunching");
        return answers.launch;
    }
    void applicationDidBecomeActive(UIApplication&) override { log("didBecomeActive"); }
    void applicationWillResignActive(UIApplication&) override { log("willResignActive"); }
    void applicationDidEnterBackground(UIApplication&) override { log("didEnterBackground"); }
    void applicationWillEnterForeground(UIApplication&) override { log("willEnterForeground"); }
    void applicationWillTerminate(UIApplication&) override { log("willTerminate"); }
    void applicationProtectedDataWillBecomeUnavailable(UIApplication&) override {
        log("protectedDataWillBecomeUnavailable");
    }
    void applicationProtectedDataDidBecomeAvailable(UIApplication&) override {
        log("protectedDataDidBecomeAvailable");
    }
    void applicationDidReceiveMemoryWarning(UIApplication&) override {
        log("didReceiveMemoryWarning");
    }
    void applicationSignificantTimeChange(UIApplication&) override { log("significantTimeChange"); }
    void applicationPerformFetch(UIApplication&, FetchCompletion completion) override {
        log("performFetch");
        // Runs before this method returns, so the caller gets this answer while it is still inside
        // the call.
        completion(answers.fetch);
    }
    void applicationHandleEventsForBackgroundURLSession(
        UIApplication&, const std::string&, CompletionHandler<void()> completion) override {
        // Logged on the calling thread before the completion is queued, so the entry is there
        // before the completion can run.
        log("handleEventsForBackgroundURLSession");
        // From another thread: the merge must still happen on the main queue.
        DispatchQueue::global()->async(
            [completion = std::move(completion)]() mutable { completion(); });
    }
    void applicationDidRegisterForRemoteNotifications(UIApplication&,
                                                      const std::vector<std::uint8_t>&) override {
        log("didRegisterForRemoteNotifications");
    }
    void applicationDidFailToRegisterForRemoteNotifications(UIApplication&,
                                                            const ErrorPtr&) override {
        log("didFailToRegisterForRemoteNotifications");
    }
    void applicationDidReceiveRemoteNotification(UIApplication&, const UserInfo&,
                                                 FetchCompletion completion) override {
        log("didReceiveRemoteNotification");
        completion(answers.fetch);
    }
    bool applicationWillContinueUserActivity(UIApplication&, const std::string&) override {
        log("willContinueUserActivity");
        return answers.question;
    }
    bool applicationContinueUserActivity(UIApplication&, const NSUserActivity&,
                                         RestorationHandler handler) override {
        log("continueUserActivity");
        // Zero still calls the handler, with an empty vector; a negative count skips the call.
        // With 2, the handler gets two new responders. The return value does not depend on the
        // count.
        if (answers.restorable >= 0) {
            std::vector<std::shared_ptr<UIResponder>> objects;
            for (int i = 0; i < answers.restorable; ++i)
                objects.push_back(std::make_shared<UIResponder>());
            handler(std::move(objects));
        }
        return answers.question;
    }
    void applicationDidFailToContinueUserActivity(UIApplication&, const std::string&,
                                                  const ErrorPtr&) override {
        log("didFailToContinueUserActivity");
    }
    void applicationDidUpdateUserActivity(UIApplication&, const NSUserActivity&) override {
        log("didUpdateUserActivity");
    }
    void applicationPerformActionForShortcutItem(
        UIApplication&, const UIApplicationShortcutItem&,
        CompletionHandler<void(bool)> completion) override {
        log("performActionForShortcutItem");
        completion(answers.shortcut);
    }
    // The reply parameter has no name because it is never called: a sender that waits for a reply
    // gets none from this receiver.
    void applicationHandleWatchKitExtensionRequest(UIApplication&, const std::optional<UserInfo>&,
                                                   WatchReply) override {
        log("handleWatchKitExtensionRequest");
    }
    void applicationShouldRequestHealthAuthorization(UIApplication&) override {
        log("shouldRequestHealthAuthorization");
    }
    bool applicationOpenURL(UIApplication&, const URL&, const UserInfo&) override {
        log("openURL");
        return answers.question;
    }
    bool applicationShouldAllowExtensionPointIdentifier(UIApplication&,
                                                        const std::string&) override {
        log("shouldAllowExtensionPointIdentifier");
        // Has its own answer, true by default, while the user-activity and URL questions share one
        // that is false by default.
        return answers.allowExtension;
    }
};

// A plug-in that records; subclasses differ only in name. The name is a reference to the array:
// a pointer to its first character is mangled by clang in a way that libstdc++ cannot demangle.
template <const auto& Name>
class RecordingPlugin : public Recording<VKTApplicationPlugin> {
  public:
    // The base class does not depend on Name, so its members are found here without this->.
    RecordingPlugin() { name = Name; }
    void clearData(CompletionHandler<void()> completion) override {
        log("clearData");
        if (!answers.clearsData) {
            // The contract is broken on purpose: the completion is dropped uncalled.
            heldCompletion = std::make_shared<CompletionHandler<void()>>(std::move(completion));
            return;
        }
        // Two hops, a background queue and then the main queue: a test has to let the main queue
        // run before it sees the completion. The lambda is mutable so that the captured completion
        // can be moved on; in a const one, std::move would yield a const object.
        DispatchQueue::global()->async([completion = std::move(completion)]() mutable {
            DispatchQueue::main()->async(std::move(completion));
        });
    }
    // Null until clearData runs with clearsData off. From then on it keeps the completion, and
    // whatever that captured, alive with the plug-in until a later such call replaces it.
    std::shared_ptr<CompletionHandler<void()>> heldCompletion;
};

// As inline variables these arrays have external linkage, so the template argument names the same
// object in each translation unit and FirstPlugin is one type across them. With constexpr alone
// they would be internal, and each unit would get a type of its own.
inline constexpr char firstPluginName[] = "First";
inline constexpr char secondPluginName[] = "Second";
inline constexpr char libraryPluginName[] = "Library";
using FirstPlugin = RecordingPlugin<firstPluginName>;
using SecondPlugin = RecordingPlugin<secondPluginName>;
using LibraryPlugin = RecordingPlugin<libraryPluginName>;

// A delegate that implements the methods it is given.
class RecordingDelegate : public Recording<UIApplicationDelegate>, public UIResponder {
  public:
    explicit RecordingDelegate(UIApplicationDelegateMethods methods) : methods_(methods) {
        name = "Delegate";
    }
    // Recording overrides the callbacks whether or not the delegate is meant to have them, so this
    // set is what tells a caller which ones count as implemented. A callback outside the set would
    // still be logged if it were sent, which makes it visible to a test.
    UIApplicationDelegateMethods implementedMethods() const override { return methods_; }

  private:
    UIApplicationDelegateMethods methods_;
};
