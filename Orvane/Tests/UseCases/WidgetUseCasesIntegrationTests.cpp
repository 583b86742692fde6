// The use cases that make widgets, in the widget harness over the local case API server: headers
// with their actions and what a tap on them does (following included), list items with ids of
// their own, a new multi-record row, and deferred sections loaded depth first.

#include <gtest/gtest.h>

#include "LoopbackServer/CaseApiServerModule.h"
#include "LoopbackServer/LocalServer.h"
#include "Orvane/Metadata/FieldElements.h"
#include "Orvane/Model/Record.h"
#include "Orvane/Tests/UseCases/TreeHarness.h"
#include "Orvane/UseCases/RecordParsing.h"
#include "Orvane/ViewModels/NavigationDelegates.h"
#include "Orvane/Widgets/Model/WidgetQueries.h"
#include "Orvane/Widgets/View/Intent.h"
#include "TestSupport/TestLabels.h"

namespace orvane {
namespace {

using testing::formResponse;
using testing::named;
using testing::TreeHarness;

// Members are built in declaration order and the constructor body runs after them, so the harness
// exists before the case API is installed on the server. Destruction goes the other way, which
// ends the harness while the server it talks to still stands.
class WidgetUseCases : public ::testing::Test {
  protected:
    WidgetUseCases() { server.install(caseApi); }

    // Keeps the requests of one HTTP method under the case API's base path, in the order the
    // server lists them, and cuts that base off. Requests outside the base are skipped, so exact
    // comparisons in the tests see case API traffic only.
    std::vector<std::string> paths(const std::string& method) const {
        std::vector<std::string> out;
        for (const RecordedRequest& request : server.requests())
            if (request.method == method && request.path.starts_with(caseApi->apiPath()))
                out.push_back(request.path.substr(caseApi->apiPath().size()));
        return out;
    }

