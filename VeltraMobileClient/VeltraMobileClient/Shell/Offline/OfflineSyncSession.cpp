#include "VeltraMobileClient/VeltraMobileClient/Shell/Offline/OfflineSyncSession.h"

#include <utility>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIWindow.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/ClientStoreSearchIndex.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/LocalSearchIndex.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchIndexCoordinator.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Offline/OfflineSyncError.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/Core/VKTTopmostController.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentStoreCoordinator.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTWebViewComponent.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreBasedWebAppProvider.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreDocumentStore.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreFileSystem.h"
#include "VeltraOffline/Sources/Uploads/VKDAnalytics.h"

namespace {

std::shared_ptr<UIViewController> keyWindowTopmostController() {
    const auto window = UIApplication::shared()->keyWindow();
    if (!window || !window->rootViewController())
        return nullptr;
    return topmostController(window->rootViewController());
}

VKDClientStoreNiceConfiguration makeClientStoreConfiguration() {
    const auto& veltra = VKTVeltra::shared();
    VKDClientStoreNiceConfiguration configuration;
    configuration.setServiceURL(veltra->serviceURL());
    std::vector<URLQueryItem> items;
    if (auto accessGroup = veltra->accessGroup())
        items.push_back({"accessGroup", std::move(accessGroup)});
    if (auto portal = veltra->portal())
        items.push_back({"portal", std::move(portal)});
    if (auto rule = veltra->navigationRule(); rule && !rule->empty())
        items.push_back({"mainNav", std::move(rule)});
    configuration.setAdditionalQueryItems(std::move(items));
    return configuration;
}

std::optional<std::int32_t> rawCode(std::optional<VKDClientStoreErrorCode> code) {
    if (!code)
        return std::nullopt;
    return static_cast<std::int32_t>(*code);
}

OfflineSyncEvent syncEvent(VKDClientStoreEvent event) {
    switch (event) {
        case VKDClientStoreEvent::started:
            return OfflineSyncEvent::started;
        case VKDClientStoreEvent::stopped:
            return OfflineSyncEvent::stopped;
        case VKDClientStoreEvent::succeeded:
            return OfflineSyncEvent::succeeded;
        case VKDClientStoreEvent::failed:
            return OfflineSyncEvent::failed;
        case VKDClientStoreEvent::undefined:
            break;
    }
    return OfflineSyncEvent::undefined;
}

// Takes the completion out, so that it runs at most once whoever reaches it first.
OfflineSyncSession::Completion take(const std::shared_ptr<OfflineSyncSession::Completion>& holder) {
    return holder ? std::exchange(*holder, nullptr) : nullptr;
}

}  // namespace

const std::shared_ptr<OfflineSyncSession>& OfflineSyncSession::shared() {
    static const NoDestructor<std::shared_ptr<OfflineSyncSession>> session(make({}));
    return *session;
}

std::shared_ptr<OfflineSyncSession> OfflineSyncSession::make(Services services) {
    if (!services.flags)
        services.flags = offlineSyncFlagsInForce;
    if (!services.clientStore)
        services.clientStore = [] { return VKDClientStore::shared(); };
    if (!services.webAppProvider)
        services.webAppProvider = [] { return VKDClientStoreBasedWebAppProvider::shared(); };
    if (!services.webViewProxy)
        services.webViewProxy = [] { return VKTWebViewProxy::shared(); };
    if (!services.notificationCenter)
        services.notificationCenter = NotificationCenter::defaultCenter();
    if (!services.presentationContext)
        services.presentationContext = keyWindowTopmostController;
    if (!services.addDocumentStore)
        services.addDocumentStore = [](std::shared_ptr<DispatchQueue> queue) {
            std::shared_ptr<VKTDocumentStore> store = std::make_shared<VKDClientStoreDocumentStore>(
                std::move(queue), VKDClientStoreFileManager::transactionalFileSystem());
            VKTDocumentStoreCoordinator::defaultCoordinator()->add(store);
            return store;
        };
    if (!services.removeDocumentStore)
        services.removeDocumentStore = [](const std::shared_ptr<VKTDocumentStore>& store) {
            VKTDocumentStoreCoordinator::defaultCoordinator()->remove(store);
        };
    if (!services.addSearchIndex)
        services.addSearchIndex = [clientStore = services.clientStore](bool storeInUse) {
            std::shared_ptr<SearchIndex> index;
            if (storeInUse)
                index = std::make_shared<ClientStoreSearchIndex>(clientStore());
            else
                index = LocalSearchIndex::make(VKTHTTPSession::shared());
            SearchIndexCoordinator::shared()->registerIndex(std::move(index));
        };
    if (!services.refreshLocalSearchIndex)
        services.refreshLocalSearchIndex = [] {
            if (auto index = SearchIndexCoordinator::shared()->firstIndex<LocalSearchIndex>())
                index->refresh();
        };
    if (!services.setupAnalytics)
        services.setupAnalytics = [](std::function<void()> completion) {
            VKDAnalytics::shared()->setupAnalytics(nullptr, std::move(completion));
        };
    if (!services.registerWebViewComponent)
        services.registerWebViewComponent = [] {
            VKTViewComponent::registerClass<VKTWebViewComponent>("webView");
        };
    return std::make_shared<OfflineSyncSession>(Token{}, std::move(services));
}

