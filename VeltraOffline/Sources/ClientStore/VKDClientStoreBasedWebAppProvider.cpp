#include "VeltraOffline/Sources/ClientStore/VKDClientStoreBasedWebAppProvider.h"

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MIMEType.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/URLLoading/URLResponse.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebResourceTask.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreService.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreStatus.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreFileSystem.h"

namespace {

constexpr const char* webAppLogTag = "VKDClientStoreBasedWebAppProvider";

ErrorPtr resourceError(const std::string& message) {
    return std::make_shared<const VKDClientStoreError>(VKDClientStoreError::create(message, 0));
}

std::optional<std::string> decodedURL(const std::shared_ptr<VKTWebResourceTask>& task) {
    const auto& url = task->request().url();
    return url ? removingPercentEncoding(url->absoluteString()) : std::nullopt;
}

std::optional<VKDOfflineResource> matching(const std::vector<VKDOfflineResource>& resources,
                                           const std::string& decoded) {
    const auto url = asciiLowercase(decoded);
    for (const auto& resource : resources) {
        if (url.ends_with(asciiLowercase(resource.handle)))
            return resource;
    }
    return std::nullopt;
}

std::string contentType(const URL& url) {
    const auto extension = url.pathExtension();
    std::string type;
    if (extension == "woff")
        type = "font/woff";
    else if (extension == "woff2")
        type = "font/woff2";
    else
        type = mimeTypeForExtension(extension).value_or("application/octet-stream");
    if (type.starts_with("text/") || type == "application/javascript")
        type += "; charset=utf-8";
    return type;
}

}  // namespace

