// A list view on a live screen over the local case API: its first page, typed filters (on the
// server after a pause, or among the items it holds), failed loads, and a screen that goes away
// while a page loads.

#include <gtest/gtest.h>

#include <algorithm>

#include "LoopbackServer/CaseApiServerModule.h"
#include "LoopbackServer/LocalServer.h"
#include "Orvane/Tests/UseCases/TreeHarness.h"
#include "Orvane/Tests/ViewModels/HostHarness.h"
#include "Orvane/Widgets/View/Intent.h"
#include "TestSupport/TestLabels.h"
#include "TestSupport/VeltraTest.h"

namespace orvane::host_tests {
namespace {

using testing::formResponse;
using testing::HostHarness;

constexpr const char* kOrdersReference =
    R"({"type": "reference", "config": {"name": "qxOrders", "type": "view"}})";
constexpr const char* kOrdersView = R"("qxOrders": {"type": "View", "name": "qxOrders",
    "classID": "Qx-Work", "config": {"template": "ListView", "label": "@L Orders",
      "title": "Orders", "referenceList": "D_qxOrders", "caseTypeReference": "Qx-Work-Order",
      "presets": [{"name": "qxDefault", "template": "Table", "children": [
        {"type": "Region", "name": "Columns", "children": [
          {"type": "TextInput", "config": {"value": "@P .qxName", "label": "@L Name"}}]}]}]},
    "children": []})";

// `queryable` picks the route typed text takes in these tests: with true it becomes a new POST to
// the data page, with false it is matched against the items already held and no request follows.
std::string ordersMetadata(bool queryable) {
    return std::string(R"({"classID": "Qx-Order", "className": "Order", "structure": "list",
        "isQueryable": )") +
           (queryable ? "true" : "false") + R"(, "isSearchable": false, "name": "D_qxOrders",
        "fields": [{"fieldID": "qxName", "name": "Name", "dataType": "Text", "category": "",
                    "isReadOnly": true}], "parameters": []})";
}

// `count` rows named "Order 1", "Order 2", ...
std::string orders(int count) {
    std::string rows = "[";
    // The comma goes in front of every row but the first, so orders(2) is two objects with one
    // comma between them and orders(0) is "[]". The name and the key carry the same number.
    for (int i = 1; i <= count; ++i)
        rows += (i > 1 ? "," : "") + std::string(R"({"qxName": "Order )") + std::to_string(i) +
                R"(", "qzInsKey": "QX-WORK O-)" + std::to_string(i) + "\"}";
    return rows + "]";
}

// Matches by prefix, so a message counts whatever follows the given word.
std::size_t countOf(const std::vector<std::string>& texts, const std::string& prefix) {
    return std::count_if(texts.begin(), texts.end(),
                         [&](const std::string& text) { return text.starts_with(prefix); });
}

