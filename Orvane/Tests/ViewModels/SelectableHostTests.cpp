// An auto-complete of cities on a live screen over the local case API: its first page and the
// next, typed text filtered on the server after a pause or among the options it holds, and the
// selected option repaired from the data source when the value changes.

#include <gtest/gtest.h>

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

// Code is the value kept in .qxCity and Label the text offered for it. The input reaches this data
// source through "@ASSOCIATED .qxCity", so the field name has to be the same in both strings.
constexpr const char* kAutoCityField =
    R"({"qxCity": {"classID": "Qx-Work", "type": "Text", "datasource": {"tableType": "DataPage",
        "name": "D_qxCities", "propertyForValue": ".Code", "propertyForDisplayText": ".Label",
        "parameters": []}}})";
constexpr const char* kAutoCityInput =
    R"({"type": "AutoComplete", "config": {"value": "@P .qxCity", "label": "@L City",
        "datasource": "@ASSOCIATED .qxCity"}})";

// With `queryable` false the list of cities is still loaded, but typed text is matched against the
// options held and sends no query.
std::string citiesMetadata(bool queryable) {
    return std::string(R"({"classID": "Qx-City", "className": "City", "structure": "list",
        "isQueryable": )") +
           (queryable ? "true" : "false") + R"(, "isSearchable": false, "name": "D_qxCities",
        "fields": [{"fieldID": "Code", "name": "Code", "dataType": "Text", "category": "",
                    "isReadOnly": true},
                   {"fieldID": "Label", "name": "Label", "dataType": "Text", "category": "",
                    "isReadOnly": true}], "parameters": []})";
}

// `count` cities "City 1" (code "C1"), "City 2", ...
std::string cities(int count) {
    std::string rows = "[";
    // Code and label share one number, so cities(2) pairs "C1" with "City 1" and "C2" with "City
    // 2". A count of 0 gives "[]".
    for (int i = 1; i <= count; ++i)
        rows += (i > 1 ? "," : "") + std::string(R"({"Code": "C)") + std::to_string(i) +
                R"(", "Label": "City )" + std::to_string(i) + "\"}";
    return rows + "]";
}

class SelectableHostTest : public VeltraTest {
  protected:
    // Runs before the members are destroyed, so the harness and the server are still there for the
    // tasks to finish. If the screen was never built as expected there is no field, and nothing to
    // wait for.
    ~SelectableHostTest() override {
        if (city()) {
            EXPECT_TRUE(harness.drainUntil(
                [&] { return city()->viewModel()->scope().activeTaskCount() == 0; }));
        }
    }
    // `value` is the case's city code when the screen opens; an empty string opens it with no city
    // chosen.
    void open(bool queryable, int rows, const std::string& value) {
        server.install(caseApi);
        caseApi->dataViews().setMetadata("D_qxCities", citiesMetadata(queryable));
        caseApi->dataViews().setRows("D_qxCities", cities(rows));
        harness.build(formResponse(std::string("[") + kAutoCityInput + "]",
                                   R"({"qxCity": ")" + value + "\"}", "", kAutoCityField));
        ASSERT_TRUE(city());
        settle();
    }
    std::shared_ptr<view::SelectableWidget> city() const {
        return std::dynamic_pointer_cast<view::SelectableWidget>(harness.named("qxCity"));
    }
    std::vector<std::string> offered() const {
        std::vector<std::string> labels;
        for (const view::SelectableOption& option : city()->state()->options)
            labels.push_back(option.primaryDisplay);
        return labels;
    }
    std::string selected() const {
        const auto& option = city()->state()->selectedOption;
        return option ? option->primaryDisplay : "none";
    }
    // Opening can cost more than the first page's query, since the option for a value beyond that
    // page is asked for separately. Tests therefore compare with a count taken beforehand.
    std::vector<std::string> queries() const {
        std::vector<std::string> bodies;
        for (const RecordedRequest& request :
             server.requests("POST", caseApi->apiPath() + "/data_views/D_qxCities"))
            bodies.push_back(request.body);
        return bodies;
    }
    void settle(std::source_location where = std::source_location::current()) {
        EXPECT_TRUE(harness.drainUntil(
            [&] {
                // Both conditions are needed: a task of the field, such as the lookup of its
                // selected option, may still be running when the options are no longer loading.
                return !city()->state()->loading &&
                       city()->viewModel()->scope().activeTaskCount() == 0;
            },
            where));
    }
    void wait(int milliseconds) {
        clock().advance(std::chrono::milliseconds(milliseconds));
        harness.dispatchers->drain();
    }

    // The server has to come before the harness, which takes its address during construction.
    LocalServer server;
    std::shared_ptr<CaseApiServerModule> caseApi = std::make_shared<CaseApiServerModule>();
    HostHarness harness{server.url("/kxweb"), "OrderApp"};
};
VELTRA_FIXTURE_STARTS_SERVERS(SelectableHostTest);

