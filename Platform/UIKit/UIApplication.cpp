#include "Platform/UIKit/UIApplication.h"

#include <algorithm>
#include <limits>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/UIKit/UIWindow.h"

namespace {

struct Globals {
    veltra::Mutex mutex;
    std::shared_ptr<UIApplication> application GUARDED_BY(mutex);
    UIApplication::DelegateSetterHook hook GUARDED_BY(mutex);
};

Globals& globals() {
    static NoDestructor<Globals> state;
    return *state;
}

void requireMainThread() {
    veltra::checkOnMainThread();
}

}  // namespace

UIApplication::UIApplication() = default;
UIApplication::~UIApplication() = default;

std::shared_ptr<UIApplication> UIApplication::shared() {
    auto& state = globals();
    veltra::MutexLock lock(state.mutex);
    if (!state.application)
        state.application = std::make_shared<UIApplication>();
    return state.application;
}

void UIApplication::setShared(std::shared_ptr<UIApplication> application) {
    auto& state = globals();
    veltra::MutexLock lock(state.mutex);
    state.application = std::move(application);
}

void UIApplication::setDelegateSetterHook(DelegateSetterHook hook) {
    auto& state = globals();
    veltra::MutexLock lock(state.mutex);
    state.hook = std::move(hook);
}

std::shared_ptr<UIApplicationDelegate> UIApplication::delegate() const {
    veltra::MutexLock lock(mutex_);
    return delegate_;
}

void UIApplication::setDelegate(std::shared_ptr<UIApplicationDelegate> delegate) {
    DelegateSetterHook hook;
    {
        auto& state = globals();
        veltra::MutexLock lock(state.mutex);
        hook = state.hook;
    }
    auto receiver = hook ? hook(*this, delegate) : delegate;
    veltra::MutexLock lock(mutex_);
    delegate_ = std::move(delegate);
    receiver_ = std::move(receiver);
}

std::shared_ptr<UIApplicationDelegate> UIApplication::callbackReceiver() const {
    veltra::MutexLock lock(mutex_);
    return receiver_;
}

UIApplicationState UIApplication::applicationState() const {
    veltra::MutexLock lock(mutex_);
    return state_;
}

void UIApplication::setState(UIApplicationState state) {
    veltra::MutexLock lock(mutex_);
    state_ = state;
}

CGRect UIApplication::statusBarFrame() const {
    veltra::MutexLock lock(mutex_);
    return statusBarFrame_;
}

void UIApplication::setStatusBarFrame(CGRect frame) {
    veltra::MutexLock lock(mutex_);
    statusBarFrame_ = frame;
}

std::vector<std::shared_ptr<UIWindow>> UIApplication::windows() const {
    veltra::MutexLock lock(mutex_);
    std::vector<std::shared_ptr<UIWindow>> alive;
    for (const auto& weak : windows_) {
        if (auto window = weak.lock())
            alive.push_back(std::move(window));
    }
    return alive;
}

std::shared_ptr<UIWindow> UIApplication::keyWindow() const {
    veltra::MutexLock lock(mutex_);
    for (auto it = keyCandidates_.rbegin(); it != keyCandidates_.rend(); ++it) {
        if (auto window = it->lock())
            return window;
    }
    return nullptr;
}

UIUserInterfaceLayoutDirection UIApplication::userInterfaceLayoutDirection() const {
    veltra::MutexLock lock(mutex_);
    return layoutDirection_;
}

void UIApplication::setUserInterfaceLayoutDirection(UIUserInterfaceLayoutDirection direction) {
    veltra::MutexLock lock(mutex_);
    layoutDirection_ = direction;
}

void UIApplication::makeKeyWindow(std::shared_ptr<UIWindow> window) {
    requireMainThread();
    veltra::MutexLock lock(mutex_);
    const auto released = [](const std::weak_ptr<UIWindow>& weak) { return weak.expired(); };
    std::erase_if(windows_, released);
    std::erase_if(keyCandidates_, released);
    const auto same = [&window](const std::weak_ptr<UIWindow>& weak) {
        return weak.lock() == window;
    };
    if (std::none_of(windows_.begin(), windows_.end(), same))
        windows_.push_back(window);
    std::erase_if(keyCandidates_, same);
    keyCandidates_.push_back(window);
}

void UIApplication::resignKeyWindow(const UIWindow& window) {
    requireMainThread();
    veltra::MutexLock lock(mutex_);
    std::erase_if(keyCandidates_, [&window](const std::weak_ptr<UIWindow>& weak) {
        const auto candidate = weak.lock();
        return !candidate || candidate.get() == &window;
    });
}