class VKDClientStoreBasedWebAppProvider::WebResourceHandler final
    : public VKTWebResourceHandler,
      public std::enable_shared_from_this<WebResourceHandler> {
  public:
    WebResourceHandler(std::weak_ptr<VKDClientStoreBasedWebAppProvider> provider,
                       std::shared_ptr<VKDClientStoreFileSystem> fileSystem,
                       std::shared_ptr<VKDOfflineStorage> storage)
        : provider_(std::move(provider)),
          fileSystem_(std::move(fileSystem)),
          harness_(std::make_shared<VKDHarnessResourceHandler>(storage)),
          locale_(std::make_shared<VKDLocaleResourceHandler>(
              storage, [provider = provider_](VKDLocaleResourceHandler::Search search) {
                  auto held = provider.lock();
                  return held ? held->search(search) : std::nullopt;
              })) {}

    bool canLoad(const std::shared_ptr<VKTWebView>&,
                 const std::shared_ptr<VKTWebResourceTask>& task) override {
        const auto decoded = decodedURL(task);
        auto provider = provider_.lock();
        if (!decoded || !provider || !task->isZUVIThread())
            return false;
        const auto& url = *task->request().url();
        if (locale_->canLoad(url))
            return true;
        if (provider->search([&](const auto& resources) { return matching(resources, *decoded); }))
            return true;
        return harness_->canLoad(url);
    }

    void start(const std::shared_ptr<VKTWebView>&,
               const std::shared_ptr<VKTWebResourceTask>& task) override {
        const auto decoded = decodedURL(task);
        if (!decoded)
            return fail(task, resourceError("Requested url does not exist"));
        if (auto delegate = this->delegate())
            delegate->webResourceHandlerDidStartResourceTask(*this, task);
        auto provider = provider_.lock();
        if (!provider)
            return fail(task, resourceError("Can't fetch offline resource"));
        std::weak_ptr<WebResourceHandler> weak = weak_from_this();
        provider->queue_->async([weak, task, decoded = *decoded] {
            auto self = weak.lock();
            auto provider = self ? self->provider_.lock() : nullptr;
            if (!self || !provider)
                return;
            if (auto resource = matching(provider->cache_, decoded))
                return self->answer(task, std::move(resource), Source::cache);
            const auto& url = *task->request().url();
            auto answer = [weak, task](std::optional<VKDOfflineResource> resource) {
                if (auto self = weak.lock())
                    self->answer(task, std::move(resource));
            };
            if (self->locale_->canLoad(url))
                return self->locale_->load(url, answer);
            if (self->harness_->canLoad(url))
                return self->harness_->load(url, answer);
            self->answer(task, std::nullopt);
        });
    }

    void stop(const std::shared_ptr<VKTWebView>&,
              const std::shared_ptr<VKTWebResourceTask>& task) override {
        VKTLogDebug(webAppLogTag, [&] { return "Stopping " + task->description(); });
    }

  private:
    // Where a resource was found: the provider's cache lags the store until it reloads.
    enum class Source { cache, store };

    // Provider queue.
    void answer(const std::shared_ptr<VKTWebResourceTask>& task,
                std::optional<VKDOfflineResource> resource, Source source = Source::store) {
        const auto& url = task->request().url();
        if (!url || !decodedURL(task))
            return fail(task, resourceError("Requested url does not exist"));
        if (!resource)
            return fail(task, resourceError("Can't fetch offline resource"));
        Bytes bytes;
        if (!resource->fileName.empty()) {
            try {
                bytes = fileSystem_->fileData(resource->fileName);
            } catch (...) {
                // A synchronisation replaces the files of what it brings, and the cache hears of
                // it after the store: a cached file that cannot be read is looked up afresh once.
                if (source == Source::cache)
                    return answerAfresh(task);
                return fail(task, VKDErrorFromException(std::current_exception()));
            }
        } else if (resource->content) {
            bytes = *resource->content;
        } else {
            return fail(task, resourceError("Can't create response while fetching offline "
                                            "resource for " +
                                            resource->handle + ".Fail to get content."));
        }
        auto response = HTTPURLResponse::make(
            *url, 200, "HTTP/1.1",
            HTTPHeaderFields{{"Content-Type", contentType(*url)},
                             {"Content-Length", std::to_string(bytes.size())}});
        if (!response)
            return fail(task,
                        resourceError("Can't create response while fetching offline resource"));
        std::weak_ptr<WebResourceHandler> weak = weak_from_this();
        DispatchQueue::main()->async(
            [weak, task, response = std::move(response), bytes = std::move(bytes)]() mutable {
                task->didReceiveResponse(std::move(response));
                task->didReceiveData(std::move(bytes));
                task->didFinish();
                auto self = weak.lock();
                if (auto delegate = self ? self->delegate() : nullptr)
                    delegate->webResourceHandlerResourceTaskDidComplete(*self, task, nullptr);
            });
    }

    // Provider queue: answers from the store's resources as they are now, which the cache takes.
    void answerAfresh(const std::shared_ptr<VKTWebResourceTask>& task) {
        auto provider = provider_.lock();
        if (!provider)
            return fail(task, resourceError("Can't fetch offline resource"));
        std::weak_ptr<WebResourceHandler> weak = weak_from_this();
        provider->resourcesProvider_->getOfflineResources(
            [weak, task,
             queue = provider->queue_](Result<std::vector<VKDOfflineResource>> result) mutable {
                queue->async([weak, task, result = std::move(result)]() mutable {
                    auto self = weak.lock();
                    auto provider = self ? self->provider_.lock() : nullptr;
                    if (!self || !provider)
                        return;
                    if (!result)
                        return self->fail(task, result.error());
                    const auto decoded = decodedURL(task);
                    auto resource = decoded ? matching(result.value(), *decoded) : std::nullopt;
                    provider->cache_ = std::move(result.value());
                    self->answer(task, std::move(resource), Source::store);
                });
            });
    }

    void fail(const std::shared_ptr<VKTWebResourceTask>& task, ErrorPtr error) {
        std::weak_ptr<WebResourceHandler> weak = weak_from_this();
        DispatchQueue::main()->async([weak, task, error = std::move(error)] {
            task->didFailWithError(error);
            auto self = weak.lock();
            if (auto delegate = self ? self->delegate() : nullptr)
                delegate->webResourceHandlerResourceTaskDidComplete(*self, task, error);
        });
    }

    std::weak_ptr<VKDClientStoreBasedWebAppProvider> provider_;
    std::shared_ptr<VKDClientStoreFileSystem> fileSystem_;
    std::shared_ptr<VKDHarnessResourceHandler> harness_;
    std::shared_ptr<VKDLocaleResourceHandler> locale_;
};

