#pragma once
// The use cases as the facade's registry makes them, against the local case API server: a facade
// of either server mode, its bootstrap, the requests the server saw, and tasks started on the
// test thread to be waited for or cancelled.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <source_location>

#include "LoopbackServer/BoundedWait.h"
#include "LoopbackServer/CaseApiServerModule.h"
#include "LoopbackServer/LocalServer.h"
#include "Orvane/Application/Facade/OrvaneApplicationBuilder.h"
#include "Orvane/Application/Facade/OrvaneApplicationImpl.h"
#include "Orvane/Application/Injection/UseCases.h"
#include "Orvane/Host/ViewFactory.h"
#include "Orvane/Runtime/UncaughtErrors.h"
#include "Orvane/Tests/Application/StackBinderDoubles.h"
#include "Orvane/Tests/Host/HostDoubles.h"
#include "Orvane/Tests/Runtime/AwaitTask.h"
#include "Orvane/UseCases/EngineUseCases.h"
#include "TestSupport/TestLabels.h"

namespace orvane::testing {

// A task started on the test thread, to be waited for (bounded) or cancelled later.
template <class T>
class Started {
  public:
    explicit Started(Task<T> task) : state_(std::make_shared<State>()) {
        detail::startDetached(std::move(task), TaskContext{nullptr, stop_.get_token()},
                              [state = state_](detail::Outcome<T> outcome) {
                                  std::lock_guard lock(state->mutex);
                                  state->outcome.emplace(std::move(outcome));
                                  state->ended.notify_all();
                              });
    }
    void cancel() { stop_.request_stop(); }
    T get() {
        std::unique_lock lock(state_->mutex);
        EXPECT_TRUE(state_->ended.wait_for(lock, kTestWaitLimit,
                                           [&] { return state_->outcome.has_value(); }));
        return state_->outcome->take();
    }

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable ended;
        std::optional<detail::Outcome<T>> outcome;
    };
    std::shared_ptr<State> state_;
    std::stop_source stop_;
};

class NoScreens final : public ViewFactory {
  public:
    std::shared_ptr<ApplicationShellView> applicationShellView() override { return nullptr; }
    std::shared_ptr<ComposedView> composedView(const ViewId&) override { return nullptr; }
    std::shared_ptr<FormView> formView() override { return nullptr; }
};

class UseCaseRegistry : public ::testing::Test {
  protected:
    UseCaseRegistry() { server.install(caseApi); }
    ~UseCaseRegistry() override {
        if (facade)
            facade->onDestroy();
        executors.drain();
        setUncaughtErrorHandler(nullptr);
        Logger::init(nullptr);
    }

    // The facade of either server mode over the local server; its registry is the one the
    // screens read.
    std::shared_ptr<UseCases> build(bool skyramp) {
        FacadeOptions options;
        options.executors = executors.controller();
        options.main = executors.main;
        OrvaneApplicationBuilder builder;
        builder.logger(logger)
            .views(std::make_shared<NoScreens>())
            .authorizationHelper(authorization)
            .engineOptions(std::move(options));
        if (skyramp)
            builder.skyramp(true)
                .runtimeUrl(server.url(caseApi->appPath() + "/"))
                .ztApiUrl(server.url(caseApi->appPath() + "/"));
        else
            builder.url(server.url("/kxweb")).appName("OrderApp").channelId("mobile");
        facade = std::static_pointer_cast<OrvaneApplicationImpl>(builder.build());
        return facade->injector()->inject<UseCases>().get();
    }

    void bootstrap(std::source_location where = std::source_location::current()) {
        bool delivered = false;
        facade->bootstrap([&](std::shared_ptr<const BootstrapConfiguration>) { delivered = true; });
        ASSERT_TRUE(executors.runUntil([&] { return delivered; }, where));
    }

    std::vector<RecordedRequest> caseApiRequests() const {
        std::vector<RecordedRequest> requests;
        for (RecordedRequest& request : server.requests())
            if (request.path.starts_with(caseApi->apiPath())) {
                request.path.erase(0, caseApi->apiPath().size());
                requests.push_back(std::move(request));
            }
        return requests;
    }

    // Waits (bounded, in real time: the server answers on its own threads) until the server has
    // `count` requests of `method` for `path` below the case API.
    [[nodiscard]] bool requestsReach(const std::string& method, const std::string& path,
                                     std::size_t count,
                                     std::source_location where = std::source_location::current()) {
        return server.waitForRequests(method, caseApi->apiPath() + path, count, kTestWaitLimit,
                                      where);
    }
    std::size_t requestCount(const std::string& method, const std::string& path) const {
        return server.requests(method, caseApi->apiPath() + path).size();
    }

    LocalServer server;
    std::shared_ptr<CaseApiServerModule> caseApi = std::make_shared<CaseApiServerModule>();
    std::shared_ptr<testing::RecordingLogger> logger = std::make_shared<testing::RecordingLogger>();
    ManualExecutors executors;
    std::shared_ptr<FakeAuthorizationHelper> authorization =
        std::make_shared<FakeAuthorizationHelper>();
    std::shared_ptr<OrvaneApplicationImpl> facade;
};
VELTRA_FIXTURE_STARTS_SERVERS(UseCaseRegistry);

}  // namespace orvane::testing