void UIApplication::open(const URL& url, const UserInfo& /*options*/,
                         UniqueFunction<void(bool)> completion) {
    std::function<bool(const URL&)> opener;
    {
        veltra::MutexLock lock(mutex_);
        openedURLs_.push_back(url);
        opener = urlOpener_;
    }
    const bool opened = opener ? opener(url) : schemeOpens(url);
    if (!completion)
        return;
    DispatchQueue::main()->async(
        [completion = std::move(completion), opened]() mutable { completion(opened); });
}

void UIApplication::setURLOpener(std::function<bool(const URL&)> opener) {
    veltra::MutexLock lock(mutex_);
    urlOpener_ = std::move(opener);
}

std::vector<URL> UIApplication::openedURLs() const {
    veltra::MutexLock lock(mutex_);
    return openedURLs_;
}

bool UIApplication::schemeOpens(const URL& url) const {
    veltra::MutexLock lock(mutex_);
    return !openableSchemes_ ||
           openableSchemes_->contains(asciiLowercase(url.scheme().value_or("")));
}

bool UIApplication::canOpenURL(const URL& url) const {
    {
        veltra::MutexLock lock(mutex_);
        canOpenURLQueries_.push_back(url);
    }
    return schemeOpens(url);
}

void UIApplication::setOpenableSchemes(std::optional<std::set<std::string>> schemes) {
    if (schemes) {
        std::set<std::string> lowered;
        for (const auto& scheme : *schemes)
            lowered.insert(asciiLowercase(scheme));
        schemes = std::move(lowered);
    }
    veltra::MutexLock lock(mutex_);
    openableSchemes_ = std::move(schemes);
}

std::vector<URL> UIApplication::canOpenURLQueries() const {
    veltra::MutexLock lock(mutex_);
    return canOpenURLQueries_;
}

UIBackgroundTaskIdentifier UIApplication::beginBackgroundTask(
    std::string name, UniqueFunction<void()> expirationHandler) {
    veltra::MutexLock lock(mutex_);
    const auto identifier = nextBackgroundTask_++;
    backgroundTasks_.push_back(
        {identifier, std::move(name),
         std::make_shared<UniqueFunction<void()>>(std::move(expirationHandler))});
    return identifier;
}

double UIApplication::backgroundTimeRemaining() const {
    veltra::MutexLock lock(mutex_);
    return state_ == UIApplicationState::background ? backgroundTimeRemaining_
                                                    : std::numeric_limits<double>::max();
}

void UIApplication::setBackgroundTimeRemaining(double seconds) {
    veltra::MutexLock lock(mutex_);
    backgroundTimeRemaining_ = seconds;
}

void UIApplication::endBackgroundTask(UIBackgroundTaskIdentifier identifier) {
    std::vector<BackgroundTask> ended;
    veltra::MutexLock lock(mutex_);
    auto it = std::stable_partition(
        backgroundTasks_.begin(), backgroundTasks_.end(),
        [identifier](const auto& task) { return task.identifier != identifier; });
    std::move(it, backgroundTasks_.end(), std::back_inserter(ended));
    backgroundTasks_.erase(it, backgroundTasks_.end());
}

std::vector<std::string> UIApplication::backgroundTaskNames() const {
    veltra::MutexLock lock(mutex_);
    std::vector<std::string> names;
    for (const auto& task : backgroundTasks_)
        names.push_back(task.name);
    return names;
}

void UIApplication::expireBackgroundTasks() {
    std::vector<std::shared_ptr<UniqueFunction<void()>>> handlers;
    {
        veltra::MutexLock lock(mutex_);
        for (const auto& task : backgroundTasks_)
            handlers.push_back(task.expirationHandler);
    }
    for (auto& handler : handlers) {
        DispatchQueue::main()->async([handler] {
            if (*handler)
                std::exchange(*handler, nullptr)();
        });
    }
}

PropertyList::Dictionary UIApplication::entitlements() const {
    auto bundle = Bundle::main();
    if (!bundle)
        return {};
    const auto path = bundle->bundlePath() / UIApplicationEntitlementsFileName;
    auto list = PropertyList::readFile(path);
    if (!list)
        return {};
    if (const auto* dictionary = list.value().dictionaryValue())
        return *dictionary;
    return {};
}

bool UIApplication::hasAPSEntitlement() const {
    return entitlements().contains("aps-environment");
}

bool UIApplication::receiverImplements(UIApplicationDelegateMethod method) const {
    auto receiver = callbackReceiver();
    return receiver && receiver->implements(method);
}