    LocalServer server;
    std::shared_ptr<CaseApiServerModule> caseApi = std::make_shared<CaseApiServerModule>();
    // Takes its address from the server, so it has to stay declared below it.
    TreeHarness harness{server.url("/kxweb"), "OrderApp"};
};
VELTRA_FIXTURE_STARTS_SERVERS(WidgetUseCases);

// Offers two actions, one process and the follow state. Without the ID these offers stay in the
// response, so a header that shows none of them must have decided so by the missing case ID.
ZTCaseResponse caseWithActions(bool withId, bool follows) {
    std::string text = R"({"data": {"caseInfo": {)";
    if (withId)
        text += R"("ID": "Q-1", )";
    text += R"("availableActions": [{"ID": "qxEdit", "name": "Edit", "type": "Case"},
                             {"ID": "qxClose", "name": "Close", "type": "Case"}],
        "availableProcesses": [{"ID": "qxAudit", "name": "Audit"}],
        "associations": {"follows": )" +
            std::string(follows ? "true" : "false") + "}}}}";
    return decodeJson<ZTCaseResponse>(text);
}

// Keeps the header's order, so a test can check the ids and the positions together.
std::vector<std::string> actionTexts(const view::HeaderState& header) {
    std::vector<std::string> texts;
    for (const view::Action& action : header.actions)
        texts.push_back(textOf(action));
    return texts;
}

TEST_F(WidgetUseCases, ACaseHeaderNumbersItsActionsAndFollowsTheCase) {
    std::shared_ptr<BuildCaseHeader> build = harness.useCases()->widgetHost().buildCaseHeader();
    HeaderWidgetPtr header =
        build->invoke(harness.screen, "Claim Q-1", caseWithActions(true, true));
    EXPECT_FALSE(header->state()->backAvailable);
    EXPECT_EQ(header->state()->title, "Claim Q-1");
    // One numbering runs through all kinds of buttons: case actions take 0 and 1, the process 2,
    // the follow button 3. These are the numbers runAction takes below.
    EXPECT_EQ(actionTexts(*header->state()),
              (std::vector<std::string>{"Icon(id=0, icon=, label=Edit, format=null)",
                                        "Icon(id=1, icon=, label=Close, format=null)",
                                        "Icon(id=2, icon=, label=Audit, format=null)",
                                        "Follow(id=3, followed=true, format=null)"}));
    // Without a case: no actions, whatever the response offers; a pushed screen goes back.
    HeaderWidgetPtr plain = build->invoke(ViewId::simple(4, NavigationItemId{1}), "Search",
                                          caseWithActions(false, false));
    EXPECT_TRUE(plain->state()->backAvailable);
    EXPECT_TRUE(plain->state()->actions.empty());
    HeaderWidgetPtr empty =
        harness.useCases()->widgetHost().buildEmptyHeader()->invoke(harness.screen);
    EXPECT_EQ(empty->state()->title, "");
    EXPECT_TRUE(empty->state()->actions.empty());
    // A header gets an id of its own even when it has no title and no actions.
    EXPECT_NE(empty->id(), plain->id());

    // A case action runs; back removes the screen; the follow button unfollows at once.
    header->runAction(1);
    header->back();
    // Id 3 is the follow button. The case is followed at this point, so the tap unfollows and ends
    // in a DELETE, not a POST.
    header->runAction(3);
    harness.dispatchers->drain();
    // Stops the test here if fewer than two intents came, since the next checks index 0 and 1.
    ASSERT_GE(harness.application->intents.size(), 2u);
    // A result of 0 from rfind with start position 0 means that the text begins with the given
    // prefix.
    EXPECT_EQ(harness.application->intents[0].rfind("RunCaseAction(", 0), 0u)
        << harness.application->intents[0];
    EXPECT_NE(harness.application->intents[0].find("qxClose"), std::string::npos);
    EXPECT_EQ(harness.application->intents[1].rfind("Remove(", 0), 0u);
    // Read before the DELETE is waited for: the button changes with the tap and does not wait for
    // the answer.
    EXPECT_EQ(textOf(header->state()->actions.back()), "Follow(id=3, followed=false, format=null)");
    ASSERT_TRUE(harness.drainUntil([&] { return paths("DELETE").size() == 1; }));
    EXPECT_EQ(paths("DELETE")[0], "/cases/Q-1/followers/operator-1");
    // The follow ends with the server's answer; a task left waiting for it would keep its view
    // model, and the harness with it.
    ASSERT_TRUE(
        harness.drainUntil([&] { return header->viewModel()->scope().activeTaskCount() == 0; }));
}

// The case starts unfollowed, so each tap sends a POST and a refusal has to be settled. After 409
// or 404 the button stays followed and the host hears of a conflict; after 500 it returns to
// unfollowed and the host hears of an unexpected error.
TEST_F(WidgetUseCases, AFailedFollowTurnsTheButtonBackUnlessTheServerHoldsTheNewState) {
    struct Case {
        int status;
        bool followedAfter;
    };
    for (const Case& c : {Case{409, true}, Case{404, true}, Case{500, false}}) {
        SCOPED_TRACE(c.status);
        // Replaces the answer of the round before, so it must be set before the tap.
        caseApi->setAnswer("POST", "/cases/Q-1/followers", {c.status, "{}", {}});
        HeaderWidgetPtr header = harness.useCases()->widgetHost().buildCaseHeader()->invoke(
            harness.screen, "", caseWithActions(true, false));
        // The host outlives the round. With the last round's intent still in the list, the wait
        // below would end at once and the button would be read too early.
        harness.host->intents.clear();
        header->runAction(3);
        // The intent marks the failure as handled. Before that the button may still show the state
        // the tap gave it, which for status 500 is not the final one.
        ASSERT_TRUE(harness.drainUntil([&] { return !harness.host->intents.empty(); }));
        auto follow = std::get<view::ActionFollow>(header->state()->actions.back());
        EXPECT_EQ(follow.followed, c.followedAfter);
        EXPECT_NE(harness.host->intents.back().find(c.followedAfter ? "Conflict" : "Unexpected"),
                  std::string::npos)
            << harness.host->intents.back();
    }
}

// One main and three secondary buttons. The padded name shows whether labels are trimmed, and the
// unknown jsAction whether a button that cannot be run is left out.
ZTCaseResponse assignmentForm() {
    return decodeJson<ZTCaseResponse>(R"({"data": {"caseInfo": {"ID": "Q-1"}},
        "uiResources": {"actionButtons": {
            "main": [{"name": "  Submit  ", "jsAction": "finishAssignment", "actionID": "submit"}],
            "secondary": [{"name": "Back", "jsAction": "navigateToStep", "actionID": "back"},
                          {"name": "Odd", "jsAction": "qxUnknown", "actionID": "x"},
                          {"name": "Reject", "jsAction": "rejectCase", "actionID": "Reject"}]}}})");
}