OfflineSyncSession::OfflineSyncSession(Token, Services services)
    : services_(std::move(services)), offlineQueue_(DispatchQueue::make(queueLabel)) {}

OfflineSyncSession::~OfflineSyncSession() = default;

bool OfflineSyncSession::isOfflineModeEnabled() const {
    return services_.flags().offlineMode;
}

void OfflineSyncSession::open(Completion completion) {
    VKTPreconditionIsMainThread();
    const auto flags = services_.flags();
    if (!flags.nativeUI)
        services_.addSearchIndex(flags.storeInUse);
    if (!flags.storeInUse) {
        if (completion)
            completion(nullptr);
        return;
    }
    auto holder = std::make_shared<Completion>(std::move(completion));
    std::weak_ptr<OfflineSyncSession> weakSelf = weak_from_this();
    services_.clientStore()->open(
        makeClientStoreConfiguration(), flags.offlineMode,
        [weakSelf, holder](std::optional<VKDClientStoreErrorCode> code) {
            DispatchQueue::main()->async([weakSelf, holder, code] {
                auto self = weakSelf.lock();
                if (self && self->services_.flags().offlineMode) {
                    // Installed even after a failure: the caller's failure handling closes the
                    // store, which removes them again.
                    self->documentStore_ = self->services_.addDocumentStore(
                        DispatchQueue::make(documentStoreQueueLabel));
                    self->services_.webViewProxy()->addResourceHandler(
                        self->services_.webAppProvider()->webResourceHandler());
                }
                if (auto completion = take(holder))
                    completion(OfflineSyncError::fromClientStoreErrorCode(rawCode(code)));
            });
        });
}

void OfflineSyncSession::start(std::function<void(double)> progress, Completion completion) {
    VKTPreconditionIsMainThread();
    startProgressHandler_ = std::move(progress);
    startCompletionHandler_ = std::make_shared<Completion>(std::move(completion));
    if (!services_.flags().offlineMode)
        return startClientStoreOrRefreshSearchIndex(take(startCompletionHandler_));

    std::weak_ptr<OfflineSyncSession> weakSelf = weak_from_this();
    DispatchQueue::main()->async([weakSelf, holder = startCompletionHandler_] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        const auto store = self->services_.clientStore();
        if (!store->isReady()) {
            self->askForConsentAndStart(holder);
            return;
        }
        self->setUpAnalyticsAndStartStore();
        if (auto completion = take(holder))
            completion(nullptr);
    });
}

void OfflineSyncSession::setUpAnalyticsAndStartStore() {
    std::weak_ptr<OfflineSyncSession> weakSelf = weak_from_this();
    services_.setupAnalytics([weakSelf] {
        if (auto self = weakSelf.lock())
            self->services_.clientStore()->start();
    });
}

void OfflineSyncSession::askForConsentAndStart(std::shared_ptr<Completion> holder) {
    auto context = services_.presentationContext();
    if (!context) {
        // Consent is never asked without a screen to ask it from.
        VKTLogError("OfflineSyncSession", "No view controller to ask the offline consent from.");
        if (auto completion = take(holder))
            completion(std::make_shared<const OfflineSyncError>(OfflineSyncError::Code::internal,
                                                                std::nullopt));
        return;
    }
    std::weak_ptr<OfflineSyncSession> weakSelf = weak_from_this();
    services_.clientStore()->askForUserConsent(
        std::move(context), [weakSelf, holder](bool accepted) {
            if (!accepted) {
                if (auto completion = take(holder))
                    completion(std::make_shared<const OfflineSyncError>(
                        OfflineSyncError::Code::userCancelled, std::nullopt));
                return;
            }
            DispatchQueue::main()->async([weakSelf] {
                auto self = weakSelf.lock();
                if (!self)
                    return;
                self->observeClientStore();
                self->setUpAnalyticsAndStartStore();
            });
        });
}

