/*
 * Builds the default service graph of an application and raises the errors for services that
 * cannot be made. With the default slots, reading the storage makes the case client, which in turn
 * makes the URL resolver and the file manager, all through the Injector's cells, so a replaced
 * slot takes part at its own level. The constructor fills slots and keeps settings without running
 * a factory. The `skyramp` flag picks the storage's fetcher and the resolver's class, and offline
 * support wraps the online case API.
 */
#include "Orvane/Application/Injection/Injector.h"

#include "Orvane/Application/Injection/Context.h"
#include "Orvane/Application/Injection/UseCases.h"
#include "Orvane/Application/UrlResolver.h"
#include "Orvane/CaseClient/OfflineAurivoZTClient.h"
#include "Orvane/CaseClient/OnlineZTClient.h"
#include "Orvane/CaseClient/Repository.h"
#include "Orvane/Engine/ApplicationTasks.h"
#include "Orvane/Host/AuthorizationHelper.h"
#include "Orvane/Http/FileManager.h"
#include "Orvane/Http/HttpClientBuilder.h"
#include "Orvane/OfflineAPI/NZTIO.h"
#include "Orvane/UseCases/EngineUseCases.h"

namespace orvane {

// For "FormService" the message reads "No implementation of FormService is configured for
// Injector".
void failMissingFactory(const char* typeName) {
    throw IllegalStateException(std::string("No implementation of ") + typeName +
                                " is configured for Injector");
}

// Reached when a weak reference to a singleton cell or to the Injector can no longer be locked;
// members bound to a fixed value do not get here.
void failInjectorGone() {
    throw IllegalStateException("The application's Injector is gone");
}

namespace {

std::shared_ptr<ZTClient> defaultZTClient(Injector& injector, bool offlineEnabled) {
    auto online = std::make_shared<OnlineZTClient>(*injector.inject<HttpClientBuilder>(),
                                                   injector.inject<UrlResolver>().get(),
                                                   injector.inject<FileManager>().get());
    // Returning here leaves the client store bridge unasked for, so a null bridge matters only
    // with offline support on, where inject() throws for it.
    if (!offlineEnabled)
        return online;
    // The offline client is given the online client's case API, not the client itself. makeNZTIO
    // steps in when no factory has been set by the time of this first read.
    return std::make_shared<OfflineAurivoZTClient>(
        injector.inject<NZTIOClientStoreBridge>().get(), online->getZTImplementation(),
        injector.nztioFactory ? injector.nztioFactory : NZTIOFactory(makeNZTIO));
}

std::shared_ptr<Storage> defaultStorage(Injector& injector, bool skyramp) {
    std::shared_ptr<ZTClient> client = injector.inject<ZTClient>().get();
    std::shared_ptr<const StorageCaseFetcher> fetcher;
    if (skyramp) {
        fetcher = std::make_shared<StorageCaseSkyrampFetcher>(client);
    } else {
        fetcher = std::make_shared<StorageCaseAurivoFetcher>(client);
    }
    // The fetcher took a copy of `client` above, so storage and fetcher share one client and this
    // move is its last use.
    return std::make_shared<Storage>(std::move(client), std::move(fetcher));
}

// Runs when the resolver is first read, so a missing address surfaces there and not when the
// Injector is built. The cell then stays empty and the next read throws again.
std::shared_ptr<UrlResolver> defaultUrlResolver(Injector& injector, bool skyramp,
                                                std::optional<std::string> serverUrl,
                                                std::optional<std::string> appName,
                                                std::optional<std::string> runtimeUrl,
                                                std::optional<std::string> ztApiUrl) {
    // The Injector owns the resolver's cell and the resolver is given this function; a strong
    // pointer here would close a cycle and keep both alive.
    std::weak_ptr<Injector> weak = injector.weak_from_this();
    // Looks the source up on each call, so routingInfoSource may be set after the resolver was
    // made, as long as it is there before the first call.
    RoutingInfoSource routing = [weak]() -> std::shared_ptr<const RoutingInfo> {
        std::shared_ptr<Injector> held = weak.lock();
        if (!held || !held->routingInfoSource)
            throw IllegalStateException(kRequiredValueWasNull);
        return held->routingInfoSource();
    };
    if (skyramp) {
        // Only presence is checked, so an empty string passes. In this mode serverUrl and appName
        // do not count: with those two alone the read fails here.
        if (!runtimeUrl || !ztApiUrl)
            throw IllegalArgumentException(kRequiredValueWasNull);
        return std::make_shared<UrlResolverSkyramp>(std::move(routing), *runtimeUrl, *ztApiUrl);
    }
    if (!serverUrl || !appName)
        throw IllegalArgumentException(kRequiredValueWasNull);
    return std::make_shared<UrlResolverAurivo>(std::move(routing), *serverUrl, *appName);
}

}  // namespace

// Must not call inject() for a shared service: weak_from_this() is still empty during
// construction, so the member would later report the Injector as gone.
Injector::Injector(std::optional<std::string> serverUrl, std::optional<std::string> appName,
                   std::optional<std::string> channelId, bool offlineEnabled, bool skyramp,
                   std::optional<std::string> portal, std::optional<std::string> runtimeUrl,
                   std::optional<std::string> ztApiUrl, std::shared_ptr<ViewFactory> viewFactory,
                   std::shared_ptr<AuthorizationHelper> authorizationHelper,
                   std::shared_ptr<NZTIOClientStoreBridge> clientStoreBridge,
                   std::shared_ptr<ApplicationTaskSink> applicationTaskSink,
                   std::shared_ptr<Lifecycle2> lifecycle)
    : dispatcherProviderInjector([] { return std::make_shared<DispatcherProvider>(); }),
      useCasesInjector([](Injector& injector) -> std::shared_ptr<UseCases> {
          // The factories are looked up on the first read, so a set assigned after construction
          // still counts.
          return std::make_shared<UseCasesImpl>(
              injector, injector.useCaseFactories
                            ? injector.useCaseFactories
                            : std::make_shared<const UseCaseFactories>(engineUseCaseFactories()));
      }),
      contextInjector([](Injector& injector) -> std::shared_ptr<Context> {
          // The configured set is copied, so the shared one stays whole when ContextImpl moves the
          // slots out of its parameter.
          return std::make_shared<ContextImpl>(injector, injector.contextServiceFactories
                                                             ? *injector.contextServiceFactories
                                                             : ContextServiceFactories::defaults());
      }),
      ztClientInjector(defaultZTClient),
      fileManagerInjector([](Injector&) -> std::shared_ptr<FileManager> {
          return std::make_shared<FileManagerImpl>();
      }),
      httpClientBuilderInjector(
          [](Injector& injector, std::shared_ptr<AuthorizationHelper> helper,
             std::optional<std::string> channelId) -> std::shared_ptr<HttpClientBuilder> {
              // No cell stands behind this slot: it runs at every inject<HttpClientBuilder>()
              // call.
              return std::make_shared<HttpClientBuilderImpl>(
                  std::move(helper), std::move(channelId), injector.skyramp());
          }),
      storageInjector(defaultStorage),
      urlResolverInjector(defaultUrlResolver),
      serverUrl_(std::move(serverUrl)),
      appName_(std::move(appName)),
      channelId_(std::move(channelId)),
      offlineEnabled_(offlineEnabled),
      skyramp_(skyramp),
      portal_(std::move(portal)),
      runtimeUrl_(std::move(runtimeUrl)),
      ztApiUrl_(std::move(ztApiUrl)),
      viewFactory_(std::move(viewFactory)),
      authorizationHelper_(std::move(authorizationHelper)),
      clientStoreBridge_(std::move(clientStoreBridge)),
      applicationTaskSink_(std::move(applicationTaskSink)),
      lifecycle_(std::move(lifecycle)) {}

// Drops the cells, after which singleton members still bound to them throw on their next read,
// while value members keep their objects.
Injector::~Injector() = default;

}  // namespace orvane