TEST_F(WidgetUseCases, FormHeadersOfferTheirSubmitButtons) {
    Assignment assignment;
    assignment.id = "ASSIGN-WORKLIST Q-1!REVIEW";
    assignment.actions = {Action{"qxReview", {}, "Review", "FlowAction"}};
    HeaderWidgetPtr header = harness.useCases()->widgetHost().buildAssignmentFormHeader()->invoke(
        FORM_VIEW_ID, "\"3\"", assignmentForm(), assignment);
    EXPECT_TRUE(header->state()->backAvailable);
    EXPECT_EQ(header->state()->title, "");
    // The button with the unknown jsAction is dropped before numbering: Reject gets id 2, not 3,
    // so the ids have no gap.
    EXPECT_EQ(actionTexts(*header->state()),
              (std::vector<std::string>{"Icon(id=0, icon=, label=Submit, format=null)",
                                        "Icon(id=1, icon=, label=Back, format=null)",
                                        "Icon(id=2, icon=, label=Reject, format=null)"}));
    // Id 2 is Reject. It runs the form like a submit, and the outcome travels inside the RunForm
    // intent.
    header->runAction(2);
    header->back();
    harness.dispatchers->drain();
    ASSERT_EQ(harness.application->intents.size(), 2u);
    EXPECT_EQ(harness.application->intents[0].rfind("RunForm(", 0), 0u);
    EXPECT_NE(harness.application->intents[0].find("Rejected"), std::string::npos)
        << harness.application->intents[0];
    EXPECT_EQ(harness.application->intents[1], "CloseForm(inCreateStage=false)");

    // A case-wide action submits at its routed path; without the route nothing is built.
    const FormActionCaseWide target{"Edit", "Q-1", "qxEdit"};
    std::shared_ptr<BuildCaseFormHeader> caseForm =
        harness.useCases()->widgetHost().buildCaseFormHeader();
    // Draws one id to measure with. If this gives 7, the draw after the failed build must give 8;
    // a build that had taken an id before it threw would make it 9.
    const std::int64_t before = harness.injector->idValueFactory()->next();
    EXPECT_THROW(caseForm->invoke(FORM_VIEW_ID, "\"3\"", target, assignmentForm()),
                 IllegalStateException);
    EXPECT_EQ(harness.injector->idValueFactory()->next(), before + 1);
    auto routes = std::make_shared<RoutingInfo>();
    // The route is looked up under this key, and its placeholders are filled from the target: Q-1
    // for the case and qxEdit for the action.
    routes->routesMeta.insertOrAssign(
        "caseWideActions",
        RoutingInfo::RouteMeta{
            std::nullopt, {"/api/application/v2/cases/{caseID}/actions/{actionID}", "GET", {}}});
    // The use case object was created before this source was set and now succeeds, so it reads the
    // routes at each invoke and does not keep those from its creation. The lambda shares ownership
    // of the routes and keeps them alive.
    harness.injector->routingInfoSource = [routes] { return routes; };
    HeaderWidgetPtr edit = caseForm->invoke(FORM_VIEW_ID, "\"3\"", target, assignmentForm());
    EXPECT_EQ(edit->state()->title, "Edit");
    // The static cast is not checked at run time, so it relies on the header's view model being a
    // WidgetViewModelImpl. The delegate is checked before use.
    auto delegate = std::static_pointer_cast<view::WidgetViewModelImpl>(edit->viewModel())
                        ->delegate<view::FormHeaderViewModelDelegate>();
    ASSERT_TRUE(delegate);
    const auto& advance = std::get<FormTaskAdvance>(delegate->tasks().at(0));
    // The routed path reaches the task without its leading "/api/application/v2", in the same form
    // as the other case paths.
    EXPECT_EQ(std::get<FormTaskAdvance::Case>(advance.params).actionHref,
              "/cases/Q-1/actions/qxEdit");
    EXPECT_TRUE(advance.shouldValidate);
}