TEST_F(SelectableHostTest, OptionsArrivePageByPageAndTypedTextFiltersOnTheServer) {
    // The first page holds 50 of the 60 cities, and "C2" is among them.
    open(true, 60, "C2");
    EXPECT_EQ(offered().size(), 50u);
    EXPECT_TRUE(city()->state()->moreOptionsAvailable);
    EXPECT_EQ(selected(), "City 2");

    city()->loadMore();
    ASSERT_TRUE(harness.drainUntil([&] { return offered().size() == 60u; }));
    settle();
    ASSERT_EQ(offered().size(), 60u);
    EXPECT_EQ(offered().back(), "City 60");
    EXPECT_FALSE(city()->state()->moreOptionsAvailable);

    const std::size_t before = queries().size();
    for (const char* text : {"C", "City", "City 12"}) {
        city()->filter(text);
        harness.dispatchers->drain();
        wait(300);
    }
    // Only the last text, once the pause is over, and from the first page.
    EXPECT_EQ(queries().size(), before);
    // With the 300 ms from the loop this makes 500 since "City 12". The two texts before it each
    // had only 300 before the next one replaced them.
    wait(200);
    ASSERT_TRUE(harness.drainUntil([&] { return queries().size() == before + 1; }));
    settle();
    ASSERT_EQ(queries().size(), before + 1);
    EXPECT_NE(queries().back().find("City 12"), std::string::npos) << queries().back();
    // Two pages were loaded before the filter, yet its query asks for page 1: new text starts
    // paging over.
    EXPECT_NE(queries().back().find("\"pageNumber\":1"), std::string::npos) << queries().back();
    EXPECT_EQ(offered(), (std::vector<std::string>{"City 12"}));
    // The value stays through a filter.
    EXPECT_EQ(city()->state()->value, "C2");
}

TEST_F(SelectableHostTest, WithoutRemoteFilteringTheOptionsHeldAreFiltered) {
    open(false, 3, "");
    ASSERT_EQ(offered().size(), 3u);
    const std::size_t before = queries().size();
    struct Case {
        const char* text;
        std::vector<std::string> offered;
    };
    // Run in this order, "CITY" widens the result of "city 2" and the empty text restores all
    // options after "zz" left none, so each filter works on the full set held.
    for (const Case& c : {Case{"city 2", {"City 2"}}, Case{"CITY", {"City 1", "City 2", "City 3"}},
                          Case{"zz", {}}, Case{"", {"City 1", "City 2", "City 3"}}}) {
        city()->filter(c.text);
        ASSERT_TRUE(harness.drainUntil([&] { return offered() == c.offered; })) << c.text;
        EXPECT_EQ(offered(), c.offered) << c.text;
        EXPECT_FALSE(city()->state()->loading) << c.text;
    }
    EXPECT_EQ(queries().size(), before);
    // A local filter ends paging.
    city()->loadMore();
    // Runs whatever loadMore() queued, so that the count below is taken after it.
    harness.dispatchers->drain();
    EXPECT_EQ(queries().size(), before);
}

TEST_F(SelectableHostTest, AChangedValueIsLookedUpAndAValueTheSourceLacksGoes) {
    // "C55" is not on the first page: the data source is asked for it alone.
    open(true, 60, "C55");
    // City 55 is in the second page's range, 51 to 60, which has not been loaded here.
    EXPECT_EQ(selected(), "City 55");
    struct Case {
        const char* value;
        const char* kept;
        const char* selected;
    };
    // "C3" is on the first page and "C58" is beyond it, and both end up selected. No row has "Q9",
    // so the value is emptied along with the selection; typing an empty value ends in the same
    // state.
    for (const Case& c : {Case{"C3", "C3", "City 3"}, Case{"C58", "C58", "City 58"},
                          Case{"Q9", "", "none"}, Case{"", "", "none"}}) {
        SCOPED_TRACE(c.value);
        harness.type("qxCity", c.value);
        // The lookup goes on after type() returns; value and selection are compared only when it
        // is over.
        settle();
        EXPECT_EQ(city()->state()->value, c.kept);
        EXPECT_EQ(selected(), c.selected);
        EXPECT_FALSE(city()->state()->loading);
    }
}

}  // namespace
}  // namespace orvane::host_tests