void OfflineSyncSession::observeClientStore() {
    std::weak_ptr<OfflineSyncSession> weakSelf = weak_from_this();
    statusObservation_ = addVKDObserver<VKDClientStoreDidUpdateStatusNotification>(
        [weakSelf](const VKDClientStoreDidUpdateStatusNotification& notification) {
            if (auto self = weakSelf.lock(); self && notification.status())
                self->clientStoreDidUpdateStatus(*notification.status());
        },
        *services_.notificationCenter);
    progressObservation_ = addVKDObserver<VKDClientStoreDidUpdateProgressNotification>(
        [weakSelf](const VKDClientStoreDidUpdateProgressNotification& notification) {
            if (auto self = weakSelf.lock())
                self->clientStoreDidUpdateProgress(notification.progress());
        },
        *services_.notificationCenter);
}

void OfflineSyncSession::startClientStoreOrRefreshSearchIndex(Completion completion) {
    const auto flags = services_.flags();
    if (flags.storeInUse)
        setUpAnalyticsAndStartStore();
    else if (!flags.nativeUI)
        services_.refreshLocalSearchIndex();
    if (completion)
        completion(nullptr);
}

void OfflineSyncSession::clientStoreDidUpdateProgress(const VKDClientStoreProgress& progress) {
    std::weak_ptr<OfflineSyncSession> weakSelf = weak_from_this();
    DispatchQueue::main()->async([weakSelf, value = progress.value] {
        if (auto self = weakSelf.lock(); self && self->startProgressHandler_)
            self->startProgressHandler_(value / 100);
    });
}

void OfflineSyncSession::clientStoreDidUpdateStatus(const VKDClientStoreStatus& status) {
    std::weak_ptr<OfflineSyncSession> weakSelf = weak_from_this();
    std::optional<std::int32_t> lastError;
    if (status.lastError())
        lastError = static_cast<std::int32_t>(status.lastError()->errorCode());
    DispatchQueue::main()->async([weakSelf, event = status.event(), lastError] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        auto outcome = offlineSyncStartOutcome(syncEvent(event), lastError);
        if (outcome.finished)
            self->finishStart(std::move(outcome.error));
    });
}

void OfflineSyncSession::finishStart(ErrorPtr error) {
    statusObservation_.invalidate();
    progressObservation_.invalidate();
    auto completion = take(startCompletionHandler_);
    startCompletionHandler_ = nullptr;
    startProgressHandler_ = nullptr;
    if (completion)
        completion(std::move(error));
}

void OfflineSyncSession::stop(UniqueFunction<void()> completion) {
    std::weak_ptr<OfflineSyncSession> weakSelf = weak_from_this();
    offlineQueue_->async([weakSelf, completion = std::move(completion)]() mutable {
        if (auto self = weakSelf.lock(); self && self->services_.flags().storeInUse)
            self->services_.clientStore()->stop();
        if (completion)
            completion();
    });
}

void OfflineSyncSession::close(UniqueFunction<void()> completion) {
    std::weak_ptr<OfflineSyncSession> weakSelf = weak_from_this();
    offlineQueue_->async([weakSelf, completion = std::move(completion)]() mutable {
        if (auto self = weakSelf.lock(); self && self->services_.flags().storeInUse)
            self->services_.clientStore()->close();
        DispatchQueue::main()->async([weakSelf, completion = std::move(completion)]() mutable {
            if (auto self = weakSelf.lock(); self && self->services_.flags().offlineMode) {
                self->services_.registerWebViewComponent();
                self->services_.webViewProxy()->removeResourceHandler(
                    self->services_.webAppProvider()->webResourceHandler());
                if (self->documentStore_)
                    self->services_.removeDocumentStore(self->documentStore_);
            }
            if (completion)
                completion();
        });
    });
}
