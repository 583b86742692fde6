// The use cases as the facade's registry makes them, against the local case API server: exact
// requests per server mode, environment properties from the bootstrap, failures as the server
// gave them.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Orvane/Application/Facade/OrvaneApplicationBuilder.h"
#include "Orvane/Application/Facade/OrvaneApplicationImpl.h"
#include "Orvane/Application/Injection/UseCases.h"
#include "Orvane/CaseClient/CaseApiErrors.h"
#include "Orvane/Host/ViewFactory.h"
#include "Orvane/Runtime/UncaughtErrors.h"
#include "Orvane/Tests/Application/StackBinderDoubles.h"
#include "Orvane/Tests/Host/HostDoubles.h"
#include "Orvane/Tests/Runtime/AwaitTask.h"
#include "Orvane/UseCases/EngineUseCases.h"
#include "TestSupport/BoundedWait.h"
#include "TestSupport/CaseApiServerModule.h"
#include "TestSupport/LocalServer.h"

namespace orvane {
namespace {

using testing::ManualExecutors;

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
            .authorizationHelper(std::make_shared<testing::FakeAuthorizationHelper>())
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

    void bootstrap() {
        bool delivered = false;
        facade->bootstrap([&](std::shared_ptr<const BootstrapConfiguration>) { delivered = true; });
        const auto deadline = std::chrono::steady_clock::now() + kTestWaitLimit;
        while (!delivered && std::chrono::steady_clock::now() < deadline) {
            executors.drain();
            std::this_thread::yield();
        }
        ASSERT_TRUE(delivered);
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

    LocalServer server;
    std::shared_ptr<CaseApiServerModule> caseApi = std::make_shared<CaseApiServerModule>();
    std::shared_ptr<testing::RecordingLogger> logger = std::make_shared<testing::RecordingLogger>();
    ManualExecutors executors;
    std::shared_ptr<OrvaneApplicationImpl> facade;
};

TEST_F(UseCaseRegistry, ACaseIsReadTheWayItsServerModeReadsIt) {
    struct Case {
        bool skyramp;
        std::string path;
        std::string query;
    };
    for (const Case& c : {Case{false, "/cases/C-7/views/qyDetails", ""},
                          Case{true, "/cases/C-7", "viewType=page"}}) {
        SCOPED_TRACE(c.path);
        server.clearRequests();
        std::shared_ptr<UseCases> useCases = build(c.skyramp);
        ZTCaseResponse response = test::awaitTask(useCases->common().fetchCase()->invoke("C-7"));
        EXPECT_EQ(response.data.caseInfo.id, "O-1001");
        auto requests = caseApiRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "GET");
        EXPECT_EQ(requests[0].path, c.path);
        EXPECT_EQ(requests[0].query, c.query);
        facade->onDestroy();
        facade.reset();
    }
}

TEST_F(UseCaseRegistry, ACaseViewAndAPageSendTheirArgumentsWhereTheyBelong) {
    std::shared_ptr<UseCases> useCases = build(false);
    test::awaitTask(useCases->widget().fetchCaseView()->invoke("C-7", "qyAudit"));
    test::awaitTask(useCases->common().fetchPage()->invoke("Home", "Data-Portal"));
    auto requests = caseApiRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/cases/C-7/views/qyAudit");
    EXPECT_EQ(requests[0].query, "");
    EXPECT_EQ(requests[1].path, "/pages/Home");
    EXPECT_EQ(requests[1].query, "pageClass=Data-Portal");
}

TEST_F(UseCaseRegistry, AMissingCaseFailsAsTheServersClientError) {
    std::shared_ptr<UseCases> useCases = build(false);
    caseApi->setAnswer("GET", "/cases/C-404/views/qyDetails", {404, "{}", {}});
    try {
        test::awaitTask(useCases->common().fetchCase()->invoke("C-404"));
        FAIL() << "no failure";
    } catch (const ClientErrorException& e) {
        EXPECT_EQ(std::get<HttpFailure>(e.failure()).code, 404);
    }
}

TEST_F(UseCaseRegistry, EnvironmentPropertiesComeFromTheCurrentBootstrap) {
    std::shared_ptr<UseCases> useCases = build(false);
    std::shared_ptr<ResolveEnvProperty> resolve = useCases->common().resolveEnvProperty();
    EXPECT_THROW(resolve->invoke("USER_ID"), IllegalStateException);
    bootstrap();
    struct Case {
        std::string name;
        std::string value;
    };
    for (const Case& c :
         {Case{"USER_NAME", "Operator"}, Case{"@ENV USER_NAME", "Operator"},
          Case{"USER_ID", "operator@example.com"}, Case{"WORK_GROUP", "Sales"},
          Case{"ACCESS_GROUP", "OrderApp:Users"}, Case{"APPLICATION_DESC", "Orders"},
          Case{"APPLICATION_NAME", "OrderApp"}, Case{"LOCALE", "en-GB"},
          Case{"TIMEZONE", "Europe/London"}, Case{"USER_IMAGE", ""}})
        EXPECT_EQ(resolve->invoke(c.name), c.value) << c.name;
    struct Bad {
        std::string name;
        std::string lookedUp;
    };
    for (const Bad& c : {Bad{"user_name", "user_name"}, Bad{"@env USER_NAME", "@env USER_NAME"},
                         Bad{"@ENV  USER_NAME", " USER_NAME"},
                         Bad{"@ENVUSER_NAME", "@ENVUSER_NAME"}, Bad{"", ""}}) {
        try {
            resolve->invoke(c.name);
            ADD_FAILURE() << "no failure for " << c.name;
        } catch (const IllegalArgumentException& e) {
            EXPECT_EQ(std::string(e.what()), "Invalid enum value name: " + c.lookedUp);
        }
    }
}

TEST_F(UseCaseRegistry, EveryMemberBuiltSoFarIsOneInstancePerRegistry) {
    std::shared_ptr<UseCases> useCases = build(false);
    EXPECT_EQ(useCases->common().fetchCase(), useCases->common().fetchCase());
    EXPECT_EQ(useCases->form().refresh(), useCases->form().refresh());
    EXPECT_EQ(useCases->common().validateWidgets(), useCases->common().validateWidgets());
    EXPECT_EQ(useCases->widget().fetchCaseView(), useCases->widget().fetchCaseView());
}

}  // namespace
}  // namespace orvane
