/*
 * Wires one engine together and forwards the host's calls into it. In make() the order matters:
 * the lifecycle and task subject come first because the Injector shares them, and the Injector's
 * hooks are set before the controller is made from its StackBinderFactory. URLs become tasks on
 * that same subject, which is how tryOpen() reaches the controller. bootstrap() runs a coroutine
 * in the controller's scope and reports back on the main executor.
 */
#include "Orvane/Application/Facade/OrvaneApplicationImpl.h"

#include <cstdio>

#include "Orvane/Application/Facade/ApplicationWrapper.h"
#include "Orvane/Application/Injection/ApplicationShellService.h"
#include "Orvane/Application/Injection/Context.h"
#include "Orvane/Application/Wiring/EngineStackBinderFactory.h"
#include "Orvane/Application/Wiring/ScreenContextImpl.h"
#include "Orvane/Host/Logger.h"
#include "Orvane/Runtime/UncaughtErrors.h"

namespace orvane {

namespace {

// The parameters are taken by value so that they live in the coroutine's frame; references could
// dangle once bootstrap() has returned.
Task<void> deliverBootstrap(
    std::shared_ptr<ApplicationShellService> shell, ExecutorPtr main,
    std::function<void(std::shared_ptr<const BootstrapConfiguration>)> onComplete) {
    std::shared_ptr<const BootstrapConfiguration> configuration;
    ErrorPtr failure;
    try {
        configuration = co_await shell->fetchBootstrapConfig();
    } catch (const CancellationException&) {
        // Cancellation is passed on rather than treated as a failed load, so onComplete is not
        // called.
        throw;
    } catch (...) {
        // The error is kept for later because C++ forbids co_await inside a catch handler, and the
        // switch to the main executor must come before the logging and the callback.
        failure = capture(std::current_exception());
    }
    // The fetch may resume on another executor, so this returns to `main` first. After a failure
    // `configuration` is still null, and that null is what the callback receives.
    co_await on(main);
    if (failure) {
        Logger::companion().error(OrvaneApplicationImpl::kTag,
                                  "Failed to fetch bootstrapConfig: " + errorText(failure));
    }
    onComplete(std::move(configuration));
}

}  // namespace

std::shared_ptr<OrvaneApplicationImpl> OrvaneApplicationImpl::make(
    std::optional<std::string> url, std::optional<std::string> appName,
    std::optional<std::string> channelId, std::shared_ptr<ViewFactory> viewFactory,
    std::shared_ptr<AuthorizationHelper> authorizationHelper,
    std::shared_ptr<NZTIOClientStoreBridge> clientStoreBridge, bool offlineEnabled, bool skyramp,
    std::optional<std::string> portal, std::optional<std::string> runtimeUrl,
    std::optional<std::string> ztApiUrl, FacadeOptions options) {
    auto facade = std::make_shared<OrvaneApplicationImpl>(Token{}, options.main);
    facade->lifecycle_ = std::make_shared<LifecycleImpl>();
    // The handler is a static function that holds no facade, so a second facade just installs the
    // same one again.
    setUncaughtErrorHandler(&OrvaneApplicationImpl::handleUncaughtError);
    // One subject is given to both the Injector and the controller, so a task published through
    // either reaches the same stream.
    facade->taskSubject_ = std::make_shared<ApplicationTaskSubject>();
    facade->injector_ = std::make_shared<Injector>(
        std::move(url), std::move(appName), std::move(channelId), offlineEnabled, skyramp,
        std::move(portal), std::move(runtimeUrl), std::move(ztApiUrl), std::move(viewFactory),
        std::move(authorizationHelper), std::move(clientStoreBridge), facade->taskSubject_,
        facade->lifecycle_);
    Injector& injector = *facade->injector_;
    // The URL resolvers read the routing table of the latest bootstrap.
    std::weak_ptr<Injector> weakInjector = facade->injector_;
    // The capture is weak because the Injector stores this function: a strong pointer would make
    // it own itself and never be freed.
    injector.routingInfoSource = [weakInjector]() -> std::shared_ptr<const RoutingInfo> {
        auto held = weakInjector.lock();
        if (!held)
            throw IllegalStateException(kRequiredValueWasNull);
        return held->inject<Context>()->applicationShell()->routingInfo();
    };
    // The controller's screens run on the screen engine, their views made by the host.
    injector.viewBinderFactoryInjector =
        [](Injector& injector,
           std::shared_ptr<ViewFactory> viewFactory) -> std::shared_ptr<StackBinderFactory> {
        // `screens` is copied into the first factory and moved into the second, so both work on
        // one context. Moving it at the first use would leave the second with null.
        auto screens = std::make_shared<ScreenContextImpl>(injector.inject<Context>().get());
        auto binders = std::make_shared<ViewBinderFactoryImpl>(std::move(viewFactory), screens,
                                                               injector.applicationTaskSink());
        return std::make_shared<EngineStackBinderFactory>(std::move(binders), std::move(screens),
                                                          injector.weak_from_this());
    };
    // Runs after the default hooks, so it can replace them, and before the controller is made
    // below, which already asks for the StackBinderFactory.
    if (options.configureInjector)
        options.configureInjector(injector);

    facade->application_ = core::Application::make(
        facade->taskSubject_, injector.inject<StackBinderFactory>().get(), options.executors);
    // Registered once the controller exists. Both captures are weak so that the stored factory
    // keeps neither object alive; a call after either is gone throws instead.
    std::weak_ptr<core::Application> weakController = facade->application_;
    injector.registerFactory<view::Application>(
        [weakInjector, weakController]() -> std::shared_ptr<view::Application> {
            auto held = weakInjector.lock();
            auto controller = weakController.lock();
            if (!held || !controller)
                throw IllegalStateException("The application is gone");
            return std::make_shared<view::Application>(
                std::make_shared<ApplicationWrapper>(*held, controller));
        });
    return facade;
}

// True means that the task was published, not that its screen has opened. Publishing is inside the
// try too, so an error thrown by onNext also gives false.
bool OrvaneApplicationImpl::tryOpen(const std::string& url) {
    try {
        std::shared_ptr<Context> context = injector_->inject<Context>().get();
        std::optional<ApplicationTask> task = context->applicationShell()->openTask(url);
        if (!task)
            return false;
        taskSubject_->onNext(toRequest(std::move(*task)));
        return true;
    } catch (...) {
        return false;
    }
}

void OrvaneApplicationImpl::bootstrap(
    std::function<void(std::shared_ptr<const BootstrapConfiguration>)> onComplete) {
    std::shared_ptr<Context> context = injector_->inject<Context>().get();
    std::shared_ptr<ApplicationShellService> shell = context->applicationShell();
    // Each call loads anew; a disposed controller scope drops the call, callback included.
    application_->scope().launch(main_,
                                 deliverBootstrap(std::move(shell), main_, std::move(onComplete)));
}

// The lifecycle goes first in all four calls. It is the object handed to the Injector in make(),
// so its observers hear of a change before the controller does.
void OrvaneApplicationImpl::onCreate() {
    lifecycle_->create();
    application_->onCreate();
}

void OrvaneApplicationImpl::onStart() {
    lifecycle_->start();
    application_->onStart();
}

void OrvaneApplicationImpl::onStop() {
    lifecycle_->stop();
    application_->onStop();
}

// Teardown keeps the start-up order, lifecycle before controller, and does not reverse it.
void OrvaneApplicationImpl::onDestroy() {
    lifecycle_->destroy();
    application_->onDestroy();
}

// Uses no facade state, so it can run while no facade exists. It relies on the process-wide
// logger, which the builder installs before calling make().
void OrvaneApplicationImpl::handleUncaughtError(std::exception_ptr error) {
    const ErrorPtr captured = capture(error);
    Logger::companion().error(kTag, "Uncaught error", captured);
    std::fprintf(stderr, "Uncaught error: %s\n", errorText(captured).c_str());
}

}  // namespace orvane
