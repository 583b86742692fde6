#pragma once
// The service locator of one built application. It keeps the builder's settings, the host's
// objects and the facade's task sink and lifecycle, one replaceable factory slot per service
// type, and one singleton cell per shared service. A component binds a member with inject<T>()
// while it is constructed; the first read of a shared member anywhere in the application creates
// the service through its slot and publishes it in the cell, so the whole application shares it.
// The facade may replace a slot with registerFactory<T>() before any service exists.
//
// Only the default slots (Injector.cpp) name implementations; everything else names interfaces.
// The response parser is a set of stateless functions (Orvane/CaseClient/ResponseParser.h), so
// it has no slot.
// The Injector is always held by a shared_ptr (make()); services hold it weakly or not at all.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "Orvane/Application/Injection/LazyMember.h"
#include "Orvane/Engine/Lifecycle.h"
#include "Orvane/Model/Response/RoutingInfo.h"

namespace orvane {

class ApplicationTaskSink;
class AuthorizationHelper;
class Context;
class FileManager;
class HttpClientBuilder;
class NZTIOClientStoreBridge;
class Storage;
class UrlResolver;
class UseCases;
class StackBinderFactory;
class ViewFactory;
class ZT;
class ZTClient;
class NZTIOLogger;
struct ContextServiceFactories;
struct UseCaseFactories;

namespace view {
class Application;
}

// A member read after its application's Injector was destroyed.
[[noreturn]] void failInjectorGone();

// A member bound to one service type: either a value fixed when it was bound, or a singleton cell
// of the Injector with the factory that fills it on first read.
template <class T>
class Injected {
  public:
    using Init = std::function<std::shared_ptr<T>()>;

    static Injected value(std::shared_ptr<T> value) {
        Injected injected;
        injected.value_ = std::move(value);
        return injected;
    }
    static Injected singleton(std::shared_ptr<SingletonCell<T>> cell, Init init) {
        Injected injected;
        injected.isSingleton_ = true;
        injected.cell_ = std::move(cell);
        injected.init_ = std::move(init);
        return injected;
    }

    std::shared_ptr<T> get() const {
        if (!isSingleton_)
            return value_;
        std::shared_ptr<SingletonCell<T>> cell = cell_.lock();
        if (!cell)
            failInjectorGone();
        return cell->getOrCreate(init_);
    }
    T& operator*() const { return *get(); }
    // The object stays alive through its cell (owned by the Injector) or this member.
    T* operator->() const { return get().get(); }

  private:
    Injected() = default;

    std::shared_ptr<T> value_;
    // Held weakly: a shared service may itself hold members bound to its own cell.
    std::weak_ptr<SingletonCell<T>> cell_;
    bool isSingleton_ = false;
    Init init_;
};

template <class T>
inline constexpr bool kAlwaysFalse = false;

class Injector final : public std::enable_shared_from_this<Injector> {
  public:
    using DispatcherProviderInjector = std::function<std::shared_ptr<DispatcherProvider>()>;
    using UseCasesInjector = std::function<std::shared_ptr<UseCases>(Injector&)>;
    using ContextInjector = std::function<std::shared_ptr<Context>(Injector&)>;
    using ZTClientInjector = std::function<std::shared_ptr<ZTClient>(Injector&, bool offline)>;
    using FileManagerInjector = std::function<std::shared_ptr<FileManager>(Injector&)>;
    using HttpClientBuilderInjector = std::function<std::shared_ptr<HttpClientBuilder>(
        Injector&, std::shared_ptr<AuthorizationHelper>, std::optional<std::string> channelId)>;
    using StorageInjector = std::function<std::shared_ptr<Storage>(Injector&, bool skyramp)>;
    using UrlResolverInjector = std::function<std::shared_ptr<UrlResolver>(
        Injector&, bool skyramp, std::optional<std::string> serverUrl,
        std::optional<std::string> appName, std::optional<std::string> runtimeUrl,
        std::optional<std::string> ztApiUrl)>;
    using ViewBinderFactoryInjector =
        std::function<std::shared_ptr<StackBinderFactory>(Injector&, std::shared_ptr<ViewFactory>)>;
    using ApplicationInjector = std::function<std::shared_ptr<view::Application>()>;
    // The routing table the URL resolvers read: that of the latest bootstrap.
    using RoutingInfoSource = std::function<std::shared_ptr<const RoutingInfo>()>;
    // Builds the offline case API tree over the online one; when empty, makeNZTIO.
    using NZTIOFactory = std::function<std::shared_ptr<ZT>(std::shared_ptr<ZT> online,
                                                           std::shared_ptr<NZTIOClientStoreBridge>,
                                                           std::shared_ptr<NZTIOLogger>)>;