// A test calls open() first, then drives the widget directly and checks three things: the state it
// publishes, the names its items display and the request bodies the server recorded. Queued work
// runs when the dispatchers are drained, and the typing pause passes when wait() moves the clock,
// so a check placed before either sees the old state.
class ListViewHostTest : public VeltraTest {
  protected:
    void open(bool queryable, int rows) {
        // Metadata and rows go in before the build, because the list's first load asks for them. A
        // test starts after that load, with one query already recorded.
        server.install(caseApi);
        caseApi->dataViews().setMetadata("D_qxOrders", ordersMetadata(queryable));
        caseApi->dataViews().setRows("D_qxOrders", orders(rows));
        harness.build(formResponse(std::string("[") + kOrdersReference + "]", "{}", kOrdersView));
        ASSERT_TRUE(list());
        settle();
    }
    // Searches the widget tree anew on each call and gives null when the screen has no list view,
    // which open() asserts against before anything dereferences it.
    std::shared_ptr<view::ListViewWidget> list() const {
        return std::dynamic_pointer_cast<view::ListViewWidget>(
            view::firstOrNull(harness.host->rootWidget(), [](const view::Widget& widget) {
                return dynamic_cast<const view::ListViewWidget*>(&widget) != nullptr;
            }));
    }
    // The reference points into the state that held_ keeps alive, and the next call replaces
    // held_. Read what is needed at once; do not keep the reference across another call, and that
    // includes settle(), which calls this method too.
    const view::ListViewState& state() const {
        held_ = list()->state();
        return *view::stateAs<view::ListViewState>(held_.get());
    }
    // The names the shown items display, in order.
    std::vector<std::string> shown() const {
        std::vector<std::string> names;
        for (const view::WidgetPtr& record : list()->records())
            for (const view::WidgetPtr& widget : view::flatten(record, true)) {
                // `held` owns the state while `field` points into it. Widgets with another kind of
                // state are skipped, and since the table has one column each item adds one name,
                // which is why tests use shown().size() as the number of items.
                view::WidgetStatePtr held = widget->state();
                if (const auto* field = view::stateAs<view::FieldState>(held.get()))
                    names.push_back(field->value);
            }
        return names;
    }
    // The first page load of open() is included, so a test that has done nothing else sees a size
    // of 1 and finds its own first query at index 1.
    std::vector<std::string> queries() const {
        std::vector<std::string> bodies;
        for (const RecordedRequest& request :
             server.requests("POST", caseApi->apiPath() + "/data_views/D_qxOrders"))
            bodies.push_back(request.body);
        return bodies;
    }
    // Runs the queues until no list load is pending.
    void settle(std::source_location where = std::source_location::current()) {
        // The default argument is evaluated where settle() is called, so `where` names the line in
        // the test and not this one.
        EXPECT_TRUE(harness.drainUntil([&] { return !state().loading; }, where));
    }
    void wait(int milliseconds) {
        // The clock moves first, then the drain runs what has come due.
        clock().advance(std::chrono::milliseconds(milliseconds));
        harness.dispatchers->drain();
    }

    // A refresh of 60 orders, optionally after the second page was loaded: the list starts over
    // at its first page, the items it held are destroyed and the new ones wired in. The user's
    // refresh is a parameter change; a reload of the screen shows the list again.
    void refreshSixtyOrders(bool loadMoreFirst, bool byShow) {
        // A page holds 50 items, so 60 rows leave ten for a second page: enough to show both
        // paging and the return to the first page.
        open(true, 60);
        if (loadMoreFirst) {
            list()->loadMore();
            ASSERT_TRUE(harness.drainUntil([&] { return shown().size() == 60u; }));
            ASSERT_EQ(shown().size(), 60u);
            EXPECT_FALSE(state().moreItemsAvailable);
        }
        // Paging adds items without wiring anything new.
        EXPECT_EQ(countOf(harness.engine->sent, "StructureChanged"), 1u);
        // A copy, not a reference: it keeps the old items alive after the list has dropped them,
        // so that their scopes can still be asked below.
        const std::vector<view::WidgetPtr> former = *list()->viewModel()->children();
        const std::size_t requests = queries().size();
        if (byShow)
            list()->viewModel()->onIntent(std::make_shared<view::widget::refreshable::Show>(false));
        else
            list()->refresh();
        // An idle list alone proves nothing here, as it is also idle before the refresh starts.
        // The extra query shows that the refresh reached the server.
        ASSERT_TRUE(harness.drainUntil(
            [&] { return queries().size() == requests + 1 && !state().loading; }));
        settle();
        EXPECT_EQ(shown().size(), 50u);
        ASSERT_FALSE(shown().empty());
        EXPECT_EQ(shown().front(), "Order 1");
        EXPECT_TRUE(state().moreItemsAvailable);
        EXPECT_EQ(list()->viewModel()->children()->size(), 50u);
        // One message for the first load and one for the refresh. The total is 2 with or without
        // loadMore(), since the second page sends none.
        EXPECT_EQ(countOf(harness.engine->sent, "StructureChanged"), 2u);
        for (const view::WidgetPtr& item : former)
            EXPECT_TRUE(item->viewModel()->scope().isDisposed()) << item->id().toString();
        for (const view::WidgetPtr& item : *list()->viewModel()->children())
            EXPECT_FALSE(item->viewModel()->scope().isDisposed()) << item->id().toString();
        // Paging goes on from the first page.
        list()->loadMore();
        ASSERT_TRUE(harness.drainUntil([&] { return shown().size() == 60u; }));
        EXPECT_EQ(shown().size(), 60u);
        // Lets the list's tasks end before the fixture takes down the harness and the server.
        ASSERT_TRUE(harness.drainUntil(
            [&] { return list()->viewModel()->scope().activeTaskCount() == 0; }));
    }

