// Record lists on a live screen: a multi-record list's rows removed and created keep their
// fields' names in row order; a table of rows to choose from selects one or many.

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "LoopbackServer/CaseApiServerModule.h"
#include "LoopbackServer/LocalServer.h"
#include "Orvane/Tests/UseCases/TreeHarness.h"
#include "Orvane/Tests/ViewModels/HostHarness.h"
#include "Orvane/Widgets/Model/RecordListStates.h"
#include "Orvane/Widgets/View/Intent.h"
#include "TestSupport/TestLabels.h"

namespace orvane::host_tests {
namespace {

using testing::formResponse;
using testing::HostHarness;

// These tests start no server: the rows come from the content given to build(), and the list is
// looked up by its name on each use.
class RecordListHostTest : public ::testing::Test {
  protected:
    std::shared_ptr<view::MultiRecordListWidget> items() const {
        return std::dynamic_pointer_cast<view::MultiRecordListWidget>(harness.named("Items"));
    }
    // The names of the rows' fields, in row order.
    std::vector<std::string> rowFieldNames() const {
        // The names are read from the widgets' current states, so they show the paths after any
        // renumbering. Widgets that are not fields are skipped; with one field per row, the name
        // at position n belongs to row n.
        std::vector<std::string> names;
        for (const view::WidgetPtr& row : *items()->viewModel()->children())
            for (const view::WidgetPtr& widget : view::flatten(row, true)) {
                view::WidgetStatePtr state = widget->state();
                const auto* field = view::stateAs<view::FieldState>(state.get());
                if (field && widget != items())
                    names.push_back(field->name);
            }
        return names;
    }

    HostHarness harness;
};

TEST_F(RecordListHostTest, RemovingTheMiddleRowRenamesTheRowsThatFollow) {
    harness.build(formResponse("[" + std::string(testing::kItemsReference) + "]",
                               R"({"Items": [{"Name": "a"}, {"Name": "b"}, {"Name": "c"}]})",
                               testing::kItemsView));
    ASSERT_TRUE(items());
    ASSERT_EQ(rowFieldNames(),
              (std::vector<std::string>{"Items[0].Name", "Items[1].Name", "Items[2].Name"}));
    // A copy, so that the removed row can still be asked about its scope once the list has let go
    // of it.
    std::vector<view::WidgetPtr> rows = *items()->viewModel()->children();
    const view::WidgetPtr last = rows[2];

    // A row is removed by its widget id, not by its index, so renumbering the others does not
    // affect which row is meant.
    items()->removeRecord(rows[1]->id());
    harness.dispatchers->drain();
    EXPECT_EQ(rowFieldNames(), (std::vector<std::string>{"Items[0].Name", "Items[1].Name"}));
    // The same widget as before: "Items[2].Name" became "Items[1].Name" by renaming the row in
    // place, not by building a new one.
    EXPECT_EQ(items()->viewModel()->children()->back(), last);
    EXPECT_TRUE(rows[1]->viewModel()->scope().isDisposed());
    const auto* list = view::stateAs<view::RecordListState>(items()->state().get());
    ASSERT_TRUE(list);
    // The removed row's id is gone from the selection, while the remaining ids are unchanged even
    // though one of the rows has a new index.
    EXPECT_EQ(list->selectedRecords, (std::vector<view::IdRef>{rows[0]->id(), last->id()}));

    // A created row takes the next index.
    items()->createRecord();
    // The new row does not have to be there when createRecord() returns, so wait for it. Two rows
    // are left after the removal, which makes its index 2.
    ASSERT_TRUE(harness.drainUntil([&] { return items()->viewModel()->children()->size() == 3; }));
    EXPECT_EQ(rowFieldNames(),
              (std::vector<std::string>{"Items[0].Name", "Items[1].Name", "Items[2].Name"}));
}

// The last row of a list leaves the screen's value graph with it: nothing is rebound, so nothing
// else would take its widgets out.
TEST_F(RecordListHostTest, RemovingTheOnlyRowTakesItsWidgetsOutOfTheValueGraph) {
    // The visibility expression on .Name is what puts the row's widgets into the value graph.
    // Without it the check before the removal would fail, as there would be nothing to take out.
    const std::string view = R"("qxItems": {"type": "View", "name": "qxItems",
        "classID": "Qx-Work", "config": {"type": "MultiRecordList", "template": "Table",
          "renderMode": "Editable", "referenceList": "@P .Items", "contextClass": "Qx-Item",
          "name": "Items", "label": "@L Items",
          "children": [{"type": "TextInput", "config": {"value": "@P .Name", "label": "@L Name",
                        "visibility": "@E .Name == 'a'"}}]},
        "children": []})";
    harness.build(formResponse("[" + std::string(testing::kItemsReference) + "]",
                               R"({"Items": [{"Name": "a"}]})", view));
    ASSERT_TRUE(items());
    ASSERT_EQ(items()->viewModel()->children()->size(), 1u);
    const view::WidgetPtr row = items()->viewModel()->children()->front();
    // Collected before the removal, while the list still leads to the row and its widgets.
    view::IdSet rowIds;
    for (const view::WidgetPtr& widget : view::flatten(row, true))
        rowIds.insert(widget->id());
    // Fetches the current graph on the main dispatcher at each call, so a later call sees the
    // effect of the removal. `held` is captured by reference, so onMain() has to run the lambda
    // before it returns.
    const auto graph = [&] {
        std::shared_ptr<const view::ValueDependencies> held;
        harness.dispatchers->onMain([&] { held = harness.host->dependencies(); });
        return held;
    };
    ASSERT_TRUE(graph());
    // minus() leaves the graph unchanged if it holds none of the ids. It must differ here and be
    // equal after the removal; without this first check the last one would also pass for a graph
    // that never held the row.
    ASSERT_NE(graph()->minus(rowIds), *graph()) << "the row's expression is in the graph";

