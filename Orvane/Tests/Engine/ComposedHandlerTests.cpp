// The composed screens' handler: loading a page, a case or the search, the case action due once
// the case is open, and reloading a root or a pushed screen.

#include "Orvane/Engine/Handlers/ComposedHandler.h"
#include "Orvane/Tests/Engine/HandlerTestSupport.h"

namespace orvane::testing {
namespace {

// Composed screens are loaded through their engine, and the tests read the result from two places:
// the context's log, which lists the calls made while loading, and the requests sent to the
// controller. Initialize decides by its request parameters what to load, then a post-open action
// may send one more request. Two view ids stand for the two kinds of screen, because reload and
// back treat a root and a pushed screen differently.
const ViewId kPushed = ViewId::simple(12, NavigationItemId{1});
const ViewId kRoot = ViewId::root(11, NavigationItemId{1});

// The prepared case lists one assignment, A-2, with an open link, so a post-open action naming it
// has a form to open.
class ComposedHandlerTest : public HandlerTest {
  protected:
    ComposedHandlerTest() {
        context->caseResponse = decodeJson<ZTCaseResponse>(
            R"({"data":{"caseInfo":{"ID":"qx-C-1","assignments":[)"
            R"({"ID":"A-2","name":"Approve","links":{"open":{"href":"/assignments/A-2"}}}]}}})");
    }
    // Waits for a ready state that is no longer loading, since either condition alone could hold
    // while work is still going on. The result is null if the wait ended without a ready state.
    std::shared_ptr<ComposedModelReady> waitForReady(
        const std::shared_ptr<ComposedEngine>& engine) {
        pumpMainQueueUntil([&] {
            return std::dynamic_pointer_cast<ComposedModelReady>(engine->state()) &&
                   !engine->state()->loading();
        });
        return std::dynamic_pointer_cast<ComposedModelReady>(engine->state());
    }
};

// With no parameters nothing is fetched: the log holds the header alone, and the task is kept in
// the ready state just as it was sent.
TEST_F(ComposedHandlerTest, AScreenWithoutRequestParametersIsReadyAtOnce) {
    auto engine = builder.composed(kPushed);
    const ComposedTaskInitialize task{kPushed, "Notes", "/notes", std::nullopt, std::nullopt};
    engine->sendTask(task);
    const auto ready = waitForReady(engine);
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->initTask(), task);
    EXPECT_EQ(ready->url(), "/notes");
    EXPECT_EQ(context->log.entries(), (std::vector<std::string>{"buildCaseHeader Notes"}));
    EXPECT_TRUE(requests.values().empty());
}

// The form is opened by the href found in the fetched case, not by the assignment id, so the fetch
// must come first. The log fixes that order: fetch, root widget, header.
TEST_F(ComposedHandlerTest, ACaseOpensTheAssignmentItsPostOpenActionNames) {
    auto engine = builder.composed(kPushed);
    engine->sendTask(ComposedTaskInitialize{kPushed, "Case", std::nullopt,
                                            SeedRequestCase{"qx-C-1"},
                                            CaseActionOpenAssignment{"qx-C-1", "A-2"}});
    ASSERT_TRUE(waitForReady(engine));
    // Waited for separately, as the request may come after the state has turned ready.
    waitForRequests(1);
    const auto reload = ApplicationTaskRef::make(ApplicationTask{ReloadViewTask{kPushed}});
    EXPECT_EQ(sentTasks(), (std::vector<ApplicationTask>{{OpenFormTask{
                               FormOpenAssignment{"/assignments/A-2", reload}, true}}}));
    EXPECT_EQ(
        context->log.entries(),
        (std::vector<std::string>{"fetchCase qx-C-1", "buildRootWidget", "buildCaseHeader Case"}));
}

// The first field of each case type tells whether its search is active: Order has false and is
// left out, and the others keep their order, giving "buildSearch Claim Note".
TEST_F(ComposedHandlerTest, TheSearchListsTheCaseTypesWhoseSearchIsActive) {
    context->bootstrap.application.caseTypeList = {
        {true, "qx-Claim", "Claim"}, {false, "qx-Order", "Order"}, {true, "qx-Note", "Note"}};
    auto engine = builder.composed(kRoot);
    engine->sendTask(
        ComposedTaskInitialize{kRoot, "Search", std::nullopt, SeedRequestSearch{}, std::nullopt});
    ASSERT_TRUE(waitForReady(engine));
    EXPECT_EQ(context->log.entries()[0], "buildSearch Claim Note");
}

// A root clears the data page cache and then reloads the widget host, even before it was
// initialized. A pushed screen clears the cache and runs its stored Initialize task again, with
// the post-open action removed so that the assignment's form does not open a second time.
TEST_F(ComposedHandlerTest, ReloadRebuildsARootAndLoadsAPushedScreenAgainWithoutItsAction) {
    auto root = builder.composed(kRoot);
    root->sendTask(ComposedTaskReload{kRoot});
    drain();
    EXPECT_EQ(context->log.entries(),
              (std::vector<std::string>{"clearDataPageCache", "reloadWidgetHost"}));

    auto pushed = builder.composed(kPushed);
    pushed->sendTask(ComposedTaskReload{kPushed});  // still empty: only the cache
    drain();
    pushed->sendTask(ComposedTaskInitialize{kPushed, "Case", std::nullopt,
                                            SeedRequestCase{"qx-C-1"},
                                            CaseActionOpenAssignment{"qx-C-1", "A-2"}});
    // Kept to tell the reloaded state from this one.
    const auto first = waitForReady(pushed);
    waitForRequests(1);
    // Puts this reload outside the duplicate window of the equal one sent above.
    clock().advance(kDuplicateWindow);
    pushed->sendTask(ComposedTaskReload{kPushed});
    // The old state is itself ready and not loading, so the wait also asks for a different object;
    // otherwise it could end before the reload had begun.
    pumpMainQueueUntil([&] { return pushed->state() != first && !pushed->state()->loading(); });
    drain();

    EXPECT_EQ(requests.size(), 1u);  // the assignment opened once
    const auto calls = context->log.entries();
    // One fetch for the first load and one for the reload, which shows that the case is really
    // loaded again.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "fetchCase qx-C-1"), 2);
    const auto again = std::dynamic_pointer_cast<ComposedModelReady>(pushed->state());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->initTask().postInitAction, std::nullopt);
}

// Only the pushed screen offers a back action. Clicking it sends a harvest of that screen with no
// follow-up task, and the screen counts as loading until the controller completes the request.
TEST_F(ComposedHandlerTest, ABackFromAPushedScreenHarvestsItAndClearsLoadingWhenDone) {
    auto pushed = builder.composed(kPushed);
    ASSERT_TRUE(pushed->state()->backAction());
    EXPECT_FALSE(builder.composed(kRoot)->state()->backAction());
    pushed->state()->backAction()->click();
    waitForRequests(1);
    EXPECT_EQ(sentTasks(), (std::vector<ApplicationTask>{{HarvestTask{kPushed, nullptr}}}));
    EXPECT_TRUE(pushed->state()->loading());
    requests.values()[0].onComplete();
    EXPECT_FALSE(pushed->state()->loading());
}

}  // namespace
}  // namespace orvane::testing