// The three records differ in which keys they carry, and that alone decides what a tap opens,
// whether the row is clickable and whether its swipe actions can work.
TEST_F(WidgetUseCases, ListItemsHaveIdsOfTheirOwnAndOpenWhatTheirRecordNames) {
    // Set before the items are parsed, because the follow state of a row is fetched during
    // parsing. Only the second row's case is followed.
    caseApi->dataViews().follow("cases", "QX-WORK Q-2", "operator-1");
    ZTCaseResponse response = formResponse("[]");
    view::RecordListSubState list{{views::ElementRef(std::make_shared<views::TextInput>())},
                                  response,
                                  "D_qxMyWork",
                                  "Qx-Work"};
    const std::vector<SwipeAction> left = {{"FOLLOW", "toggle", std::nullopt, std::nullopt}};
    const std::vector<SwipeAction> right = {
        {"openAssignment", std::nullopt, "pencil", "Open"},
        {"qxEscalate", std::nullopt, std::nullopt, std::nullopt}};
    // The first row names an assignment and its case, the second has only a key of its own, which
    // is the case, and the third has only the reference and no key.
    const std::vector<PageRef> records = {
        *parsePageElement(
             R"({"qzInsKey": "ASSIGN-1", "qxRefObjectKey": "QX-WORK Q-1", "qyTitle": "a"})")
             ->page(),
        *parsePageElement(R"({"qzInsKey": "QX-WORK Q-2", "qyTitle": "b"})")->page(),
        *parsePageElement(R"({"qxRefObjectKey": "QX-WORK Q-3"})")->page()};
    const view::IdRef listId = harness.nextId();
    auto items = harness.run(
        harness.useCases()->widget().parseListItems()->invoke(listId, list, left, right, records));
    ASSERT_EQ(items.size(), 3u);
    // An item and its content are two widgets with separate ids; the item's state refers to the
    // content by id.
    for (const ParseListItems::Result& result : items) {
        WidgetPtr content = result.item->content();
        ASSERT_TRUE(content);
        EXPECT_NE(result.item->id(), content->id());
        EXPECT_EQ(result.item->state()->content, content->id());
    }
    EXPECT_EQ(textOf(items[0].item->state()->leftActions),
              "[Follow(id=0, followed=false, format=toggle)]");
    // Ids run through both sides of a row, left first: the follow swipe is 0, so the right side
    // starts at 1. Each row starts again at 0.
    EXPECT_EQ(textOf(items[1].item->state()->leftActions),
              "[Follow(id=0, followed=true, format=toggle)]");
    EXPECT_EQ(textOf(items[1].item->state()->rightActions),
              "[Icon(id=1, icon=pencil, label=Open, format=null), Icon(id=2, icon=, label=, "
              "format=null)]");
    EXPECT_TRUE(items[0].item->state()->clickable);
    EXPECT_FALSE(items[2].item->state()->clickable);
    // One request serves all three rows; the followed cases are not asked for row by row.
    EXPECT_EQ(paths("POST"), std::vector<std::string>{"/data_views/D_qxGetAllFollowedCases"});

    items[0].item->click();
    items[1].item->click();
    items[1].item->runAction(2);
    // Id 1 is openAssignment, which needs the key this row lacks. The failure goes to the host, so
    // the application's list below holds three intents for four taps.
    items[2].item->runAction(1);
    harness.dispatchers->drain();
    EXPECT_EQ(harness.application->intents,
              (std::vector<std::string>{"OpenAssignment(caseId=QX-WORK Q-1, assignmentId=ASSIGN-1)",
                                        "OpenCase(caseId=QX-WORK Q-2)",
                                        "OpenAction(caseId=QX-WORK Q-2, actionId=qxEscalate)"}));
    // The row without an assignment cannot open one.
    ASSERT_EQ(harness.host->intents.size(), 1u);
    EXPECT_NE(harness.host->intents[0].find("Required value was null."), std::string::npos)
        << harness.host->intents[0];
}

