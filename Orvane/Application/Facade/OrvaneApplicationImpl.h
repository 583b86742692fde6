#pragma once
// The built engine: it owns the second-generation lifecycle, the Injector and the application
// controller, forwards the host's lifecycle to both generations, bootstraps through the
// application shell service and routes URLs into the controller's task stream. It takes no state
// of its own and no locks; the host calls it on its main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Orvane/Application/Controller/ApplicationController.h"
#include "Orvane/Application/Facade/OrvaneApplication.h"
#include "Orvane/Application/Injection/Injector.h"

namespace orvane {

// How a facade is put together beyond the host's settings: the engine's own wiring, and tests.
struct FacadeOptions {
    // Runs on the new Injector before anything is made from it.
    std::function<void(Injector&)> configureInjector;
    core::ControllerExecutors executors;
    // Where bootstrap delivers its callback.
    ExecutorPtr main = mainExecutor();
};

class OrvaneApplicationImpl final : public OrvaneApplication,
                                    public std::enable_shared_from_this<OrvaneApplicationImpl> {
  public:
    static constexpr const char* kTag = "OrvaneImpl";

    // Makes no server request and no screen.
    static std::shared_ptr<OrvaneApplicationImpl> make(
        std::optional<std::string> url, std::optional<std::string> appName,
        std::optional<std::string> channelId, std::shared_ptr<ViewFactory> viewFactory,
        std::shared_ptr<AuthorizationHelper> authorizationHelper,
        std::shared_ptr<NZTIOClientStoreBridge> clientStoreBridge, bool offlineEnabled,
        bool skyramp, std::optional<std::string> portal, std::optional<std::string> runtimeUrl,
        std::optional<std::string> ztApiUrl, FacadeOptions options = {});

    const std::shared_ptr<Injector>& injector() const { return injector_; }
    const std::shared_ptr<core::Application>& controller() const { return application_; }
    const std::shared_ptr<LifecycleImpl>& lifecycle() const { return lifecycle_; }

    bool tryOpen(const std::string& url) override;
    void bootstrap(
        std::function<void(std::shared_ptr<const BootstrapConfiguration>)> onComplete) override;

    void onCreate() override;
    void onStart() override;
    void onStop() override;
    void onDestroy() override;

    // Logs an error no stream handled ("Uncaught error", tag "OrvaneImpl") and writes it with its
    // trace to standard error; the process goes on.
    static void handleUncaughtError(std::exception_ptr error);

  private:
    struct Token {};

  public:
    OrvaneApplicationImpl(Token, ExecutorPtr main) : main_(std::move(main)) {}

  private:
    ExecutorPtr main_;
    std::shared_ptr<LifecycleImpl> lifecycle_;
    std::shared_ptr<ApplicationTaskSubject> taskSubject_;
    std::shared_ptr<Injector> injector_;
    std::shared_ptr<core::Application> application_;
};

}  // namespace orvane
