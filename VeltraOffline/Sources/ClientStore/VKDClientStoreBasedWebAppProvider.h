#pragma once
// The offline web application: the stored "APP-RESOURCE" and "APP-RESOURCE-ENTRY-POINT" items,
// kept in memory and loaded again after every succeeded run, the request with which the web view
// opens the application, and the page-request handler that answers the offline application's
// requests from the store (a stored file whose handle ends the URL, else the locale script or a
// harness page) with synthetic HTTP responses.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/Observation.h"
#include "Platform/URLLoading/URLRequest.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebResourceHandler.h"
#include "VeltraOffline/Sources/ClientStore/VKDOfflineResourceHandlers.h"

class DispatchQueue;
class VKDClientStoreFileSystem;
class VKDOfflineResourcesProvider;

class VKDClientStoreBasedWebAppProvider
    : public std::enable_shared_from_this<VKDClientStoreBasedWebAppProvider> {
  public:
    static constexpr const char* queueLabel =
        "com.veltra.VeltraOffline.OfflineProxyResourceHandler";

    // Over the shared client store service, made on first use.
    static const std::shared_ptr<VKDClientStoreBasedWebAppProvider>& shared();
    // Starts the first load of the resources.
    static std::shared_ptr<VKDClientStoreBasedWebAppProvider> make(
        std::shared_ptr<VKDOfflineResourcesProvider> resourcesProvider,
        std::shared_ptr<VKDOfflineStorage> storage,
        std::shared_ptr<VKDClientStoreFileSystem> fileSystem);

    // The portal URL with the entry point's handle appended (60 s); "about:blank" without a
    // portal URL.
    URLRequest entryPointURL() const;
    // Made on first use and kept.
    std::shared_ptr<VKTWebResourceHandler> webResourceHandler();

    // Replaces the cached resources with the store's; a failed load keeps them.
    void loadCache();
    // The first cached resource the search finds, on the provider's queue.
    std::optional<VKDOfflineResource> search(
        const std::function<std::optional<VKDOfflineResource>(
            const std::vector<VKDOfflineResource>&)>& search) const;

    struct Token {};
    VKDClientStoreBasedWebAppProvider(
        Token, std::shared_ptr<VKDOfflineResourcesProvider> resourcesProvider,
        std::shared_ptr<VKDOfflineStorage> storage,
        std::shared_ptr<VKDClientStoreFileSystem> fileSystem);
    ~VKDClientStoreBasedWebAppProvider();

  private:
    class WebResourceHandler;

    std::shared_ptr<DispatchQueue> queue_;
    std::vector<VKDOfflineResource> cache_;  // on queue_ only
    std::shared_ptr<VKDOfflineResourcesProvider> resourcesProvider_;
    std::shared_ptr<VKDOfflineStorage> storage_;
    std::shared_ptr<VKDClientStoreFileSystem> fileSystem_;
    std::shared_ptr<WebResourceHandler> webResourceHandler_;
    ObservationToken statusObservation_;
};
