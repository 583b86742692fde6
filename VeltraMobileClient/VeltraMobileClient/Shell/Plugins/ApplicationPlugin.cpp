/*
 * Wires the client into the SDK at launch, answers which configured features to declare, and
 * erases the client's data on request. Launch registers layouts, components and page plug-ins,
 * installs the list cache clearer, then declares the features and observes configuration changes
 * to declare them again. The configuration source and the cache clearer are process-wide hooks
 * behind one mutex; each is copied out under the lock and called after it is released. The feature
 * declarations hold no switch values, so each evaluation reads the current configuration.
 */
#include "VeltraMobileClient/VeltraMobileClient/Shell/Plugins/ApplicationPlugin.h"

#include <mutex>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIDocumentPickerViewController.h"
#include "Platform/UIKit/UIImagePickerController.h"
#include "Platform/WebKit/WKWebsiteDataStore.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseTransitions.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/DatapageStore.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListScreens.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/RecorderWebViewPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/LastKnownUser.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/PINStore.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ApplicationLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/FabComponentObserver.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PortalLayoutWebViewPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarOrvaneLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarPortalLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/LocalSearchIndex.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchScreens.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchWebViewPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Plugins/OrvaneUIWebViewPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/WebScreen/HomeDownloads.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTWebViewComponent.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"

