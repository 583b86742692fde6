// Merging a refreshed case into the live tree of a screen: what the user typed stays, the
// server's values reach the fields nobody edits, changed kinds and gained data sources are
// replaced, names match in order, an unloaded deferred section keeps its content, gone widgets
// leave the graph, and every corresponding view keeps its children.

#include <gtest/gtest.h>

#include "Orvane/Tests/UseCases/TreeHarness.h"
#include "Orvane/UseCases/ReconcileWidgetsImpl.h"
#include "Orvane/Widgets/Model/WidgetQueries.h"
#include "Orvane/Widgets/View/Intent.h"

namespace orvane {
namespace {

using testing::formResponse;
using testing::named;
using testing::TreeHarness;

// Builds a widget tree from one JSON response, merges a second response into it and compares what
// the same names then lead to. The merge changes the tree under the live root in place, while the
// updated dependency graph comes back in the result, so tests look up widgets through the old root
// but dependents through the result. Pointers taken before the merge tell a kept widget from a
// replacement of the same name, and keep a removed one alive long enough to be inspected.
// Dispatchers are drained after each step that queues work, because values are read directly from
// widget state.
std::string valueOf(const WidgetPtr& widget) {
    view::WidgetStatePtr state = widget->state();
    return view::stateAs<view::FieldState>(state.get())->value;
}

// The name is spliced into both the property reference and the label: "qxA" gives a value of "@P
// .qxA" and a label of "@L qxA". `extra` lands inside the config object right after the label, so
// it has to begin with a comma.
std::string textInput(const char* name, const char* extra = "") {
    return std::string(R"({"type": "TextInput", "config": {"value": "@P .)") + name +
           R"(", "label": "@L )" + name + "\"" + extra + "}}";
}

class Reconciliation : public ::testing::Test {
  protected:
    // An empty result means there was nothing to merge. `live.dependencies` is passed in but not
    // replaced by the result's graph, so a second call in the same test starts from the graph of
    // the first build.
    std::optional<ReconcileWidgets::Result> reconcile(const ZTCaseResponse& refreshed) {
        auto result = harness.run(harness.useCases()->widgetHost().reconcileWidgets()->invoke(
            harness.screen, refreshed, live.rootWidget, live.dependencies));
        // Work queued by the merge, such as value updates, has to run before a test reads the
        // tree.
        harness.dispatchers->drain();
        return result;
    }
    // Types `value` into the field as the user would.
    void type(const WidgetPtr& field, const std::string& value) {
        auto model = field->viewModel();
        // Focus comes before the value, as in a real edit; focus by itself already marks the field
        // as the user's.
        model->onIntent(view::widget::field::Focus::instance());
        model->onIntent(std::make_shared<view::widget::field::SetValue>(value));
        harness.dispatchers->drain();
    }

