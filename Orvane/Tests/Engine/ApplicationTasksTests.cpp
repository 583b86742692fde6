// Application tasks and requests: value equality through nested tasks, the request's completion,
// and the subject that carries requests to the controller.

#include <gtest/gtest.h>

#include "Orvane/Engine/ApplicationTasks.h"

namespace orvane {
namespace {

// Application tasks are plain values that may carry a follow-up task, and a request pairs a task
// with a completion. The tests build the same open-case task from its id again and again, so any
// equality found comes from content and not from a shared object. They then follow the request:
// its completion clears the state it was made for, and the subject passes it on to those
// subscribed at that moment.
ApplicationTask openCase(const std::string& caseId) {
    return ApplicationTask{OpenCaseTask{CommonTaskOpenCase{caseId, std::nullopt, true}}};
}

// Tasks a and b wrap separately built follow-ups for C-1 and are equal; c differs only in the id
// inside its follow-up, so the comparison has to look through the reference.
TEST(ApplicationTasks, CompareByValueThroughTheirFollowUpTasks) {
    const ViewId id = ViewId::simple(4, NavigationItemId{2});
    const ApplicationTask a{HarvestTask{id, ApplicationTaskRef(openCase("C-1"))}};
    const ApplicationTask b{HarvestTask{id, ApplicationTaskRef(openCase("C-1"))}};
    const ApplicationTask c{HarvestTask{id, ApplicationTaskRef(openCase("C-2"))}};
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(toString(a),
              "HarvestTask(viewId=Simple(id=4, navigationId=Id(id=2)), "
              "postHarvestTask=OpenCaseTask(openTask=OpenCase(caseId=C-1, postOpenAction=null, "
              "ensureFormIsClosed=true)))");
}

// The second id must be greater than the first, which rules out reuse across kinds of seed and
// across root and pushed screens.
TEST(ApplicationTasks, SeedsGetUniquePositiveViewIds) {
    const SeedTaskComposed::Mode root{true, NavigationItemId{1}};
    const auto first = SeedTaskComposed::buildCase(root, "https://app/case/1", "Case", "C-1");
    const auto second =
        SeedTaskComposed::buildLandingPage(SeedTaskComposed::Mode{false, NavigationItemId{1}},
                                           std::nullopt, "Home", "Home", std::nullopt);
    EXPECT_TRUE(first.viewId.isRoot());
    EXPECT_FALSE(second.viewId.isRoot());
    EXPECT_GT(first.viewId.id(), 0);
    EXPECT_GT(second.viewId.id(), first.viewId.id());
    EXPECT_EQ(first.requestParams, SeedRequestParams(SeedRequestCase{"C-1"}));
    EXPECT_FALSE(second.requestParams);  // a page needs both its id and its class
}

TEST(ApplicationRequest, CompletionClearsTheLoadingFlagOfTheGivenState) {
    auto state = std::make_shared<ScreenState>();
    state->setLoading(true);
    // A request made without a state completes without touching this one, so the flag stays on
    // until the second request, which was given the state.
    toRequest(openCase("C-1")).onComplete();
    EXPECT_TRUE(state->loading());
    toRequest(openCase("C-1"), state).onComplete();
    EXPECT_FALSE(state->loading());
}

TEST(ApplicationTaskSubject, DeliversOnlyToPresentSubscribersAndNothingAfterCompletion) {
    ApplicationTaskSubject subject;
    std::vector<std::string> received;
    // Sent before anyone subscribes and not replayed later, so "lost" never reaches the list.
    subject.onNext(toRequest(openCase("lost")));
    Subscription subscription = subject.subscribe(
        [&](const ApplicationRequest& request) { received.push_back(toString(request.task)); });
    subject.onNext(toRequest(openCase("C-1")));
    subject.onComplete();
    subject.onNext(toRequest(openCase("dropped")));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_NE(received[0].find("C-1"), std::string::npos);
}

}  // namespace
}  // namespace orvane