    items()->removeRecord(row->id());
    harness.dispatchers->drain();
    EXPECT_TRUE(items()->viewModel()->children()->empty());
    ASSERT_TRUE(graph());
    EXPECT_EQ(graph()->minus(rowIds), *graph()) << graph()->toString();
}

// A table of parts to choose from, single or multiple, over the local case API.
std::string partsTable(bool multi, bool filtered = false) {
    // The modes differ in where the selection lives: a single one is the object .qxChosen, a
    // multiple one the list .qxSelected. The tests put both into the content, so one response
    // serves either mode. In both, .qxPartID is the key that ties a row to the case's selection.
    return std::string(R"({"type": "SimpleTableSelect", "config": {"label": "@L Parts",
        "renderMode": "Editable", "referenceList": "D_qxParts", "selectionKey": ".qxPartID",
        "contextClass": "Qx-Data-Part", )") +
           (multi ? R"("readonlyContextList": "@P .qxSelected", "selectionMode": "multi")"
                  : R"("contextPage": "@P .qxChosen", "selectionMode": "single")") +
           (filtered ? R"(, "promotedFilters": [{"type": "TextInput",
        "config": {"value": "@P .qxPartName", "label": "@L Name"}}])"
                     : "") +
           R"(, "presets": [{"name": "qxDefault",
        "template": "Table", "label": "@L All", "id": "P1", "children": [{"type": "Region",
        "name": "Columns", "children": [
          {"type": "TextInput", "config": {"value": "@P .qxPartID"}},
          {"type": "TextInput", "config": {"value": "@P .qxPartName"}}]}]}]}})";
}

void tableSelectHostParts(CaseApiServerModule& caseApi) {
    caseApi.dataViews().setMetadata(
        "D_qxParts",
        R"({"classID": "Qx-Data-Part", "className": "Part", "structure": "list",
            "isQueryable": true, "isSearchable": false, "name": "D_qxParts",
            "fields": [{"fieldID": "qxPartID", "name": "ID", "dataType": "Text", "category": "",
                        "isReadOnly": true},
                       {"fieldID": "qxPartName", "name": "Name", "dataType": "Text",
                        "category": "", "isReadOnly": true}], "parameters": []})");
    // The order gives the row indexes used in the toggle steps: 0 is Bolt, 1 is Nut and 2 is Gear.
    caseApi.dataViews().setRows("D_qxParts", R"([{"qxPartID": "P-1", "qxPartName": "Bolt"},
        {"qxPartID": "P-2", "qxPartName": "Nut"}, {"qxPartID": "P-3", "qxPartName": "Gear"}])");
}

// Gives null when the screen has no such table, so callers assert the result before using it.
std::shared_ptr<view::SimpleTableSelectWidget> tableSelectHostTable(const HostHarness& harness) {
    return std::dynamic_pointer_cast<view::SimpleTableSelectWidget>(
        view::firstOrNull(harness.host->rootWidget(), [](const view::Widget& widget) {
            return dynamic_cast<const view::SimpleTableSelectWidget*>(&widget) != nullptr;
        }));
}

// A table selection over the local case API server.
using TableSelectHostTest = ::testing::Test;
VELTRA_FIXTURE_STARTS_SERVERS(TableSelectHostTest);

