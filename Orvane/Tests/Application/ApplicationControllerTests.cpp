// The application controller: requests handled one at a time, screens sown and harvested on the
// stacks, tasks held back behind an open form, "back", reloads, and failed requests reported to
// the shell with a retry while the pipeline goes on.

#include <gtest/gtest.h>

#include <thread>

#include "Orvane/Application/Controller/ApplicationController.h"
#include "Orvane/Application/UrlResolver.h"
#include "Orvane/Tests/Application/StackBinderDoubles.h"
#include "Orvane/Tests/Host/HostDoubles.h"
#include "TestSupport/TestSupport.h"

namespace orvane {
namespace {

using testing::BinderFactoryDouble;
using testing::EventLog;
using testing::seed;
using testing::shortName;

// Drives a real core::Application step by step: requests go in through taskSubject, the manual
// executors are drained until the work is done, and the doubles made by the factory write what
// reached them to one shared log, which the tests compare line by line.
class ApplicationControllerTest : public VeltraTest {
  protected:
    // Brings the application to the started state and discards the lines this logs, so each test's
    // first send() returns only what its own request caused.
    ApplicationControllerTest() {
        application->onCreate();
        application->onStart();
        executors.drain();
        takeLog();
    }

    // Publishes `task` and runs everything it leads to; returns the log lines it wrote.
    std::vector<std::string> send(ApplicationTask task) {
        // The completion counter lets a test tell requests that were finished from those that were
        // ignored; it counts failed requests too.
        taskSubject->onNext(ApplicationRequest{std::move(task), [this] { ++completed; }});
        executors.drain();
        return takeLog();
    }
    // Wraps a concrete task kind. For an argument that is already an ApplicationTask the
    // non-template overload wins, so the call inside does not recurse.
    template <class Kind>
    std::vector<std::string> send(Kind kind) {
        return send(ApplicationTask{std::move(kind)});
    }
    // Returns the lines written since the last call. `consumed` is the number of entries already
    // handed out: with 5 entries and consumed at 3, the last two are returned and consumed becomes
    // 5.
    std::vector<std::string> takeLog() {
        auto entries = log->entries();
        entries.erase(entries.begin(), entries.begin() + static_cast<long>(consumed));
        consumed = log->size();
        return entries;
    }
    // Names of the screens on the stack with this navigation id, root first and top last; empty
    // when there is no such stack.
    std::vector<std::string> stack(std::int32_t nav) const {
        std::vector<std::string> names;
        for (const auto& [id, binders] : application->binderManager().state()->stacks())
            if (id.id == nav)
                for (const auto& binder : binders)
                    names.push_back(shortName(binder->viewId()));
        return names;
    }