    // Members are destroyed in reverse order, so `live` lets go of its widgets before the harness
    // goes.
    TreeHarness harness;
    BuildWidget::Result live;
};

// The three fields cover three states: qxA is focused and changed, qxB only focused, qxC
// untouched. The server sends a new value for each, and just qxC may take it.
TEST_F(Reconciliation, TypedValuesStayAndTheServersReachTheFieldsNobodyEdits) {
    live = harness.build(
        formResponse("[" + textInput("qxA") + "," + textInput("qxB") + "," + textInput("qxC") + "]",
                     R"({"qxA": "a", "qxB": "b", "qxC": "c"})"));
    WidgetPtr a = named(live.rootWidget, "qxA");
    WidgetPtr b = named(live.rootWidget, "qxB");
    WidgetPtr c = named(live.rootWidget, "qxC");
    type(a, "typed");
    // Focused without a change yet: still the user's.
    b->viewModel()->onIntent(view::widget::field::Focus::instance());
    // The focus must be processed before the refresh arrives, or qxB would still look untouched.
    harness.dispatchers->drain();

    auto result = reconcile(
        formResponse("[" + textInput("qxA") + "," + textInput("qxB") + "," + textInput("qxC") + "]",
                     R"({"qxA": "A", "qxB": "B", "qxC": "C"})"));
    ASSERT_TRUE(result);
    // The live widgets stay, with their view models.
    EXPECT_EQ(named(live.rootWidget, "qxA"), a);
    EXPECT_EQ(named(live.rootWidget, "qxC"), c);
    EXPECT_EQ(valueOf(a), "typed");
    EXPECT_EQ(valueOf(b), "b");
    EXPECT_EQ(valueOf(c), "C");
    // No widget was replaced, so none has data to load.
    EXPECT_TRUE(result->refreshableWidgets.empty());
}

TEST_F(Reconciliation, AChangedKindIsReplacedAndTheGraphFollowsItsNewId) {
    // The visibility condition reads .qxKind, which gives the graph an entry from the id of qxKind
    // to the id of qxWatch.
    const std::string watcher = textInput("qxWatch", R"(, "visibility": "@E .qxKind == 'x'")");
    live = harness.build(
        formResponse("[" + textInput("qxKind") + "," + watcher + "]", R"({"qxKind": "x"})"));
    WidgetPtr before = named(live.rootWidget, "qxKind");
    // Without this entry the later check that it is gone would pass for nothing.
    ASSERT_TRUE(live.dependencies.expressions.get(before->id()));

    auto result = reconcile(formResponse(
        R"([{"type": "Dropdown", "config": {"value": "@P .qxKind", "label": "@L Kind"}},)" +
            watcher + "]",
        R"({"qxKind": "x"})"));
    ASSERT_TRUE(result);
    WidgetPtr after = named(live.rootWidget, "qxKind");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->kind(), view::WidgetKind::DropDown);
    EXPECT_NE(after->id(), before->id());
    EXPECT_FALSE(result->dependencies.expressions.get(before->id()));
    const auto* dependents = result->dependencies.expressions.get(after->id());
    ASSERT_TRUE(dependents);
    // The dependent is the live watcher, which was kept. The refreshed tree has a watcher with an
    // id of its own, so ids in the new graph must be translated to those of the widgets that
    // stayed.
    EXPECT_EQ(dependents->begin()->widgetId, named(live.rootWidget, "qxWatch")->id());
    // The new widget hangs under the live container.
    EXPECT_EQ(after->viewModel()->parentId(), named(live.rootWidget, "Main")->id());
}

TEST_F(Reconciliation, ASelectableThatGainsADataSourceIsReplaced) {
    // The same field metadata goes into both builds, so the only difference between them is
    // whether the dropdown's config refers to the data source.
    const std::string fields =
        R"({"qxCity": {"classID": "Qx-Work", "type": "Text", "datasource": {"tableType": "DataPage",
            "name": "D_qxCities", "propertyForValue": ".Code", "propertyForDisplayText": ".Label"}}})";
    const std::string plain = R"({"type": "Dropdown", "config": {"value": "@P .qxCity"}})";
    const std::string sourced =
        R"({"type": "Dropdown", "config": {"value": "@P .qxCity", "datasource": "@ASSOCIATED .qxCity"}})";
    struct Case {
        std::string before;
        std::string after;
        bool replaced;
    };
    // The rule works in one direction: gaining a data source replaces the widget, while keeping or
    // losing one leaves it in place.
    for (const Case& c :
         {Case{plain, sourced, true}, Case{sourced, sourced, false}, Case{sourced, plain, false}}) {
        // Each case has its own harness and tree; the fixture's `harness` and `live` are not used
        // here.
        TreeHarness fresh;
        BuildWidget::Result tree =
            fresh.build(formResponse("[" + c.before + "]", "{}", "", fields));
        WidgetPtr city = named(tree.rootWidget, "qxCity");
        auto result = fresh.run(fresh.useCases()->widgetHost().reconcileWidgets()->invoke(
            fresh.screen, formResponse("[" + c.after + "]", "{}", "", fields), tree.rootWidget,
            tree.dependencies));
        fresh.dispatchers->drain();
        ASSERT_TRUE(result);
        EXPECT_EQ(named(tree.rootWidget, "qxCity") != city, c.replaced);
        // A taken data-page field loads; a kept one does not.
        EXPECT_EQ(!result->refreshableWidgets.empty(), c.replaced);
    }
}

