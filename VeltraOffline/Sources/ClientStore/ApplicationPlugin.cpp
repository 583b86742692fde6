#include "VeltraOffline/Sources/ClientStore/ApplicationPlugin.h"

#include <filesystem>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NoDestructor.h"
#include "VeltraMobileSDK/Sources/Core/VKTAlertOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"
#include "VeltraOffline/Sources/ClientStore/VKDBackgroundTaskExecutor.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreService.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreWebViewPlugin.h"
#include "VeltraOffline/Sources/Database/VKDDamagedStore.h"
#include "VeltraOffline/Sources/Database/VKDDatabaseProvider.h"
#include "VeltraOffline/Sources/Uploads/AnalyticsWebViewPlugin.h"
#include "VeltraOffline/Sources/Uploads/VKDAnalytics.h"
#include "VeltraOffline/Sources/Uploads/VKDClientStoreAnalytics.h"

namespace fs = std::filesystem;

namespace VeltraOffline {

namespace {

constexpr const char* pluginLogTag = "VeltraOffline.ApplicationPlugin";

using HandlerTable = std::map<std::string, CompletionHandler<void()>>;

// The queue of the library's alerts. Main thread only.
const std::shared_ptr<VKTOperationQueue>& alertQueue() {
    static NoDestructor<std::shared_ptr<VKTOperationQueue>> queue(
        std::make_shared<VKTOperationQueue>());
    return *queue;
}

// Main thread only.
HandlerTable& backgroundSessionCompletionHandlers() {
    static NoDestructor<HandlerTable> table;
    return *table;
}

// The first failure ends the removal; a folder that cannot be checked counts as absent.
void removeFolders(const std::vector<fs::path>& folders) {
    for (const auto& folder : folders) {
        std::error_code error;
        if (!fs::exists(folder, error))
            continue;
        fs::remove_all(folder, error);
        if (error) {
            VKTLogWarning(pluginLogTag, [&] {
                return "Clearing data failed with error: " + error.message() + ".";
            });
            return;
        }
    }
}

}  // namespace

std::optional<VKDRestoredSessionType> ApplicationPlugin::sessionType(
    const std::string& identifier) {
    if (identifier.starts_with(synchronizationSessionPrefix))
        return VKDRestoredSessionType::synchronization;
    if (identifier.starts_with(filesUploadSessionPrefix))
        return VKDRestoredSessionType::filesUpload;
    return std::nullopt;
}

CompletionHandler<void()> ApplicationPlugin::takeBackgroundSessionCompletionHandler(
    const std::string& identifier) {
    VKTPreconditionIsMainThread();
    auto& table = backgroundSessionCompletionHandlers();
    const auto found = table.find(identifier);
    if (found == table.end())
        return nullptr;
    auto handler = std::move(found->second);
    table.erase(found);
    return handler;
}

bool ApplicationPlugin::hasBackgroundSessionCompletionHandler(const std::string& identifier) {
    VKTPreconditionIsMainThread();
    return backgroundSessionCompletionHandlers().contains(identifier);
}

bool ApplicationPlugin::applicationWillFinishLaunching(UIApplication& application,
                                                       const LaunchOptions& options) {
    VKTApplicationPlugin::applicationWillFinishLaunching(application, options);
    VKTWebView::registerPluginClass<AnalyticsWebViewPlugin>();
    VKTWebView::registerPluginClass<VKDClientStoreWebViewPlugin>();
    VKDAnalytics::shared()->setEventFilter(VKDClientStoreAnalytics::logbookName,
                                           VKDClientStoreAnalytics::clientStoreEventFilter);
    declareFeature([] { return std::optional<std::string>(featureName); });
    // Whoever opened the damaged store, the person learns what happened to it.
    damageObservation_ = addVKDObserver<VKDClientStoreDamagedNotification>(
        [](const VKDClientStoreDamagedNotification& notification) {
            DispatchQueue::main()->async([message = notification.message()] {
                auto alert = VKTAlertOperation::make(
                    VKTLocalizedString("The offline data was damaged"), message);
                alert->addAction(VKTLocalizedString("OK"), UIAlertAction::Style::cancel);
                alertQueue()->addOperation(alert);
            });
        });
    return true;
}

void ApplicationPlugin::applicationWillTerminate(UIApplication& application) {
    VKTApplicationPlugin::applicationWillTerminate(application);
    // The person ended the application: a run under way stops (a stop rejects nothing, and its
    // next start continues it) instead of failing when the process's connections go.
    VKDClientStoreService::shared()->stopForTermination();
    // The connections go, and with the last one the write-ahead log is folded into the store. A
    // run's finish under way is committed first: the close waits for it.
    VKDDatabaseProviderPool::instance()->close();
}

void ApplicationPlugin::applicationHandleEventsForBackgroundURLSession(
    UIApplication&, const std::string& identifier, CompletionHandler<void()> completion) {
    const auto type = sessionType(identifier);
    if (!type) {
        // Another plug-in's session: this one has nothing to wait for.
        completion();
        return;
    }
    VKTLogInfo(pluginLogTag,
               [&] { return "Handling events for background session " + identifier; });
    // Kept open until the system takes the time back.
    VKDBackgroundTaskExecutor().begin();
    try {
        VKDClientStoreService::shared()->restore(VKDRestoreData{*type});
    } catch (...) {
        VKTLogWarning(pluginLogTag, [&] {
            return "Failed to restore VKDClientStoreService in background: " +
                   VKDDescribe(std::current_exception());
        });
    }
    auto& table = backgroundSessionCompletionHandlers();
    if (auto earlier = table.find(identifier); earlier != table.end()) {
        // The later delivery replaces it; the system need not wait for the earlier one.
        auto replaced = std::move(earlier->second);
        table.erase(earlier);
        replaced();
    }
    table.emplace(identifier, std::move(completion));
}

void ApplicationPlugin::clearData(CompletionHandler<void()> completion) {
    // The stored handlers are released: the system need not wait for them any more.
    auto handlers = std::exchange(backgroundSessionCompletionHandlers(), HandlerTable{});
    for (auto& [identifier, handler] : handlers)
        handler();
    removeFolders({ApplicationHome::documentsDirectory() / "com.veltra.VeltraOffline",
                   ApplicationHome::libraryDirectory() / "ClientStore"});
    completion();
}

}  // namespace VeltraOffline

VKT_REGISTER_APPLICATION_PLUGIN(VeltraOffline::ApplicationPlugin,
                                VeltraOffline::ApplicationPlugin::registeredName);