    // Members are initialized in declaration order: the factory needs the log, and the application
    // needs the subject, the factory and the executors, so it has to stay below them.
    testing::InstalledLogger logger;
    std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
    std::shared_ptr<BinderFactoryDouble> factory = std::make_shared<BinderFactoryDouble>(log);
    testing::ManualExecutors executors;
    std::shared_ptr<ApplicationTaskSubject> taskSubject =
        std::make_shared<ApplicationTaskSubject>();
    std::shared_ptr<core::Application> application =
        core::Application::make(taskSubject, factory, executors.controller());
    std::size_t consumed = 0;
    int completed = 0;
};

// The reload names no view, so it lands on whichever screen is on top when it runs. Seeing it on
// the third screen shows that it waited for the whole sowing.
TEST_F(ApplicationControllerTest, ASowTaskBuildsOneStackAndHandlesItsFollowUpAfterTheLastSeed) {
    const auto root = seed(true, 1), second = seed(false, 1), third = seed(false, 1);
    const auto lines =
        send(SowTask{{root, second, third}, ApplicationTask{ReloadViewTask{std::nullopt}}});

    EXPECT_EQ(stack(1), (std::vector<std::string>{shortName(root.viewId), shortName(second.viewId),
                                                  shortName(third.viewId)}));
    const auto made = std::find(lines.begin(), lines.end(), shortName(third.viewId) + " made");
    const auto reloaded =
        std::find(lines.begin(), lines.end(), shortName(third.viewId) + " reload");
    // Only `reloaded` needs the check: if the "made" line were missing, `made` would be the end
    // iterator, which is not less than `reloaded`, and the comparison below would fail as well.
    ASSERT_NE(reloaded, lines.end());
    EXPECT_LT(made, reloaded);
    // The follow-up belongs to the request that carried it, so two handled tasks still give one
    // completion.
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(logger->count("DEBUG Application: Handling task " +
                            toString(ApplicationTask{ReloadViewTask{std::nullopt}})),
              1u);
}

// The seed `again` has the same case id, C-1, as the screen on top. The stack therefore ends with
// two screens, the first one and C-2, not three.
TEST_F(ApplicationControllerTest, OpeningTheVisibleCaseAgainIsSkippedAndOtherSeedsStillLand) {
    send(SeedTaskComposed{seed(true, 1, true, "C-1")});
    const auto again = seed(false, 1, true, "C-1");
    const auto other = seed(false, 1, true, "C-2");
    send(SowTask{{again, other}, nullptr});
    ASSERT_EQ(stack(1).size(), 2u);
    EXPECT_EQ(stack(1)[1], shortName(other.viewId));
}

TEST_F(ApplicationControllerTest, ACaseUrlPushesTheCaseOnTheVisibleStackOnce) {
    auto table = std::make_shared<RoutingInfo>();
    table->routes.insertOrAssign(
        "case/{id}",
        RoutingInfo::Route{"openWorkByHandle",
                           SerializablePage::make({{"caseID", StringPrimitive("ORG-W {id}")}})});
    const UrlResolverAurivo resolver([table] { return std::shared_ptr<const RoutingInfo>(table); },
                                     "https://srv.example/kxweb", "Sales");
    const std::string url = resolver.appUrl().absoluteString() + "/case/C-12";
    send(seed(true, 3));

    send(*resolver.applicationTask(url));
    ASSERT_EQ(stack(3).size(), 2u);
    // The visible screen shows that case now: opening it again adds nothing.
    send(*resolver.applicationTask(url));
    EXPECT_EQ(stack(3).size(), 2u);
}

// The same seed is sent twice. With no stack yet it is reported with itself as the retry; once
// stack 4 exists it is pushed there.
TEST_F(ApplicationControllerTest, AStacklessSeedGoesOnTheVisibleStackAndFailsWithoutOne) {
    const auto stackless = SeedTaskComposed::buildCase({false, STACKLESS_NAV_ID}, "", "", "C-9");
    EXPECT_EQ(send(stackless),
              (std::vector<std::string>{"shell reportError Missing visible view retry " +
                                        toString(ApplicationTask{stackless})}));

    send(seed(true, 4));
    send(stackless);
    ASSERT_EQ(stack(4).size(), 2u);
    // The screen's view id is rewritten to the stack it landed on, so the expected name is built
    // with navigation id 4 and not with the stackless one.
    EXPECT_EQ(stack(4)[1], shortName(stackless.viewId.withNavigationId(NavigationItemId{4})));
}

TEST_F(ApplicationControllerTest, AnOpenFormIsClosedFirstUnlessTheTaskSaysOtherwise) {
    send(seed(true, 1));
    send(seed(true, 2));
    // The test switches the form double's state by hand, here and below, to play the form's side
    // of the exchange.
    factory->formBinder->isActive = true;

    const ApplicationTask change{
        StackVisibilityChangeTask{NavigationItemId{1}, NavigationItemId{2}}};
    // The change is not carried out yet: it is handed to the form as what to do after closing, and
    // the log holds that single line.
    EXPECT_EQ(send(change), (std::vector<std::string>{"form close then " + toString(change)}));
    // The form closed and sent the task back.
    factory->formBinder->isActive = false;
    send(change);
    EXPECT_EQ(application->binderManager().state()->navigationId(), NavigationItemId{2});

    // With the form active, opening a form or a case goes straight to it without a close first,
    // while back closes it and leaves nothing to run afterwards.
    factory->formBinder->isActive = true;
    EXPECT_EQ(send(OpenFormTask{FormOpenCreateCase{"Org-Order", "", nullptr}, false}),
              (std::vector<std::string>{"form open Org-Order"}));
    EXPECT_EQ(send(ApplicationBackTask{}), (std::vector<std::string>{"form close then nothing"}));
    EXPECT_EQ(send(OpenCaseTask{CommonTaskOpenCase{"C-3", std::nullopt, true}}),
              (std::vector<std::string>{"form openCase C-3"}));
}

TEST_F(ApplicationControllerTest, BackAtARootAsksTheShellAndOnAPushedScreenGoesToTheScreen) {
    send(seed(true, 1));
    EXPECT_EQ(send(ApplicationBackTask{}), (std::vector<std::string>{"shell back"}));
    const auto pushed = seed(false, 1);
    send(pushed);
    EXPECT_EQ(send(ApplicationBackTask{}),
              (std::vector<std::string>{shortName(pushed.viewId) + " back"}));
}

// The form and the shell have view ids of their own and lie on no stack. The form answers a reload
// with a refresh; for the shell the request fails as a missing view.
TEST_F(ApplicationControllerTest, ReloadReachesTheFormAndRefusesTheShell) {
    send(seed(true, 1));
    EXPECT_EQ(send(ReloadViewTask{FORM_VIEW_ID}), (std::vector<std::string>{"form refresh"}));
    const ApplicationTask reloadShell{ReloadViewTask{APPLICATION_SHELL_VIEW_ID}};
    EXPECT_EQ(send(reloadShell), (std::vector<std::string>{"shell reportError Missing view retry " +
                                                           toString(reloadShell)}));
}

// Only the top of a stack can be harvested, and `below` has `top` above it, so the request fails
// and the stack keeps its three screens.
TEST_F(ApplicationControllerTest, AFailedRequestIsReportedWithARetryAndThePipelineGoesOn) {
    const auto root = seed(true, 1), below = seed(false, 1), top = seed(false, 1);
    send(SowTask{{root, below, top}, nullptr});
    const ApplicationTask harvest{HarvestTask{below.viewId, nullptr}};

    EXPECT_EQ(send(harvest),
              (std::vector<std::string>{"shell reportError Unable to harvest view not from stack "
                                        "top retry " +
                                        toString(harvest)}));
    // One completion for the sowing and one for the failed harvest: a failure completes its
    // request too.
    EXPECT_EQ(completed, 2);
    EXPECT_EQ(stack(1).size(), 3u);
    EXPECT_EQ(logger->count("ERROR Application: Error during ApplicationRequest handling (" +
                            toString(harvest) + ")"),
              1u);

    // A harvest of a screen already gone still runs its follow-up.
    const ApplicationTask gone{HarvestTask{ViewId::simple(999, NavigationItemId{1}),
                                           ApplicationTask{HarvestTask{top.viewId, nullptr}}}};
    // View 999 was never sown, so the outer harvest removes nothing; its follow-up then removes
    // `top`, taking the stack from 3 screens to 2.
    send(gone);
    EXPECT_EQ(stack(1).size(), 2u);
}

TEST_F(ApplicationControllerTest, ReplaceChildrenAddsFirstThenRemoves) {
    const auto root = seed(true, 1), child = seed(false, 1);
    send(SowTask{{root, child}, nullptr});
    const auto replacement = seed(false, 2);
    send(seed(true, 2));
    // The replacement goes to stack 2, so `child` is still the top of stack 1 when its removal
    // comes. Stack 1 shrinks from 2 to 1 and stack 2 grows from 1 to 2.
    send(ReplaceChildren{{child.viewId}, {replacement}, nullptr});
    EXPECT_EQ(stack(1).size(), 1u);
    EXPECT_EQ(stack(2).size(), 2u);

    // Pushed onto the same stack, the new seed leaves the child below the top: the request fails.
    const auto child2 = seed(false, 1);
    send(child2);
    const ApplicationTask blocked{ReplaceChildren{{child2.viewId}, {seed(false, 1)}, nullptr}};
    // Only the last line is compared, because the new seed is added before the removal fails and
    // may log lines of its own.
    EXPECT_EQ(
        send(blocked).back(),
        "shell reportError Unable to harvest view not from stack top retry " + toString(blocked));
}

// The exception from the completion callback has to reach the uncaught-error handler once, and the
// request after it must still build stack 2.
TEST_F(ApplicationControllerTest, AThrowingCompletionDoesNotStopLaterRequests) {
    std::vector<std::exception_ptr> uncaught;
    setUncaughtErrorHandler([&](std::exception_ptr error) { uncaught.push_back(error); });
    taskSubject->onNext(ApplicationRequest{
        ApplicationTask{seed(true, 1)}, [] { throw IllegalStateException("completion broke"); }});
    executors.drain();
    send(seed(true, 2));
    // The handler is process-wide and refers to the local vector, so it is removed before the
    // vector goes out of scope.
    setUncaughtErrorHandler(nullptr);
    EXPECT_EQ(uncaught.size(), 1u);
    EXPECT_EQ(stack(2).size(), 1u);
}

// The subject outlives the destroyed application and still accepts the request, but no stack
// appears and its completion is not called.
TEST_F(ApplicationControllerTest, RequestsAfterDestroyAreIgnored) {
    application->onDestroy();
    executors.drain();
    takeLog();
    send(seed(true, 1));
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(application->binderManager().state()->empty());
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// Uses the default executors instead of the manual ones, so the test waits by pumping the main
// queue rather than draining by hand.
TEST(ApplicationControllerConcurrency, RequestsFromManyThreadsAreHandledOneAtATimeOnThePool) {
    testing::InstalledLogger logger;
    auto log = std::make_shared<testing::EventLog>();
    auto factory = std::make_shared<testing::BinderFactoryDouble>(log);
    auto subject = std::make_shared<ApplicationTaskSubject>();
    auto application = core::Application::make(subject, factory);
    application->onCreate();
    application->onStart();

    constexpr int kThreads = 4, kStacksEach = 10;
    std::atomic<int> completed{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([&, t] {
            for (int i = 0; i < kStacksEach; ++i) {
                // Gives each request a stack of its own: thread 0 uses ids 1 to 10 and thread 3
                // uses 31 to 40, so the 40 requests must leave exactly 40 stacks.
                const std::int32_t nav = 1 + t * kStacksEach + i;
                subject->onNext(ApplicationRequest{
                    ApplicationTask{
                        SowTask{{testing::seed(true, nav), testing::seed(false, nav)}, nullptr}},
                    [&completed] { ++completed; }});
            }
        });
    }
    // The senders use the locals by reference and must end before those do. Joining only means
    // everything was published; the handling is awaited below through the completions.
    for (auto& sender : senders)
        sender.join();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return completed == kThreads * kStacksEach; }));
    drainMainQueue();

    const auto state = application->binderManager().state();
    EXPECT_EQ(state->stacks().size(), static_cast<std::size_t>(kThreads * kStacksEach));
    std::size_t started = 0;
    for (const auto& entry : log->entries())
        started += entry.ends_with(" onStart");
    // Each of the 40 stacks has a root and one pushed screen, which makes 80 starts, plus the
    // shell and the form: 82. A lost or doubly handled request would change the sum.
    EXPECT_EQ(started, 2u + 2u * kThreads * kStacksEach) << "shell, form and every screen";
    application->onDestroy();
    // Runs what the teardown may have queued on the main queue while the log and the factory still
    // exist.
    drainMainQueue();
}

}  // namespace
}  // namespace orvane