    // The order of these members matters: harness reads server.url() while it is constructed, and
    // as members are destroyed in reverse, it goes before the server does.
    LocalServer server;
    std::shared_ptr<CaseApiServerModule> caseApi = std::make_shared<CaseApiServerModule>();
    HostHarness harness{server.url("/kxweb"), "OrderApp"};
    mutable view::WidgetStatePtr held_;
};
VELTRA_FIXTURE_STARTS_SERVERS(ListViewHostTest);

TEST_F(ListViewHostTest, TypingFiltersOnTheServerOnceThePauseIsOver) {
    open(true, 3);
    for (const char* text : {"O", "Or", "Order 2"}) {
        list()->filter(text);
        // Takes the text in before the clock moves, so that its pause is counted from here.
        harness.dispatchers->drain();
        wait(300);
    }
    // Each keystroke cancelled the wait of the one before.
    EXPECT_EQ(queries().size(), 1u);
    // 300 ms have passed since "Order 2". These 199 make 499 and nothing is sent; one more makes
    // 500 and the query goes out. Counted from the first text it would have been due long before.
    wait(199);
    EXPECT_EQ(queries().size(), 1u);
    wait(1);
    settle();
    ASSERT_EQ(queries().size(), 2u);
    EXPECT_NE(queries()[1].find("Order 2"), std::string::npos) << queries()[1];
    // The quotes are part of the search text: without them "Or" would be found inside "Order 2".
    EXPECT_EQ(queries()[1].find("\"Or\""), std::string::npos) << queries()[1];
    EXPECT_EQ(shown(), std::vector<std::string>{"Order 2"});
    // Filters wire in nothing new.
    EXPECT_EQ(countOf(harness.engine->sent, "StructureChanged"), 1u);

    // The same text again asks nothing.
    list()->filter("Order 2");
    harness.dispatchers->drain();
    // Twice the 500 ms pause, so a query waiting for it would have been sent by now.
    wait(1000);
    EXPECT_EQ(queries().size(), 2u);
}

TEST_F(ListViewHostTest, WithoutRemoteFilteringTheListFiltersTheItemsItHolds) {
    open(false, 3);
    // The number of children stays the same under each filter: items that do not match leave the
    // state but are not destroyed, so the empty text can bring them back without a load.
    const std::size_t children = list()->viewModel()->children()->size();
    struct Case {
        const char* text;
        std::vector<std::string> shown;
    };
    // The order of the cases counts. "ORDER" after "order 2" shows that a filter starts from all
    // items held, not from the last result, and that letter case is ignored; the empty text after
    // "zz" shows the way back from no match.
    const Case cases[] = {
        {"order 2", {"Order 2"}},
        {"ORDER", {"Order 1", "Order 2", "Order 3"}},
        {"zz", {}},
        {"", {"Order 1", "Order 2", "Order 3"}},
    };
    for (const Case& c : cases) {
        list()->filter(c.text);
        ASSERT_TRUE(harness.drainUntil([&] { return shown() == c.shown; }));
        EXPECT_EQ(shown(), c.shown) << c.text;
        EXPECT_EQ(list()->viewModel()->children()->size(), children) << c.text;
        EXPECT_FALSE(state().moreItemsAvailable);
    }
    EXPECT_EQ(queries().size(), 1u);
    // A local filter ends paging: there is no next page to ask for.
    list()->loadMore();
    harness.dispatchers->drain();
    EXPECT_EQ(queries().size(), 1u);
}