    Injector(std::optional<std::string> serverUrl, std::optional<std::string> appName,
             std::optional<std::string> channelId, bool offlineEnabled, bool skyramp,
             std::optional<std::string> portal, std::optional<std::string> runtimeUrl,
             std::optional<std::string> ztApiUrl, std::shared_ptr<ViewFactory> viewFactory,
             std::shared_ptr<AuthorizationHelper> authorizationHelper,
             std::shared_ptr<NZTIOClientStoreBridge> clientStoreBridge,
             std::shared_ptr<ApplicationTaskSink> applicationTaskSink,
             std::shared_ptr<Lifecycle2> lifecycle);
    ~Injector();
    Injector(const Injector&) = delete;
    Injector& operator=(const Injector&) = delete;

    // Settings of the builder.
    const std::optional<std::string>& serverUrl() const { return serverUrl_; }
    const std::optional<std::string>& appName() const { return appName_; }
    const std::optional<std::string>& channelId() const { return channelId_; }
    bool offlineEnabled() const { return offlineEnabled_; }
    bool skyramp() const { return skyramp_; }
    const std::optional<std::string>& portal() const { return portal_; }
    const std::optional<std::string>& runtimeUrl() const { return runtimeUrl_; }
    const std::optional<std::string>& ztApiUrl() const { return ztApiUrl_; }

    // The host's and the facade's objects.
    const std::shared_ptr<ViewFactory>& viewFactory() const { return viewFactory_; }
    const std::shared_ptr<AuthorizationHelper>& authorizationHelper() const {
        return authorizationHelper_;
    }
    const std::shared_ptr<NZTIOClientStoreBridge>& clientStoreBridge() const {
        return clientStoreBridge_;
    }
    const std::shared_ptr<ApplicationTaskSink>& applicationTaskSink() const {
        return applicationTaskSink_;
    }
    const std::shared_ptr<Lifecycle2>& lifecycle() const { return lifecycle_; }
    const std::shared_ptr<IdValueFactory>& idValueFactory() const { return idValueFactory_; }

    // The replaceable factory slots; viewBinderFactoryInjector makes the controller's binder
    // factory. Written only while the application is put together, before
    // any member bound through inject() is read.
    ApplicationInjector applicationInjector;
    DispatcherProviderInjector dispatcherProviderInjector;
    UseCasesInjector useCasesInjector;
    ContextInjector contextInjector;
    ZTClientInjector ztClientInjector;
    FileManagerInjector fileManagerInjector;
    HttpClientBuilderInjector httpClientBuilderInjector;
    StorageInjector storageInjector;
    UrlResolverInjector urlResolverInjector;
    ViewBinderFactoryInjector viewBinderFactoryInjector;
    RoutingInfoSource routingInfoSource;
    NZTIOFactory nztioFactory;
    // What the default context and registry make their members with. None: the context uses
    // ContextServiceFactories::defaults(), the registry engineUseCaseFactories().
    std::shared_ptr<const ContextServiceFactories> contextServiceFactories;
    std::shared_ptr<const UseCaseFactories> useCaseFactories;

    // A member bound to T. A shared service is made on the member's first read; a value (the
    // host's objects, the lifecycle, the id counter, a new HTTP client builder or view binder
    // factory) is taken now.
    template <class T>
    Injected<T> inject();

    // Replaces what the Injector uses to make T. For the task sink the factory runs at once and
    // its result replaces the sink held. A replaced slot takes effect only for a cell still empty.
    template <class T>
    void registerFactory(std::function<std::shared_ptr<T>()> factory);