namespace VeltraMobileClient {

VKT_REGISTER_APPLICATION_PLUGIN(ApplicationPlugin, ApplicationPlugin::registeredName);

namespace {

// Process-wide rather than per plug-in, because the static setters can be called without a plug-in
// instance.
struct Hooks {
    veltra::Mutex mutex;
    ApplicationPlugin::ConfigurationSource configurationSource GUARDED_BY(mutex);
    std::function<void()> listCacheClearer GUARDED_BY(mutex);
};

Hooks& hooks() {
    static Hooks instance;
    return instance;
}

// The source is copied so that it runs without the mutex held: it may take its time or set a hook
// itself without blocking on this lock. With no source set, the configuration manager is asked
// instead; a source that returns nothing is taken at its word and does not fall back to the
// manager.
std::optional<ConfiguredFeatureSwitches> currentSwitches() {
    ApplicationPlugin::ConfigurationSource source;
    {
        veltra::MutexLock lock(hooks().mutex);
        source = hooks().configurationSource;
    }
    return source ? source() : configurationManagerFeatureSwitches();
}

}  // namespace

void ApplicationPlugin::setConfigurationSource(ConfigurationSource source) {
    veltra::MutexLock lock(hooks().mutex);
    hooks().configurationSource = std::move(source);
}

std::optional<ConfiguredFeatureSwitches> ApplicationPlugin::currentFeatureSwitches() {
    return currentSwitches();
}

void ApplicationPlugin::setListCacheClearer(std::function<void()> clearer) {
    veltra::MutexLock lock(hooks().mutex);
    hooks().listCacheClearer = std::move(clearer);
}

bool ApplicationPlugin::applicationWillFinishLaunching(UIApplication& application,
                                                       const LaunchOptions& options) {
    VKTApplicationPlugin::applicationWillFinishLaunching(application, options);
    ApplicationLayout::registerLayout([] { return PortalLayout::make<LegacyLayout>(); },
                                      VKALayoutType::legacy);
    ApplicationLayout::registerLayout([] { return PortalLayout::make<TabBarPortalLayout>(); },
                                      VKALayoutType::tabBar);
    ApplicationLayout::registerLayout<TabBarOrvaneLayout>(VKALayoutType::orvane);
    // Each tab animates its pushes from a list or search screen to a case, and back.
    TabBarOrvaneLayout::setTransitionHandlerMaker(
        []() -> std::shared_ptr<TransitionHandler> { return CaseViewTransitionHandler::make(); });
    VKTViewComponent::registerClass<ListComponent>(ListComponent::componentName);
    VKTViewComponentObserver::registerClass<FabComponentObserver>(
        FabComponentObserver::observerName);
    VKTWebView::registerPluginClass<OrvaneUIWebViewPlugin>();
    VKTWebView::registerPluginClass<PortalLayoutWebViewPlugin>();
    VKTWebView::registerPluginClass<RecorderWebViewPlugin>();
    VKTWebView::registerPluginClass<SearchWebViewPlugin>();
    VKTViewComponent::registerClass<SearchViewComponent>("search");
    // What any page of the client downloads (the portal's, a tab's) goes to the home's downloads.
    VKTWebViewComponent::setDownloadTaker([](const std::shared_ptr<WKDownload>& download) {
        HomeDownloads::shared()->take(download);
    });
    // Clearing the data removes the lists' cached data pages.
    setListCacheClearer([] {
        auto& coordinator = ListsDatabaseCoordinator::shared();
        coordinator.queue()->sync([&coordinator] { coordinator.removeStorage(); });
    });
    // Declares once right away, since the observer added below hears only of later changes.
    declareConfiguredFeatures();
    // The token dies with the plug-in, so the block never outlives it.
    configurationObserver_ = NotificationCenter::defaultCenter()->addObserver(
        std::string(configurationDidChangeNotification), nullptr,
        [this](const Notification&) { declareConfiguredFeatures(); });
    return true;
}

void ApplicationPlugin::declareConfiguredFeatures() {
    // Clearing first makes a repeated call replace the declarations; otherwise each configuration
    // change would add the same four again.
    clearDeclaredFeatures();
    // Each declaration reads the configuration when the SDK collects the features.
    const auto declare = [this](const char* feature,
                                bool (*holds)(const std::optional<ConfiguredFeatureSwitches>&)) {
        // Captures only a pointer to a constant feature name and a plain function pointer, neither
        // of which depends on the plug-in's lifetime. Returning nothing leaves the feature
        // undeclared for that evaluation.
        declareFeature([feature, holds]() -> std::optional<std::string> {
            if (holds(currentSwitches()))
                return std::string(feature);
            return std::nullopt;
        });
    };
    // The four conditions differ in how they treat a missing configuration: multi web view counts
    // as on, the other three as off. With no configuration loaded, only `qxUsesMultiWebView` is
    // therefore declared. With a configuration whose switches are all false, the native header
    // joins it, because its condition is the negation of `headerHidden`.
    declare(actionSheetsFeature, [](const std::optional<ConfiguredFeatureSwitches>& switches) {
        return switches && switches->actionSheetsEnabled;
    });
    declare(nativeHeaderFeature, [](const std::optional<ConfiguredFeatureSwitches>& switches) {
        return switches && !switches->headerHidden;
    });
    // Holds unless a loaded configuration asks for the legacy layout, hence the `!switches ||`
    // where the others have `switches &&`.
    declare(multiWebViewFeature, [](const std::optional<ConfiguredFeatureSwitches>& switches) {
        return !switches || !switches->legacyLayout;
    });
    declare(offlineFeature, [](const std::optional<ConfiguredFeatureSwitches>& switches) {
        return switches && switches->offlineEnabled;
    });
}

// The steps run in order on the calling thread, and a folder that cannot be removed does not stop
// those after it. The completion reports no outcome, so failures to remove a folder show only in
// the log.
void ApplicationPlugin::clearData(CompletionHandler<void()> completion) {
    PINStore::clear();
    std::function<void()> listCacheClearer;
    {
        // Only the copy is made under the lock; the clearer waits on the list database's queue,
        // and holding the mutex meanwhile would block every reader of the hooks.
        veltra::MutexLock lock(hooks().mutex);
        listCacheClearer = hooks().listCacheClearer;
    }
    if (listCacheClearer)
        listCacheClearer();
    LocalSearchIndex::removeFiles();
    // What the user downloaded and picked goes with the user's data.
    for (const auto& folder : {HomeDownloads::folder(), UIImagePickerController::copiesFolder(),
                               UIDocumentPickerViewController::copiesFolder()}) {
        // With an error code `remove_all` reports failure instead of throwing, and a folder that
        // does not exist counts as success, so a client that never downloaded anything logs
        // nothing here.
        std::error_code error;
        std::filesystem::remove_all(folder, error);
        if (error)
            VKTLogError(*this, [&] {
                return "Could not remove " + folder.filename().string() + ": " + error.message();
            });
    }
    setLastKnownUserToken(std::nullopt);
    // The earliest possible date as the lower bound takes in all website data, however old.
    WKWebsiteDataStore::defaultDataStore()->removeData(WKWebsiteDataStore::allWebsiteDataTypes(),
                                                       Clock::Date::min(), [] {});
    completion();
}

}  // namespace VeltraMobileClient