const std::shared_ptr<VKDClientStoreBasedWebAppProvider>&
VKDClientStoreBasedWebAppProvider::shared() {
    static const NoDestructor<std::shared_ptr<VKDClientStoreBasedWebAppProvider>> provider([] {
        const auto& service = VKDClientStoreService::shared();
        return make(service, service->offlineStorage(), VKDClientStoreFileManager::fileSystem());
    }());
    return *provider;
}

std::shared_ptr<VKDClientStoreBasedWebAppProvider> VKDClientStoreBasedWebAppProvider::make(
    std::shared_ptr<VKDOfflineResourcesProvider> resourcesProvider,
    std::shared_ptr<VKDOfflineStorage> storage,
    std::shared_ptr<VKDClientStoreFileSystem> fileSystem) {
    auto provider = std::make_shared<VKDClientStoreBasedWebAppProvider>(
        Token{}, std::move(resourcesProvider), std::move(storage), std::move(fileSystem));
    std::weak_ptr<VKDClientStoreBasedWebAppProvider> weak = provider;
    provider->statusObservation_ = addVKDObserver<VKDClientStoreDidUpdateStatusNotification>(
        [weak](const VKDClientStoreDidUpdateStatusNotification& notification) {
            auto self = weak.lock();
            if (self && notification.status() &&
                notification.status()->event() == VKDClientStoreEvent::succeeded)
                self->loadCache();
        });
    provider->loadCache();
    return provider;
}

VKDClientStoreBasedWebAppProvider::VKDClientStoreBasedWebAppProvider(
    Token, std::shared_ptr<VKDOfflineResourcesProvider> resourcesProvider,
    std::shared_ptr<VKDOfflineStorage> storage,
    std::shared_ptr<VKDClientStoreFileSystem> fileSystem)
    : queue_(DispatchQueue::make(queueLabel)),
      resourcesProvider_(std::move(resourcesProvider)),
      storage_(std::move(storage)),
      fileSystem_(std::move(fileSystem)) {}

VKDClientStoreBasedWebAppProvider::~VKDClientStoreBasedWebAppProvider() {
    VKTLogVerbose(webAppLogTag, "Deinitializing");
}

void VKDClientStoreBasedWebAppProvider::loadCache() {
    std::weak_ptr<VKDClientStoreBasedWebAppProvider> weak = weak_from_this();
    resourcesProvider_->getOfflineResources([weak](Result<std::vector<VKDOfflineResource>> result) {
        auto self = weak.lock();
        if (!self)
            return;
        self->queue_->sync([&] {
            if (!result) {
                VKTLogError(webAppLogTag, [&] {
                    return "Can't load resources. Reason: " +
                           result.error()->localizedDescription();
                });
                return;
            }
            VKTLogDebug(webAppLogTag, [&] {
                return "Loaded " + std::to_string(result.value().size()) + " offline resources";
            });
            self->cache_ = std::move(result.value());
        });
    });
}

std::optional<VKDOfflineResource> VKDClientStoreBasedWebAppProvider::search(
    const std::function<std::optional<VKDOfflineResource>(const std::vector<VKDOfflineResource>&)>&
        search) const {
    return queue_->sync([&] { return search(cache_); });
}

URLRequest VKDClientStoreBasedWebAppProvider::entryPointURL() const {
    auto portal = VKTVeltra::shared()->webURL();
    if (!portal) {
        VKTLogError(webAppLogTag,
                    "Cannot load portal. The URL to Veltra instance is not configured.");
        return URLRequest(URL::make("about:blank"), URLRequest::CachePolicy::useProtocolCachePolicy,
                          60);
    }
    auto url = *portal;
    queue_->sync([&] {
        for (const auto& resource : cache_) {
            if (resource.type == "APP-RESOURCE-ENTRY-POINT") {
                url = url.appendingPathComponent(resource.handle);
                break;
            }
        }
    });
    return URLRequest(url, URLRequest::CachePolicy::useProtocolCachePolicy, 60);
}

std::shared_ptr<VKTWebResourceHandler> VKDClientStoreBasedWebAppProvider::webResourceHandler() {
    if (!webResourceHandler_)
        webResourceHandler_ =
            std::make_shared<WebResourceHandler>(weak_from_this(), fileSystem_, storage_);
    return webResourceHandler_;
}