TEST_F(ListViewHostTest, AFailedLoadKeepsTheItemsShown) {
    // More rows than one page holds, so that "load more" has a page to ask for.
    open(true, 60);
    const std::string path = "/data_views/D_qxOrders";
    for (const char* step : {"refresh", "load more"}) {
        // One failure is queued per step and used up by that step's query, so the load after the
        // loop gets real rows.
        caseApi->enqueueAnswer("POST", path, {500, R"({"errorDetails": []})", {}});
        if (std::string(step) == "refresh")
            list()->refresh();
        else
            list()->loadMore();
        harness.dispatchers->drain();
        // open() has made one query already, so for the refresh a second one means that the
        // failing request was sent.
        ASSERT_TRUE(harness.drainUntil([&] { return !state().loading && queries().size() > 1; }));
        settle();
        EXPECT_FALSE(state().loading) << step;
        EXPECT_EQ(shown().size(), 50u) << step;
        EXPECT_TRUE(state().moreItemsAvailable) << step;
        EXPECT_TRUE(state().error) << step;
    }
    // Paging goes on where it was.
    list()->loadMore();
    // The failed attempt did not move the paging position: this load brings rows 51 to 60, and its
    // success clears the error.
    ASSERT_TRUE(harness.drainUntil([&] { return shown().size() == 60u; }));
    EXPECT_EQ(shown().size(), 60u);
    EXPECT_EQ(state().error, std::nullopt);
}

// A first load that fails is no empty list: the state says why until a load succeeds, and a
// filter among the items held does not hide it.
TEST_F(ListViewHostTest, AFirstLoadThatFailsSaysWhyUntilALoadSucceeds) {
    // Queued before open(), because the first load happens in there and has to meet this answer.
    caseApi->enqueueAnswer("POST", "/data_views/D_qxOrders", {500, R"({"errorDetails": []})", {}});
    // Not queryable, so the filter below stays local and starts no load that could change the
    // error.
    open(false, 3);
    EXPECT_FALSE(state().loading);
    EXPECT_TRUE(state().items.empty());
    ASSERT_TRUE(state().error);
    ASSERT_TRUE(state().error->error);
    list()->filter("Order");
    harness.dispatchers->drain();
    EXPECT_TRUE(state().error) << "a local filter";

    list()->refresh();
    // "Order" matches all three names, so 3 is the right count whether or not the filter is still
    // applied after the refresh.
    ASSERT_TRUE(harness.drainUntil([&] { return shown().size() == 3u; }));
    EXPECT_EQ(shown().size(), 3u);
    EXPECT_EQ(state().error, std::nullopt);
}

TEST_F(ListViewHostTest, ARefreshReplacesTheItemsAndWiresInTheNewOnes) {
    // The flags are loadMoreFirst and byShow. Here the refresh replaces the 50 items of the first
    // page; the two tests below hold 60 when it comes.
    refreshSixtyOrders(false, false);
}

TEST_F(ListViewHostTest, ARefreshAfterLoadMoreStartsOverAtTheFirstPage) {
    refreshSixtyOrders(true, false);
}

TEST_F(ListViewHostTest, AListShownAgainAfterLoadMoreStartsOverAtTheFirstPage) {
    refreshSixtyOrders(true, true);
}

TEST_F(ListViewHostTest, AScreenGoneWhileAPageLoadsTakesNothingIn) {
    open(true, 3);
    // Set after open(), or the first load would be held as well. The server records the held
    // request but does not answer it until the gate opens, which leaves room for the screen to go
    // away in between.
    std::shared_ptr<TestGate> gate = caseApi->hold("POST", "/data_views/D_qxOrders");
    // Keeps the widget alive past onDestroy(), so the checks below do not depend on finding it
    // through the screen.
    const std::shared_ptr<view::ListViewWidget> shownList = list();
    const view::WidgetStatePtr before = shownList->state();
    const std::size_t sent = harness.engine->sent.size();
    shownList->refresh();
    // The screen may go only once the request is with the server; earlier, there would be no load
    // under way to cancel.
    ASSERT_TRUE(harness.drainUntil([&] { return queries().size() == 2u; }));
    harness.host->onDestroy();
    harness.dispatchers->drain();
    EXPECT_TRUE(shownList->viewModel()->scope().isDisposed());
    gate->open();
    // The cancelled load ends once its answer is in, and publishes nothing.
    ASSERT_TRUE(
        harness.drainUntil([&] { return shownList->viewModel()->scope().activeTaskCount() == 0; }));
    EXPECT_EQ(harness.engine->sent.size(), sent);
    EXPECT_EQ(view::stateAs<view::ListViewState>(shownList->state().get())->items,
              view::stateAs<view::ListViewState>(before.get())->items);
}

}  // namespace
}  // namespace orvane::host_tests