TEST_F(Reconciliation, EqualNamesMatchInOrderAndRemovedWidgetsLeaveTheGraph) {
    const std::string watcher = textInput("qxWatch", R"(, "visibility": "@E .qxGone == 'x'")");
    // The twins share one name and one property, which makes them duplicates in the graph. The
    // watcher depends on qxGone, and still does in the refreshed response, where qxGone is
    // missing.
    live = harness.build(formResponse("[" + textInput("qxTwin") + "," + textInput("qxTwin") + "," +
                                      textInput("qxGone") + "," + watcher + "]"));
    WidgetPtr first = named(live.rootWidget, "qxTwin");
    // The last argument picks among widgets of equal name, counting from zero.
    WidgetPtr second = named(live.rootWidget, "qxTwin", 1);
    WidgetPtr gone = named(live.rootWidget, "qxGone");
    ASSERT_TRUE(live.dependencies.duplicated.get(first->id()));
    ASSERT_TRUE(live.dependencies.expressions.get(gone->id()));

    auto result = reconcile(formResponse("[" + textInput("qxTwin") + "," + textInput("qxTwin") +
                                         "," + textInput("qxTwin") + "," + watcher + "]"));
    ASSERT_TRUE(result);
    EXPECT_EQ(named(live.rootWidget, "qxTwin"), first);
    EXPECT_EQ(named(live.rootWidget, "qxTwin", 1), second);
    // Two live twins meet three new ones: the first two pairs match by position, and the third new
    // twin has no partner and is added.
    WidgetPtr third = named(live.rootWidget, "qxTwin", 2);
    ASSERT_TRUE(third);
    EXPECT_NE(third, first);
    EXPECT_FALSE(named(live.rootWidget, "qxGone"));
    EXPECT_FALSE(result->dependencies.expressions.get(gone->id()));
    // `gone` still holds the widget, so its disposed scope can be checked after it left the tree.
    EXPECT_TRUE(gone->viewModel()->scope().isDisposed());
    // The three twins are duplicates of each other, by their live ids.
    EXPECT_EQ(result->dependencies.duplicated.get(first->id())->size(), 2u);
    EXPECT_TRUE(result->dependencies.duplicated.get(third->id())->contains(second->id()));
}

TEST_F(Reconciliation, AnUnloadedDeferredSectionKeepsItsContent) {
    const std::string section = R"({"type": "DeferLoad", "config": {"name": "qxLater"}})";
    const std::string later =
        R"("qxLater": {"type": "View", "name": "qxLater", "classID": "Qx-Work",
        "config": {"template": "OneColumn"}, "children": [)" +
        textInput("qxInside") + "]}";
    // The section's view is supplied for the first build only, through `later`.
    live = harness.build(formResponse("[" + section + "]", R"({"qxInside": "kept"})", later));
    WidgetPtr loaded = named(live.rootWidget, "qxLater");
    WidgetPtr inside = named(live.rootWidget, "qxInside");
    ASSERT_TRUE(inside);

    // The refreshed response does not carry the section's view.
    auto result = reconcile(formResponse("[" + section + "]", R"({"qxInside": "new"})"));
    ASSERT_TRUE(result);
    EXPECT_EQ(named(live.rootWidget, "qxLater"), loaded);
    // Identity and a live scope are what is checked here; the value of qxInside is not.
    EXPECT_EQ(named(live.rootWidget, "qxInside"), inside);
    EXPECT_FALSE(inside->viewModel()->scope().isDisposed());
}

