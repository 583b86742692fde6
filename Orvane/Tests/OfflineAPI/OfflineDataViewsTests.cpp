// Data views answered from the store: the data page's rows paged while they are read, stored
// records sorted, filtered, reduced and paged in memory, snapshots by their parameters' digest,
// single pages and metadata; and the server when the store lacks the data.

#include <gtest/gtest.h>

#include <algorithm>

#include "Orvane/OfflineAPI/Utils/PageValues.h"
#include "Orvane/Tests/OfflineAPI/OfflineTestSupport.h"
#include "TestSupport/VeltraTest.h"

namespace orvane::testing {
namespace {

using offline::decodePage;
using Query = DataViewsRequest::Query;

// The tests post data view requests through the root against a store loaded from the fixture, and
// compare the rows, counts and messages that come back. Depending on the view, rows come from
// stored records, from a snapshot or from the rows set on the store, and the same filter and
// paging settings are applied to them. The server's list of seen requests shows whether the store
// answered or the request was passed on. A fixture changed after construction must be loaded again
// before the next request.
class OfflineDataViewsTest : public VeltraTest {
  protected:
    OfflineDataViewsTest() { load(*tree.store, fixture); }

    Response<ZTDataViewsResponse, HeadersContainer::Empty> post(const std::string& name,
                                                                DataViewsRequest request) {
        return test::awaitTask(tree.root()->dataViews()->id(name)->post(std::move(request)));
    }
    // A row without the key gives "-" instead of being skipped, so the values stay aligned with
    // the rows and a lost field shows up in the comparison.
    static std::vector<std::string> valuesOf(const ZTDataViewsResponse& response,
                                             const std::string& key) {
        std::vector<std::string> values;
        for (const auto& row : response.data())
            values.push_back(offline::getStringOrNull(*row, key).value_or("-"));
        return values;
    }

