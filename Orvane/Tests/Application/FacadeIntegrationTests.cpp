// The facade built in platform mode against the local case API server: bootstrap reads the
// bootstrap data page and delivers its configuration on the main queue, and a case URL of the
// application pushes the case on the visible stack once. The screens are binder doubles.

#include <gtest/gtest.h>

#include <chrono>

#include "LoopbackServer/BoundedWait.h"
#include "LoopbackServer/CaseApiServerModule.h"
#include "LoopbackServer/LocalServer.h"
#include "Orvane/Application/Facade/OrvaneApplicationBuilder.h"
#include "Orvane/Application/Facade/OrvaneApplicationImpl.h"
#include "Orvane/Engine/Contract/ShellConfiguration.h"
#include "Orvane/Host/ViewFactory.h"
#include "Orvane/Runtime/UncaughtErrors.h"
#include "Orvane/Tests/Application/StackBinderDoubles.h"
#include "Orvane/Tests/Host/HostDoubles.h"

namespace orvane {
namespace {

using testing::BinderFactoryDouble;
using testing::EventLog;
using testing::ManualExecutors;
using testing::shortName;

// The fixture joins a local HTTP server, hand-drained executors, a recording logger and a binder
// factory double into one platform-mode facade. The test then plays the host: it moves the
// lifecycle to started, waits for bootstrap and hands over URLs. Results are read back from the
// controller's binder stacks, after a drain has run the work that the calls queued.
class NoViews final : public ViewFactory {
  public:
    std::shared_ptr<ApplicationShellView> applicationShellView() override { return nullptr; }
    std::shared_ptr<ComposedView> composedView(const ViewId&) override { return nullptr; }
    std::shared_ptr<FormView> formView() override { return nullptr; }
};

class FacadeIntegration : public ::testing::Test {
  protected:
    FacadeIntegration() {
        server.install(caseApi);
        FacadeOptions options;
        options.executors = executors.controller();
        options.main = executors.main;
        // Runs during the build, when the default member initialisers have already filled binders,
        // although that member is declared further down.
        options.configureInjector = [this](Injector& injector) {
            injector.registerFactory<StackBinderFactory>([this] { return binders; });
        };
        OrvaneApplicationBuilder builder;
        builder.url(server.url("/kxweb"))
            .appName("OrderApp")
            .channelId("mobile")
            .logger(logger)
            .views(std::make_shared<NoViews>())
            .authorizationHelper(std::make_shared<testing::FakeAuthorizationHelper>())
            .engineOptions(std::move(options));
        facade = std::static_pointer_cast<OrvaneApplicationImpl>(builder.build());
    }
    // Destroying the facade can queue work, so the drain runs it while the fixture's members still
    // exist. The error handler and the logger are process-wide and are cleared for the next test.
    ~FacadeIntegration() override {
        facade->onDestroy();
        executors.drain();
        setUncaughtErrorHandler(nullptr);
        Logger::init(nullptr);
    }

    // Gives the short view names on the stack numbered nav. An unknown number yields an empty
    // list, so a missing stack shows up as size 0.
    std::vector<std::string> stack(std::int32_t nav) const {
        std::vector<std::string> names;
        for (const auto& [id, binders] : facade->controller()->binderManager().state()->stacks())
            if (id.id == nav)
                for (const auto& binder : binders)
                    names.push_back(shortName(binder->viewId()));
        return names;
    }

    LocalServer server;
    std::shared_ptr<CaseApiServerModule> caseApi = std::make_shared<CaseApiServerModule>();
    std::shared_ptr<testing::RecordingLogger> logger = std::make_shared<testing::RecordingLogger>();
    ManualExecutors executors;
    std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
    std::shared_ptr<BinderFactoryDouble> binders = std::make_shared<BinderFactoryDouble>(log);
    std::shared_ptr<OrvaneApplicationImpl> facade;
};

TEST_F(FacadeIntegration, BootstrapsAndOpensACaseUrlOnTheVisibleStackOnce) {
    facade->onCreate();
    facade->onStart();
    executors.drain();

    std::shared_ptr<const BootstrapConfiguration> configuration;
    // Kept apart from the pointer so that a callback carrying null ends the wait and fails on the
    // null check, instead of looking like no callback at all.
    bool delivered = false;
    facade->bootstrap([&](std::shared_ptr<const BootstrapConfiguration> answer) {
        EXPECT_TRUE(executors.main->isCurrent());
        configuration = std::move(answer);
        delivered = true;
    });
    // The answer depends on a server reply, so the queues are run until the callback has fired
    // rather than drained once.
    ASSERT_TRUE(executors.runUntil([&] { return delivered; }));
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(configuration->application.name, "OrderApp");
    EXPECT_EQ(configuration->user.identifier, "operator@example.com");

    // A root screen on stack 1 makes it the visible stack.
    facade->controller()->taskSubject()->onNext(toRequest(ApplicationTask{testing::seed(true, 1)}));
    executors.drain();
    ASSERT_EQ(stack(1).size(), 1u);

    const std::string caseUrl = server.url(caseApi->appPath() + "/case/W-12");
    EXPECT_TRUE(facade->tryOpen(caseUrl));
    executors.drain();
    ASSERT_EQ(stack(1).size(), 2u);
    // The second call still returns true because the URL is recognised; the stack stays at two
    // entries, the root and W-12.
    EXPECT_TRUE(facade->tryOpen(caseUrl));
    executors.drain();
    EXPECT_EQ(stack(1).size(), 2u);

    // Same host and same case suffix, but outside the application's path, so the URL is refused.
    EXPECT_FALSE(facade->tryOpen(server.url("/elsewhere/case/W-12")));
}

}  // namespace
}  // namespace orvane