TEST_F(Reconciliation, EveryCorrespondingViewKeepsItsChildren) {
    const std::string inner =
        R"("qxInner": {"type": "View", "name": "qxInner", "classID": "Qx-Work",
        "config": {"template": "OneColumn"}, "children": [)" +
        textInput("qxShared") + "]}";
    const std::string twoInner =
        R"([{"type": "reference", "config": {"name": "qxInner", "type": "view"}},
            {"type": "reference", "config": {"name": "qxInner", "type": "view"}}])";
    live = harness.build(formResponse(twoInner, R"({"qxShared": "s"})", inner));
    // The kind is tested first because the cast to the view state is valid only for a View.
    std::vector<WidgetPtr> views = view::findAll(live.rootWidget, [](const view::Widget& widget) {
        return widget.kind() == view::WidgetKind::View &&
               static_cast<const view::ViewWidgetState&>(*widget.state()).name == "qxInner";
    });
    ASSERT_EQ(views.size(), 2u);

    // A refresh of the inner view alone.
    auto result =
        reconcile(formResponse(twoInner, R"({"qxShared": "S"})", inner, "{}", "{}", "qxInner"));
    ASSERT_TRUE(result);
    // One refreshed view corresponds to two live ones. Its single field must update the child in
    // both, without being moved out of one or added twice to the other.
    for (const WidgetPtr& view : views) {
        ASSERT_EQ(view->viewModel()->children()->size(), 1u);
        EXPECT_EQ(valueOf(view->viewModel()->children()->front()), "S");
    }
}

TEST_F(Reconciliation, NewWidgetsThatAreNotTakenDieWithTheirSubtrees) {
    const std::string list = testing::kItemsReference;
    const std::string items = testing::kItemsView;
    const ZTCaseResponse response =
        formResponse("[" + list + "]", R"({"Items": [{"Name": "a"}, {"Name": "b"}]})", items);
    // Building the same response twice gives two trees of equal shape with different ids.
    live = harness.build(response);
    BuildWidget::Result fresh = harness.build(response);
    harness.host->root = live.rootWidget;
    WidgetPtr freshList = named(fresh.rootWidget, "Items");
    WidgetPtr freshRow = freshList->viewModel()->children()->front();
    WidgetPtr liveList = named(live.rootWidget, "Items");

    std::optional<ReconcileWidgetsImpl::TreeReconciliationData> data;
    // This calls the tree merge directly, without the use case around it. The lambda writes to
    // `data` by reference, so the drain comes before the read.
    harness.dispatchers->onMain(
        [&] { data = ReconcileWidgetsImpl::reconcile(live.rootWidget, fresh.rootWidget); });
    harness.dispatchers->drain();
    ASSERT_TRUE(data);
    // The map leads from the id of a discarded new widget to the id of the live one that took its
    // place.
    EXPECT_EQ(*data->newToRemainedId.get(freshList->id()), liveList->id());
    EXPECT_TRUE(data->createdChildren.empty());
    // The pointers held here outlast the merge, so disposal shows on the scopes of the root, the
    // list and a row inside it.
    for (const WidgetPtr& discarded : {fresh.rootWidget, freshList, freshRow})
        EXPECT_TRUE(discarded->viewModel()->scope().isDisposed());
    EXPECT_FALSE(liveList->viewModel()->scope().isDisposed());
    EXPECT_TRUE(fresh.rootWidget->viewModel()->children()->empty());
}

TEST_F(Reconciliation, NothingCorrespondsOrNothingIsBuilt) {
    live = harness.build(formResponse("[" + textInput("qxA") + "]", R"({"qxA": "a"})"));
    WidgetPtr a = named(live.rootWidget, "qxA");
    // No root view: nothing to merge, but the values are brought up to date all the same.
    ZTCaseResponse noRoot = formResponse("[" + textInput("qxA") + "]", R"({"qxA": "new"})");
    noRoot.uiResources = nullptr;
    EXPECT_FALSE(reconcile(noRoot));
    // The empty result concerns the tree alone: qxA was not edited, so it still takes "new".
    EXPECT_EQ(valueOf(a), "new");
    // Another view name: no view corresponds.
    const std::string other =
        R"("qxOther": {"type": "View", "name": "qxOther", "classID": "Qx-Work",
        "config": {"template": "OneColumn"}, "children": []})";
    EXPECT_FALSE(reconcile(formResponse("[]", "{}", other, "{}", "{}", "qxOther")));
    // A view that matches nothing must not empty the live tree, even though the refreshed one has
    // no children.
    EXPECT_EQ(named(live.rootWidget, "qxA"), a);
}

}  // namespace
}  // namespace orvane