UIInterfaceOrientation UIApplication::statusBarOrientation() const {
    veltra::MutexLock lock(mutex_);
    return statusBarOrientation_;
}

void UIApplication::setStatusBarOrientation(UIInterfaceOrientation orientation) {
    {
        veltra::MutexLock lock(mutex_);
        if (statusBarOrientation_ == orientation)
            return;
    }
    NotificationCenter::defaultCenter()->post(
        UIApplicationWillChangeStatusBarOrientationNotification, this,
        UserInfo{{UIApplicationStatusBarOrientationUserInfoKey, orientation}});
    veltra::MutexLock lock(mutex_);
    statusBarOrientation_ = orientation;
}

void UIApplication::post(const char* name) {
    NotificationCenter::defaultCenter()->post(name, this);
}

bool UIApplication::launch(UIApplicationDelegate::LaunchOptions options) {
    requireMainThread();
    auto receiver = callbackReceiver();
    bool answer = true;
    if (receiverImplements(UIApplicationDelegateMethod::willFinishLaunching)) {
        answer = receiver->applicationWillFinishLaunching(*this, options) && answer;
    }
    if (receiverImplements(UIApplicationDelegateMethod::didFinishLaunching)) {
        answer = receiver->applicationDidFinishLaunching(*this, options) && answer;
    }
    post(UIApplicationDidFinishLaunchingNotification);
    becomeActive();
    return answer;
}

void UIApplication::resignActive() {
    requireMainThread();
    if (applicationState() != UIApplicationState::active)
        return;
    if (receiverImplements(UIApplicationDelegateMethod::willResignActive)) {
        callbackReceiver()->applicationWillResignActive(*this);
    }
    setState(UIApplicationState::inactive);
    post(UIApplicationWillResignActiveNotification);
}

void UIApplication::enterBackground() {
    requireMainThread();
    resignActive();
    if (applicationState() == UIApplicationState::background)
        return;
    setState(UIApplicationState::background);
    if (receiverImplements(UIApplicationDelegateMethod::didEnterBackground)) {
        callbackReceiver()->applicationDidEnterBackground(*this);
    }
    post(UIApplicationDidEnterBackgroundNotification);
}

void UIApplication::enterForeground() {
    requireMainThread();
    if (applicationState() == UIApplicationState::background) {
        if (receiverImplements(UIApplicationDelegateMethod::willEnterForeground)) {
            callbackReceiver()->applicationWillEnterForeground(*this);
        }
        setState(UIApplicationState::inactive);
        post(UIApplicationWillEnterForegroundNotification);
    }
    becomeActive();
}

void UIApplication::becomeActive() {
    requireMainThread();
    if (applicationState() == UIApplicationState::active)
        return;
    setState(UIApplicationState::active);
    if (receiverImplements(UIApplicationDelegateMethod::didBecomeActive)) {
        callbackReceiver()->applicationDidBecomeActive(*this);
    }
    post(UIApplicationDidBecomeActiveNotification);
}

void UIApplication::terminate() {
    requireMainThread();
    if (receiverImplements(UIApplicationDelegateMethod::willTerminate)) {
        callbackReceiver()->applicationWillTerminate(*this);
    }
    post(UIApplicationWillTerminateNotification);
}

void UIApplication::registerForRemoteNotifications() {
    veltra::MutexLock lock(mutex_);
    ++remoteNotificationRegistrations_;
}

std::size_t UIApplication::remoteNotificationRegistrationCount() const {
    veltra::MutexLock lock(mutex_);
    return remoteNotificationRegistrations_;
}

void UIApplication::answerRemoteNotificationRegistration(
    const std::vector<std::uint8_t>& deviceToken) {
    requireMainThread();
    if (receiverImplements(UIApplicationDelegateMethod::didRegisterForRemoteNotifications))
        callbackReceiver()->applicationDidRegisterForRemoteNotifications(*this, deviceToken);
}

void UIApplication::failRemoteNotificationRegistration(const ErrorPtr& error) {
    requireMainThread();
    if (receiverImplements(UIApplicationDelegateMethod::didFailToRegisterForRemoteNotifications))
        callbackReceiver()->applicationDidFailToRegisterForRemoteNotifications(*this, error);
}

bool UIApplication::openURLFromSystem(const URL& url, const UserInfo& options) {
    requireMainThread();
    if (!receiverImplements(UIApplicationDelegateMethod::openURL))
        return false;
    return callbackReceiver()->applicationOpenURL(*this, url, options);
}