  private:
    template <class T>
    Injected<T> singleton(const std::shared_ptr<SingletonCell<T>>& cell,
                          std::function<std::shared_ptr<T>(Injector&)> make);
    template <class T, class Slot>
    static Slot ignoringArguments(std::function<std::shared_ptr<T>()> factory);

    const std::optional<std::string> serverUrl_;
    const std::optional<std::string> appName_;
    const std::optional<std::string> channelId_;
    const bool offlineEnabled_;
    const bool skyramp_;
    const std::optional<std::string> portal_;
    const std::optional<std::string> runtimeUrl_;
    const std::optional<std::string> ztApiUrl_;
    const std::shared_ptr<ViewFactory> viewFactory_;
    const std::shared_ptr<AuthorizationHelper> authorizationHelper_;
    const std::shared_ptr<NZTIOClientStoreBridge> clientStoreBridge_;
    const std::shared_ptr<ApplicationTaskSink> applicationTaskSink_;
    const std::shared_ptr<Lifecycle2> lifecycle_;
    const std::shared_ptr<IdValueFactory> idValueFactory_ = std::make_shared<IdValueFactory>();

    const std::shared_ptr<SingletonCell<view::Application>> application_ =
        std::make_shared<SingletonCell<view::Application>>();
    const std::shared_ptr<SingletonCell<DispatcherProvider>> dispatcherProvider_ =
        std::make_shared<SingletonCell<DispatcherProvider>>();
    const std::shared_ptr<SingletonCell<UseCases>> useCases_ =
        std::make_shared<SingletonCell<UseCases>>();
    const std::shared_ptr<SingletonCell<ApplicationTaskSink>> taskSink_ =
        std::make_shared<SingletonCell<ApplicationTaskSink>>();
    const std::shared_ptr<SingletonCell<Context>> context_ =
        std::make_shared<SingletonCell<Context>>();
    const std::shared_ptr<SingletonCell<ZTClient>> ztClient_ =
        std::make_shared<SingletonCell<ZTClient>>();
    const std::shared_ptr<SingletonCell<FileManager>> fileManager_ =
        std::make_shared<SingletonCell<FileManager>>();
    const std::shared_ptr<SingletonCell<Storage>> storage_ =
        std::make_shared<SingletonCell<Storage>>();
    const std::shared_ptr<SingletonCell<UrlResolver>> urlResolver_ =
        std::make_shared<SingletonCell<UrlResolver>>();
};

// A slot that is empty (a service whose implementation is not part of this build) fails when
// its service is first read.
[[noreturn]] void failMissingFactory(const char* typeName);

template <class T>
Injected<T> Injector::singleton(const std::shared_ptr<SingletonCell<T>>& cell,
                                std::function<std::shared_ptr<T>(Injector&)> make) {
    std::weak_ptr<Injector> weak = weak_from_this();
    return Injected<T>::singleton(cell, [weak, make = std::move(make)]() -> std::shared_ptr<T> {
        std::shared_ptr<Injector> injector = weak.lock();
        if (!injector)
            failInjectorGone();
        return make(*injector);
    });
}

template <class T>
Injected<T> Injector::inject() {
    if constexpr (std::is_same_v<T, view::Application>) {
        return singleton<T>(application_, [](Injector& injector) {
            if (!injector.applicationInjector)
                throw IllegalArgumentException(kRequiredValueWasNull);
            return injector.applicationInjector();
        });
    } else if constexpr (std::is_same_v<T, DispatcherProvider>) {
        return singleton<T>(dispatcherProvider_, [](Injector& injector) {
            return injector.dispatcherProviderInjector();
        });
    } else if constexpr (std::is_same_v<T, IdValueFactory>) {
        return Injected<T>::value(idValueFactory_);
    } else if constexpr (std::is_same_v<T, Lifecycle2>) {
        return Injected<T>::value(lifecycle_);
    } else if constexpr (std::is_same_v<T, UseCases>) {
        return singleton<T>(useCases_,
                            [](Injector& injector) { return injector.useCasesInjector(injector); });
    } else if constexpr (std::is_same_v<T, ApplicationTaskSink>) {
        return singleton<T>(taskSink_,
                            [](Injector& injector) { return injector.applicationTaskSink_; });
    } else if constexpr (std::is_same_v<T, AuthorizationHelper>) {
        return Injected<T>::value(authorizationHelper_);
    } else if constexpr (std::is_same_v<T, NZTIOClientStoreBridge>) {
        return Injected<T>::value(requireNotNull(clientStoreBridge_));
    } else if constexpr (std::is_same_v<T, Context>) {
        return singleton<T>(context_, [](Injector& injector) {
            if (!injector.contextInjector)
                failMissingFactory("Context");
            return injector.contextInjector(injector);
        });
    } else if constexpr (std::is_same_v<T, ZTClient>) {
        return singleton<T>(ztClient_, [](Injector& injector) {
            return injector.ztClientInjector(injector, injector.offlineEnabled_);
        });
    } else if constexpr (std::is_same_v<T, FileManager>) {
        return singleton<T>(fileManager_, [](Injector& injector) {
            return injector.fileManagerInjector(injector);
        });
    } else if constexpr (std::is_same_v<T, HttpClientBuilder>) {
        return Injected<T>::value(
            httpClientBuilderInjector(*this, authorizationHelper_, channelId_));
    } else if constexpr (std::is_same_v<T, Storage>) {
        return singleton<T>(storage_, [](Injector& injector) {
            return injector.storageInjector(injector, injector.skyramp_);
        });
    } else if constexpr (std::is_same_v<T, UrlResolver>) {
        return singleton<T>(urlResolver_, [](Injector& injector) {
            return injector.urlResolverInjector(injector, injector.skyramp_, injector.serverUrl_,
                                                injector.appName_, injector.runtimeUrl_,
                                                injector.ztApiUrl_);
        });
    } else if constexpr (std::is_same_v<T, StackBinderFactory>) {
        if (!viewBinderFactoryInjector)
            failMissingFactory("StackBinderFactory");
        return Injected<T>::value(viewBinderFactoryInjector(*this, viewFactory_));
    } else {
        static_assert(kAlwaysFalse<T>, "Type not configured for Injector");
    }
}

template <class T, class Slot>
Slot Injector::ignoringArguments(std::function<std::shared_ptr<T>()> factory) {
    return [factory = std::move(factory)](auto&&...) { return requireNotNull(factory()); };
}

template <class T>
void Injector::registerFactory(std::function<std::shared_ptr<T>()> factory) {
    if constexpr (std::is_same_v<T, view::Application>) {
        applicationInjector = std::move(factory);
    } else if constexpr (std::is_same_v<T, DispatcherProvider>) {
        dispatcherProviderInjector = std::move(factory);
    } else if constexpr (std::is_same_v<T, UseCases>) {
        useCasesInjector = ignoringArguments<T, UseCasesInjector>(std::move(factory));
    } else if constexpr (std::is_same_v<T, ApplicationTaskSink>) {
        taskSink_->store(requireNotNull(factory()));
    } else if constexpr (std::is_same_v<T, Context>) {
        contextInjector = ignoringArguments<T, ContextInjector>(std::move(factory));
    } else if constexpr (std::is_same_v<T, ZTClient>) {
        ztClientInjector = ignoringArguments<T, ZTClientInjector>(std::move(factory));
    } else if constexpr (std::is_same_v<T, FileManager>) {
        fileManagerInjector = ignoringArguments<T, FileManagerInjector>(std::move(factory));
    } else if constexpr (std::is_same_v<T, HttpClientBuilder>) {
        httpClientBuilderInjector =
            ignoringArguments<T, HttpClientBuilderInjector>(std::move(factory));
    } else if constexpr (std::is_same_v<T, Storage>) {
        storageInjector = ignoringArguments<T, StorageInjector>(std::move(factory));
    } else if constexpr (std::is_same_v<T, UrlResolver>) {
        urlResolverInjector = ignoringArguments<T, UrlResolverInjector>(std::move(factory));
    } else if constexpr (std::is_same_v<T, StackBinderFactory>) {
        viewBinderFactoryInjector =
            ignoringArguments<T, ViewBinderFactoryInjector>(std::move(factory));
    } else {
        static_assert(kAlwaysFalse<T>, "Registering not supported type");
    }
}

}  // namespace orvane