    OfflineCaseFixture fixture = OfflineCaseFixture::make();
    OfflineTree tree;
};

TEST_F(OfflineDataViewsTest, FollowedCasesAreNoneAndMissingMetadataAsksTheServer) {
    auto followed = post("D_qxGetAllFollowedCases", DataViewsRequest());
    ASSERT_TRUE(followed.isSuccess());
    EXPECT_EQ(followed.success()->value.resultCount, 0);
    EXPECT_TRUE(followed.success()->value.data().empty());
    post("D_qxUnknown", DataViewsRequest());
    // The single request belongs to the unknown view, so the followed cases were answered without
    // the server.
    ASSERT_EQ(tree.server->seen().size(), 1u);
    EXPECT_EQ(tree.server->seen()[0].request, "POST /data_views/D_qxUnknown");
    // Asking the server for what the store lacks is the offline API's way: no warning.
    EXPECT_TRUE(tree.logger->has(
        "DEBUG Insufficient data to process POST dataViews.id(D_qxUnknown) [error]"));
    EXPECT_FALSE(tree.logger->has(
        "WARN Insufficient data to process POST dataViews.id(D_qxUnknown) [error]"));
    // Although it is a POST, a data view query changes nothing, so its fallback is not followed by
    // another synchronisation.
    EXPECT_EQ(tree.store->synchronizations(), 1);
}

TEST_F(OfflineDataViewsTest, StoredRecordsAreSortedFilteredReducedAndPaged) {
    // Customers 1..25 (and a second copy of 21): city by i % 5, score i % 7.
    struct Customer {
        int number;
        std::string city;
        int score;
    };
    // Indexes 0 and 4 are both Oslo. Leaving Oslo out removes two of every five customers, so 15
    // of the 25 remain.
    const char* cities[] = {"Oslo", "Bergen", "Tromso", "Bergen", "Oslo"};
    std::vector<Customer> expected;
    for (int i = 1; i <= 25; ++i) {
        if (std::string(cities[i % 5]) != "Oslo")
            expected.push_back(Customer{i, cities[i % 5], i % 7});
    }
    // The sort is stable, so customers with equal city and score stay in number order, and the
    // store's result must break ties in the same way. Bergen comes out as 6, 13, 11, 18, 3, 16,
    // 23, 1, 8, 21.
    std::stable_sort(expected.begin(), expected.end(), [](const Customer& a, const Customer& b) {
        return a.city != b.city ? a.city < b.city : a.score > b.score;
    });
    ASSERT_EQ(expected.size(), 15u);

    Query query(true, {Query::Select{"qyName"}},
                {Query::SortBy{"qyCity", "ASC"}, Query::SortBy{"qyScore", "DESC"}});
    auto page = post(OfflineCaseFixture::customersView,
                     DataViewsRequest({decodePage(R"({"excludedCity":"Oslo"})")},
                                      DataViewsRequest::Paging{2, 5}, query));
    ASSERT_TRUE(page.isSuccess()) << failureBody(page);
    const auto& value = page.success()->value;
    std::vector<std::string> names;
    // Page 2 with 5 rows covers indexes 5 to 9, which are customers 16, 23, 1, 8 and 21.
    for (std::size_t i = 5; i < 10; ++i)
        names.push_back("Customer " + std::to_string(expected[i].number));
    EXPECT_EQ(valuesOf(value, "qyName"), names);
    EXPECT_EQ(value.pageNumber, 2);
    EXPECT_EQ(value.pageSize, 5);
    // A page of stored records carries no count, while the request without paging below reports
    // 25.
    EXPECT_EQ(value.resultCount, std::nullopt);
    // Only qyName was selected, but the two sort fields and the class stay in the row as well.
    EXPECT_EQ(value.data().front()->keys(),
              (std::vector<std::string>{"qxObjClass", "qyName", "qyCity", "qyScore"}));

    auto all = post(OfflineCaseFixture::customersView,
                    DataViewsRequest({decodePage("{}")}, std::nullopt, Query(true)));
    EXPECT_EQ(all.success()->value.resultCount, 25);  // no report filter, the copy removed
    auto joined = valuesOf(all.success()->value, "qyJoined");
    EXPECT_EQ(joined.front(), "2023-01-01");  // converted by its field type

    // Page 4 would begin at index 15, just past the 15 matching rows. That is a success with no
    // rows, not a failure.
    auto last = post(OfflineCaseFixture::customersView,
                     DataViewsRequest({decodePage(R"({"excludedCity":"Oslo"})")},
                                      DataViewsRequest::Paging{4, 5}, query));
    EXPECT_TRUE(last.success()->value.data().empty());
    EXPECT_TRUE(tree.server->seen().empty());
}

TEST_F(OfflineDataViewsTest, TheSnapshotOfTheParametersIsFoundByItsDigest) {
    Query query(false, {Query::Select{"qyName"}});
    // The parameters choose the snapshot: NO leads to a stored one with two rows. SE, asked for
    // below, has none, so that request goes to the server.
    auto snapshot =
        post(OfflineCaseFixture::regionsView,
             DataViewsRequest({decodePage(R"({"country":"NO"})")}, std::nullopt, query));
    ASSERT_TRUE(snapshot.isSuccess()) << failureBody(snapshot);
    EXPECT_EQ(snapshot.success()->value.resultCount, 2);
    EXPECT_EQ(snapshot.success()->value.data().front()->toString(),
              R"({"qxObjClass":"QX-Data-Region","qyName":"Nord"})");
    post(OfflineCaseFixture::regionsView,
         DataViewsRequest({decodePage(R"({"country":"SE"})")}, std::nullopt, query));
    ASSERT_EQ(tree.server->seen().size(), 1u);
}

TEST_F(OfflineDataViewsTest, TheDataPagesRowsAreFilteredAndPagedWhileRead) {
    std::vector<Row> rows;
    // 600 rows are more than a request without paging returns, which the last check of this test
    // relies on.
    for (int i = 1; i <= 600; ++i)
        rows.push_back(Row{"L-" + std::to_string(i)});
    tree.store->setRows({"qyLineID"}, rows);
    const auto parameters = std::vector<PageRef>{decodePage(R"({"status":"open"})")};
    auto page = post(OfflineCaseFixture::orderLinesView,
                     DataViewsRequest(parameters, DataViewsRequest::Paging{3, 20}));
    ASSERT_TRUE(page.isSuccess()) << failureBody(page);
    auto ids = valuesOf(page.success()->value, "qyLineID");
    ASSERT_EQ(ids.size(), 20u);
    // Page 3 with 20 rows skips the first 40, so it runs from L-41 to L-60. The count reported is
    // that of the page, 20, not of all 600 rows.
    EXPECT_EQ(ids.front(), "L-41");
    EXPECT_EQ(ids.back(), "L-60");
    EXPECT_EQ(page.success()->value.resultCount, 20);

    // The logic "1" refers to the condition stored under the key "1".
    Query filtered;
    filtered.filter = Query::Filter(
        "1",
        decodePage(
            R"({"1":{"lhs":{"field":"qyLineID"},"comparator":"ENDSWITH","rhs":{"value":"5"}}})"));
    auto endsWith5 = post(OfflineCaseFixture::orderLinesView,
                          DataViewsRequest(parameters, DataViewsRequest::Paging{2, 3}, filtered));
    // Filtering comes before paging. The matches are L-5, L-15, L-25, L-35, L-45, L-55 and so on,
    // and page 2 of three starts at the fourth. Paging first would have left L-5 alone from rows 4
    // to 6.
    EXPECT_EQ(valuesOf(endsWith5.success()->value, "qyLineID"),
              (std::vector<std::string>{"L-35", "L-45", "L-55"}));

    // The condition has no rhs. It is ignored and does not fail the query, so the rows come back
    // unfiltered, cut off at 500 of the 600.
    Query unusable;
    unusable.filter =
        Query::Filter("1", decodePage(R"({"1":{"lhs":{"field":"qyLineID"},"comparator":"="}})"));
    auto unpaged = post(OfflineCaseFixture::orderLinesView,
                        DataViewsRequest(parameters, std::nullopt, unusable));
    EXPECT_EQ(unpaged.success()->value.resultCount, 500);
}

TEST_F(OfflineDataViewsTest, ReportFiltersWithFunctionsFailTheQuery) {
    // The left operand is marked as a function, here with "TRUE" in capitals. Such a filter fails
    // the query with a 500; the rows are not returned unfiltered, and the server is not asked.
    fixture.setItem("DATAVIEW-REPORT-DEFINITION", "D_QXCUSTOMERS",
                    R"({"qyFilterLogic":"1","qyFilter":[
{"qyLogicLabel":"1","qyDataType":"Text","qyFilterName":".qyCity","qyFilterOperation":"=",
 "qyFilterValue":"x","qyIsLeftOperandAFunction":"TRUE","qyIsRightOperandAFunction":"false"}]})");
    load(*tree.store, fixture);
    auto failed = post(OfflineCaseFixture::customersView,
                       DataViewsRequest({decodePage(R"({"excludedCity":"Oslo"})")}));
    EXPECT_EQ(failureMessage(failed),
              "500 Unexpected problem occurred while processing POST dataViews.id(D_qxCustomers)");
    EXPECT_TRUE(tree.server->seen().empty());
}

