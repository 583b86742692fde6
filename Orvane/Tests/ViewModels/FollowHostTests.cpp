// The follow button of a case header against the local case API: shown toggled at once, kept
// when the server already holds the new state, turned back when it fails, and two quick taps
// reach the server in tap order.

#include <gtest/gtest.h>

#include "LoopbackServer/CaseApiServerModule.h"
#include "LoopbackServer/LocalServer.h"
#include "Orvane/Application/Injection/UseCases.h"
#include "Orvane/Tests/UseCases/TreeHarness.h"
#include "Orvane/Tests/ViewModels/HostHarness.h"
#include "Orvane/UseCases/EngineUseCases.h"
#include "Orvane/ViewModels/WidgetViewModelImpl.h"
#include "TestSupport/TestLabels.h"

namespace orvane::host_tests {
namespace {

class FollowHostTest : public ::testing::Test {
  protected:
    FollowHostTest() { server.install(caseApi); }

    // The header of case Q-1, which nobody follows yet.
    HeaderWidgetPtr header() {
        return harness.useCases()->widgetHost().buildCaseHeader()->invoke(
            harness.screen, "Order", testing::formResponse("[]"));
    }
    static const view::ActionFollow* button(const HeaderWidgetPtr& header) {
        for (const view::Action& action : header->state()->actions)
            if (const auto* follow = std::get_if<view::ActionFollow>(&action))
                return follow;
        return nullptr;
    }
    std::vector<std::string> followRequests() const {
        std::vector<std::string> methods;
        for (const RecordedRequest& request : server.requests()) {
            if (request.path.find("/cases/Q-1/followers") != std::string::npos)
                methods.push_back(request.method);
        }
        return methods;
    }

    LocalServer server;
    std::shared_ptr<CaseApiServerModule> caseApi = std::make_shared<CaseApiServerModule>();
    testing::HostHarness harness{server.url("/kxweb"), "OrderApp"};
};
VELTRA_FIXTURE_STARTS_SERVERS(FollowHostTest);

TEST_F(FollowHostTest, AConflictKeepsTheToggleAndAFailureTurnsItBack) {
    struct Case {
        int status;
        bool followedAfter;
    };
    for (const Case& c : {Case{200, true}, Case{409, true}, Case{404, true}, Case{500, false}}) {
        SCOPED_TRACE(c.status);
        harness.engine->calls.clear();
        if (c.status != 200)
            caseApi->enqueueAnswer("POST", "/cases/Q-1/followers", {c.status, "{}", {}});
        HeaderWidgetPtr made = header();
        const view::ActionFollow* follow = button(made);
        ASSERT_TRUE(follow);
        ASSERT_FALSE(follow->followed);
        std::vector<bool> shown;
        auto model = std::dynamic_pointer_cast<view::WidgetViewModelImpl>(made->viewModel());
        Subscription subscription =
            model->states().subscribe([&](const view::HeldState<view::WidgetState>& held) {
                for (const view::Action& action :
                     static_cast<const view::HeaderState&>(*held.state).actions)
                    if (const auto* found = std::get_if<view::ActionFollow>(&action))
                        shown.push_back(found->followed);
            });
        const std::size_t before = followRequests().size();
        made->runAction(follow->id);
        ASSERT_TRUE(harness.drainUntil([&] { return followRequests().size() == before + 1; }));
        // The answer has come back once a failure is reported or the button turned back.
        if (c.status != 200) {
            ASSERT_TRUE(harness.drainUntil([&] {
                return (!shown.empty() && !shown.back()) ||
                       std::any_of(harness.engine->calls.begin(), harness.engine->calls.end(),
                                   [](const std::string& call) {
                                       return call.find("Follow") != std::string::npos;
                                   });
            })) << harness.engine->calls.size();
        }
        harness.dispatchers->drain();
        // Shown toggled at once, before the server answered.
        ASSERT_GE(shown.size(), 2u);
        EXPECT_FALSE(shown[0]);
        EXPECT_TRUE(shown[1]);
        EXPECT_EQ(button(made)->followed, c.followedAfter);
    }
}

TEST_F(FollowHostTest, TwoQuickTapsReachTheServerInTapOrder) {
    HeaderWidgetPtr made = header();
    const std::int32_t id = button(made)->id;
    made->runAction(id);
    made->runAction(id);
    ASSERT_TRUE(harness.drainUntil([&] { return followRequests().size() == 2; }));
    EXPECT_EQ(followRequests(), (std::vector<std::string>{"POST", "DELETE"}));
    // Both follows end with the server's answers.
    ASSERT_TRUE(
        harness.drainUntil([&] { return made->viewModel()->scope().activeTaskCount() == 0; }));
    EXPECT_FALSE(button(made)->followed);
}

}  // namespace
}  // namespace orvane::host_tests