TEST_F(WidgetUseCases, ANewRowIsBuiltAfterTheRowsShownInTheListsContext) {
    struct Case {
        std::string name;
        std::string referenceList;
        std::string context;
    };
    // The context is what remains of the name once the reference list is taken off its end:
    // "Order.Lines" without ".Lines" gives "Order", and "Items" gives an empty context. "Lines"
    // does not end in "Items" and stays whole.
    for (const Case& c : {Case{"Items", ".Items", ""}, Case{"Order.Lines", ".Lines", "Order"},
                          Case{"Lines", "Items", "Lines"}})
        EXPECT_EQ(MultiRecordCreateRecordImpl::contextPathOf(c.name, c.referenceList), c.context)
            << c.name;

    const std::string list = testing::kItemsReference;
    const std::string items = testing::kItemsView;
    BuildWidget::Result built = harness.build(formResponse(
        "[" + list + "]", R"({"Items": [{"Name": "a"}, {"Name": "b"}, {"Name": "c"}]})", items));
    WidgetPtr rows = named(built.rootWidget, "Items");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->viewModel()->children()->size(), 3u);
    // Only the list's view model is passed in, so the new index comes from the rows it holds: with
    // three shown, the field is Items[3].Name.
    BuildWidget::Result row = harness.run(
        harness.useCases()->widget().multiRecordCreateRecord()->invoke(rows->viewModel()));
    EXPECT_TRUE(named(row.rootWidget, "Items[3].Name"));
}

// qxOuter holds qxA and qxB, and qxA holds qxA1. Depth first means qxA1 is fetched before qxB;
// level by level, qxB would come before it.
TEST_F(WidgetUseCases, DeferredSectionsLoadDepthFirst) {
    const auto section = [](const char* name) {
        return std::string(R"({"type": "DeferLoad", "config": {"name": ")") + name + "\"}}";
    };
    const auto viewOf = [](const std::string& name, const std::string& children) {
        return "\"" + name + R"(": {"type": "View", "name": ")" + name +
               R"(", "classID": "Qx-Work", "config": {"template": "OneColumn"}, "children": )" +
               children + "}";
    };
    // Wraps a view in a complete successful form response, since a section's answer is parsed like
    // a form of its own.
    const auto answer = [&](const std::string& name, const std::string& children) {
        return CaseApiServerModule::Answer{
            200,
            testing::formResponseText("[]", "{}", viewOf(name, children), "{}", "{}", name),
            {}};
    };
    caseApi->setAnswer("GET", "/cases/Q-1/views/qxOuter",
                       answer("qxOuter", "[" + section("qxA") + "," + section("qxB") + "]"));
    caseApi->setAnswer("GET", "/cases/Q-1/views/qxA", answer("qxA", "[" + section("qxA1") + "]"));
    caseApi->setAnswer(
        "GET", "/cases/Q-1/views/qxA1",
        answer("qxA1", R"([{"type": "TextInput", "config": {"value": "@P .qxDeep"}}])"));
    caseApi->setAnswer(
        "GET", "/cases/Q-1/views/qxB",
        answer("qxB", R"([{"type": "TextInput", "config": {"value": "@P .qxSide"}}])"));

    BuildWidget::Result built = harness.build(formResponse("[" + section("qxOuter") + "]"));
    // The build reports the section and leaves its content to fetchDeferLoad, which then also
    // loads the sections found inside.
    ASSERT_EQ(built.deferLoadWidgets.size(), 1u);
    WidgetPtr outer = named(built.rootWidget, "qxOuter");
    FetchDeferLoad::Result loaded =
        harness.run(harness.useCases()->widget().fetchDeferLoad()->invoke(outer->viewModel()));
    // The exact list checks the order and also that no section is fetched twice.
    EXPECT_EQ(paths("GET"),
              (std::vector<std::string>{"/cases/Q-1/views/qxOuter", "/cases/Q-1/views/qxA",
                                        "/cases/Q-1/views/qxA1", "/cases/Q-1/views/qxB"}));
    EXPECT_TRUE(named(loaded.rootWidget, "qxDeep"));
    EXPECT_TRUE(named(loaded.rootWidget, "qxSide"));
    EXPECT_TRUE(static_cast<const view::DeferLoadState&>(*named(loaded.rootWidget, "qxA1")->state())
                    .contentLoaded);
    // The loaded tree hangs under the section widget that was already on screen, so it can be put
    // in place there.
    EXPECT_EQ(loaded.rootWidget->viewModel()->parentId(), outer->id());

    // Without a case on screen nothing is fetched.
    harness.host->hostState =
        std::make_shared<view::WidgetHostState::Opened>(false, std::nullopt, built.rootWidget);
    EXPECT_THROW(
        harness.run(harness.useCases()->widget().fetchDeferLoad()->invoke(outer->viewModel())),
        IllegalArgumentException);
    // Still the four requests from before: the missing case is noticed before anything is sent.
    EXPECT_EQ(paths("GET").size(), 4u);
}

}  // namespace
}  // namespace orvane