TEST_F(OfflineDataViewsTest, SinglePagesAndMetadata) {
    // The stored page has three more entries besides qyMode: its parameters, error page and source
    // page. They must not appear in the reply.
    tree.store->putItem("SINGLE-PAGE-DATAVIEW", "D_QXSETTINGS",
                        R"({"qyMode":"x","qxDPParameters":{},"qyErrorPage":"e","qySourcePage":1})");
    auto single = test::awaitTask(tree.root()
                                      ->dataViews()
                                      ->id("D_qxSettings")
                                      ->get(std::make_shared<const DataViewParameter>()));
    ASSERT_TRUE(single.isSuccess()) << failureBody(single);
    EXPECT_EQ(single.success()->value->toString(), R"({"qyMode":"x"})");
    // The same page with parameters is not answered from the store but passed on. The one request
    // seen below is this one, so the plain read before it stayed local.
    test::awaitTask(tree.root()
                        ->dataViews()
                        ->id("D_qxSettings")
                        ->get(std::make_shared<const DataViewParameter>(R"({"a":1})")));
    EXPECT_TRUE(
        tree.logger->has("WARN Unsupported Parametrised request GET dataViews.id(D_qxSettings)"));
    ASSERT_EQ(tree.server->seen().size(), 1u);

    auto metadata = test::awaitTask(
        tree.root()->dataViews()->id(OfflineCaseFixture::customersView)->metadata()->get());
    ASSERT_TRUE(metadata.isSuccess()) << failureBody(metadata);
    EXPECT_EQ(metadata.success()->value.links.get("self")->href, "/data_views/D_qxCustomers");
    EXPECT_EQ(metadata.success()->value.fields.size(), 4u);
    // The exception comes from the call itself, so there is no task to await.
    EXPECT_THROW(tree.root()->dataViews()->id("D_qxCustomers")->count(),
                 UnsupportedOperationException);
}

}  // namespace
}  // namespace orvane::testing
