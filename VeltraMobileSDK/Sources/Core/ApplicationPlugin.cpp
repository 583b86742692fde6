/*
 * Sets up the SDK's built-in parts at launch, remembers the last URL that opened the application
 * and wipes stored data on request. A URL found in the launch options goes through the same method
 * as later ones, so both end in the stored options and a notification. The plug-in's own mutex
 * guards those options, while a process-wide record with a separate mutex holds the authentication
 * clearer. Clearing runs its first steps at once and reports completion later, on the main queue.
 */
#include "VeltraMobileSDK/Sources/Core/ApplicationPlugin.h"

#include <fmt/format.h>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTKeychain.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteConnection.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/BuiltInPagePlugins.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentStoreCoordinator.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTWebViewComponent.h"

namespace VeltraMobileSDK {

VKT_REGISTER_APPLICATION_PLUGIN(ApplicationPlugin, ApplicationPlugin::registeredName);

namespace {

struct Services {
    veltra::Mutex mutex;
    std::function<void()> clearAuthenticationData GUARDED_BY(mutex);
};

Services& services() {
    // Built on first use and never destroyed, so code that runs during process exit can still
    // reach it.
    static NoDestructor<Services> state;
    return *state;
}

// Returns a copy taken under the lock, so that the caller runs the function unlocked. A clearer
// that sets a new clearer would otherwise wait for a mutex its own thread holds.
template <class F>
F service(F Services::*member) {
    auto& state = services();
    veltra::MutexLock lock(state.mutex);
    return state.*member;
}

// std::any_cast matches the exact type without conversions, which is why int and std::int64_t are
// tested separately. Other types print as a placeholder.
std::string describe(const std::any& value) {
    if (const auto* text = std::any_cast<std::string>(&value))
        return *text;
    if (const auto* text = std::any_cast<const char*>(&value))
        return *text;
    if (const auto* url = std::any_cast<URL>(&value))
        return url->absoluteString();
    if (const auto* flag = std::any_cast<bool>(&value))
        return *flag ? "true" : "false";
    if (const auto* number = std::any_cast<std::int64_t>(&value))
        return std::to_string(*number);
    if (const auto* number = std::any_cast<int>(&value))
        return std::to_string(*number);
    if (const auto* number = std::any_cast<double>(&value))
        return fmt::format("{}", *number);
    return "<value>";
}

std::string describe(const UserInfo& options, bool withValues) {
    std::string text = "{";
    for (const auto& [key, value] : options) {
        // A size above 1 means something follows the opening brace, so the comma goes between
        // entries only: two keys without values give "{a, b}".
        if (text.size() > 1)
            text += ", ";
        text += key;
        if (withValues)
            text += " = " + describe(value);
    }
    return text + "}";
}

// Scheme and host only: the rest of a URL that opens the application may carry codes or tokens.
std::string redacted(const URL& url) {
    return url.scheme().value_or("") + "://" + url.host().value_or("");
}

}  // namespace

void ApplicationPlugin::setAuthenticationDataClearer(std::function<void()> clearer) {
    auto& state = services();
    veltra::MutexLock lock(state.mutex);
    state.clearAuthenticationData = std::move(clearer);
}

std::optional<UserInfo> ApplicationPlugin::lastOpenURLOptions() const {
    veltra::MutexLock lock(mutex_);
    return lastOpenURLOptions_;
}

bool ApplicationPlugin::applicationWillFinishLaunching(UIApplication& application,
                                                       const LaunchOptions& options) {
    VKTApplicationPlugin::applicationWillFinishLaunching(application, options);
    VKTViewComponent::registerClass<VKTWebViewComponent>("webView");
    registerBuiltInPagePlugins();
    // Made now, the temporary store removes what earlier runs left before anything is added.
    (void)VKTDocumentStoreCoordinator::defaultCoordinator();
    declareFeatures([] {
        return std::set<std::string>{"qxBarcodeScanner", "qxBrowser", "qxDocuments", "qxMotion"};
    });

    if (!options)
        return true;
    auto launchURL = options->find(UIApplicationLaunchOptionsURLKey);
    if (launchURL == options->end())
        return true;
    // The pointer form of any_cast gives null for another type instead of throwing, so such an
    // entry is ignored and the launch goes on.
    const URL* url = std::any_cast<URL>(&launchURL->second);
    if (!url)
        return true;
    // Launch options and open-URL options use different keys for the same facts, so annotation and
    // source application are carried over under the keys applicationOpenURL expects.
    UserInfo openOptions;
    if (auto annotation = options->find(UIApplicationLaunchOptionsAnnotationKey);
        annotation != options->end()) {
        openOptions[UIApplicationOpenURLOptionsAnnotationKey] = annotation->second;
    }
    if (auto source = options->find(UIApplicationLaunchOptionsSourceApplicationKey);
        source != options->end()) {
        openOptions[UIApplicationOpenURLOptionsSourceApplicationKey] = source->second;
    }
    // To this plug-in alone, not to the others.
    applicationOpenURL(application, *url, openOptions);
    return true;
}

bool ApplicationPlugin::applicationOpenURL(UIApplication& /*application*/, const URL& url,
                                           const UserInfo& options) {
    VKTLogInfo("ApplicationPlugin", [&] {
        return "Caching request to open url: " + redacted(url) +
               " with options: " + describe(options, false) + ".";
    });
    VKTLogDebug("ApplicationPlugin", [&] {
        return "Caching request to open url: " + url.absoluteString() +
               " with options: " + describe(options, true) + ".";
    });
    UserInfo copy = options;
    // Set after copying, so this URL replaces one the caller may have put under the same key.
    copy[UIApplicationOpenURLOptionsURLKey] = url;
    {
        // The options are stored before the notification, so observers that ask for them get the
        // new ones. The block ends the lock first, because lastOpenURLOptions takes the same
        // mutex.
        veltra::MutexLock lock(mutex_);
        lastOpenURLOptions_ = copy;
    }
    NotificationCenter::defaultCenter()->post(didOpenURLNotification, this, std::move(copy));
    return true;
}

void ApplicationPlugin::clearData(CompletionHandler<void()> completion) {
    // Taken as a copy and empty until a clearer has been set, hence the test before the call.
    if (auto clearer = service(&Services::clearAuthenticationData))
        clearer();
    // Nothing stored is fine: the clearing goes on whatever the keychain says.
    try {
        VKTKeychainQuery cookies(VKTKeychainItem::Class::genericPassword,
                                 {{VKTKeychainItem::Attribute::service, "__VKTStoredCookies"}});
        VKTKeychain::remove(cookies);
    } catch (const Error&) {
        // (see above)
    }
    // Kept apart from the cookie step, so that an Error thrown there does not skip the clearing of
    // these keys.
    try {
        VKTSQLiteConnection::clearAllKeys();
    } catch (const Error&) {
        // (see above)
    }

    // The shared pointer keeps the plug-in alive until the main queue has run the block. It needs
    // the plug-in to be owned by a shared_ptr already.
    auto finish = [self = std::static_pointer_cast<ApplicationPlugin>(shared_from_this()),
                   completion = std::move(completion)](ErrorPtr error) mutable {
        DispatchQueue::main()->async([self, error, completion = std::move(completion)]() mutable {
            VKTLogWarning(*self, [&] {
                return "Removed documents, error: " +
                       (error ? error->localizedDescription() : std::string("nil")) + ".";
            });
            // Runs whether or not the documents could be removed: the error goes to the log only,
            // since the completion takes no argument.
            completion();
        });
    };
    // Every store registered with the coordinator.
    VKTDocumentStoreCoordinator::defaultCoordinator()->removeAllDocuments(
        [finish = std::move(finish)](Result<void> removed) mutable {
            finish(removed ? nullptr : removed.error());
        });
}

}  // namespace VeltraMobileSDK