TEST_F(TableSelectHostTest, ToggledRowsAreSelectedOneOrManyAtATime) {
    // The server lives through both passes, while each pass builds its own harness, so a selection
    // made in single mode cannot carry over into multi.
    LocalServer server;
    auto caseApi = std::make_shared<CaseApiServerModule>();
    server.install(caseApi);
    tableSelectHostParts(*caseApi);
    for (bool multi : {false, true}) {
        SCOPED_TRACE(multi ? "multi" : "single");
        HostHarness harness{server.url("/kxweb"), "OrderApp"};
        harness.build(
            formResponse("[" + partsTable(multi) + "]", R"({"qxChosen": {}, "qxSelected": []})"));
        auto table = tableSelectHostTable(harness);
        ASSERT_TRUE(table);
        ASSERT_TRUE(harness.drainUntil([&] { return table->state()->allRecords.size() == 3; }));
        // Toggling loads no rows, so these ids hold for all the steps.
        const std::vector<view::IdRef> rows = table->state()->allRecords;
        // Each step goes on from the selection the step before it left. Toggling rows 0, 2, 0, 0
        // gives {0}, {2}, {0}, {} in single mode, where a new row replaces the old one, and {0},
        // {0, 2}, {2}, {2, 0} in multi mode.
        struct Step {
            std::size_t row;
            std::vector<std::size_t> single;
            std::vector<std::size_t> multi;
        };
        // Toggling a selected row again deselects it.
        for (const Step& step :
             {Step{0, {0}, {0}}, Step{2, {2}, {0, 2}}, Step{0, {0}, {2}}, Step{0, {}, {2, 0}}}) {
            table->toggle(rows[step.row]);
            harness.dispatchers->drain();
            std::vector<view::IdRef> expected;
            for (std::size_t index : multi ? step.multi : step.single)
                expected.push_back(rows[index]);
            // The order is compared too: in multi mode a row selected again goes to the end, so
            // the last step expects {2, 0} and not {0, 2}.
            EXPECT_EQ(table->state()->selectedRecords, expected) << "toggled row " << step.row;
        }
        // The harness ends with this pass, so its table's tasks have to be over first.
        ASSERT_TRUE(
            harness.drainUntil([&] { return table->viewModel()->scope().activeTaskCount() == 0; }));
    }
}

// A table behind a promoted filter loads nothing until a search; that first search shows the
// case's own selection among its rows, one or many, and a later search starts empty.
TEST_F(TableSelectHostTest, TheFirstFilteredSearchShowsTheCasesSelection) {
    LocalServer server;
    auto caseApi = std::make_shared<CaseApiServerModule>();
    server.install(caseApi);
    tableSelectHostParts(*caseApi);
    for (bool multi : {false, true}) {
        SCOPED_TRACE(multi ? "multi" : "single");
        HostHarness harness{server.url("/kxweb"), "OrderApp"};
        // P-2 is the case's selection in both forms, so each mode has the same row to find again.
        harness.build(formResponse(
            "[" + partsTable(multi, true) + "]",
            R"({"qxChosen": {"qxPartID": "P-2"}, "qxSelected": [{"qxPartID": "P-2"}]})"));
        auto table = tableSelectHostTable(harness);
        ASSERT_TRUE(table);
        harness.dispatchers->drain();
        EXPECT_TRUE(table->state()->allRecords.empty()) << "nothing loads before a search";
        ASSERT_EQ(table->state()->promotedFilters.size(), 1u);
        std::shared_ptr<view::FieldWidget> filter;
        // The state lists promoted filters by id; child() turns the id into a widget, and the
        // field to type into is somewhere below it.
        for (const view::WidgetPtr& widget :
             view::flatten(table->viewModel()->child(table->state()->promotedFilters.front())))
            if (auto field = std::dynamic_pointer_cast<view::FieldWidget>(widget))
                filter = field;
        ASSERT_TRUE(filter);
        // The intents follow the order of real typing: focus, then the value, then leaving the
        // field. The drain after them lets the value settle before applyFilters() is called.
        filter->viewModel()->onIntent(view::widget::field::Focus::instance());
        filter->viewModel()->onIntent(std::make_shared<view::widget::field::SetValue>("t"));
        filter->viewModel()->onIntent(std::make_shared<view::widget::field::Unfocus>(true));
        harness.dispatchers->drain();

        for (bool first : {true, false}) {
            SCOPED_TRACE(first ? "first search" : "second search");
            // Each search builds new rows.
            const std::vector<view::IdRef> before = table->state()->allRecords;
            table->applyFilters();
            // In the first search the table starts out empty, so having rows is enough. In the
            // second the old rows are still there and not loading, and only the new ids tell the
            // new result from them.
            ASSERT_TRUE(harness.drainUntil([&] {
                return !table->state()->loading && !table->state()->allRecords.empty() &&
                       table->state()->allRecords != before;
            }));
            // The key values are kept in a list parallel to allRecords: the id at position i
            // belongs to the row at position i.
            const std::vector<std::string>* ids =
                std::as_const(*table->viewModel())
                    .internalState()
                    .simpleTableSelect->allRecordIds.get("qxPartID");
            ASSERT_NE(ids, nullptr);
            const auto nut = std::find(ids->begin(), ids->end(), "P-2");
            ASSERT_NE(nut, ids->end());
            const std::vector<view::IdRef> all = table->state()->allRecords;
            std::vector<view::IdRef> expected;
            // The position is looked up because it depends on what the filter lets through: with
            // ids {"P-1", "P-2"} it would be 1. After the second search `expected` stays empty,
            // although P-2 is among the rows again.
            if (first)
                expected.push_back(all[static_cast<std::size_t>(nut - ids->begin())]);
            EXPECT_EQ(table->state()->selectedRecords, expected);
        }
        ASSERT_TRUE(
            harness.drainUntil([&] { return table->viewModel()->scope().activeTaskCount() == 0; }));
    }
}

}  // namespace
}  // namespace orvane::host_tests
