// The repository's requests as the local server receives them: paths, view types, If-Match,
// failures as values, and the two case fetchers.

#include <gtest/gtest.h>

#include "Orvane/CaseClient/Repository.h"
#include "Orvane/Tests/CaseClient/CaseClientFixture.h"

namespace orvane::testing {
namespace {

class RepositoryIntegrationTest : public CaseClientTest {
  protected:
    Storage storage{client, std::make_shared<StorageCaseAurivoFetcher>(client)};

    RecordedRequest last(const std::string& method, const std::string& path) const {
        const auto sent = requests(method, path);
        EXPECT_EQ(sent.size(), 1u) << method << " " << path;
        return sent.empty() ? RecordedRequest{} : sent.back();
    }
};

TEST_F(RepositoryIntegrationTest, AdvanceFormSendsEachFormWithIfMatch) {
    const std::vector<FormField> fields;
    const std::string etag = caseApi->currentETag();
    const auto advanced = test::awaitTask(storage.advanceForm(
        AdvanceAssignment{etag, "A-1", "Review", std::nullopt, {{"qyApprovalResult", "Approved"}}},
        fields));
    ASSERT_TRUE(advanced.isSuccess());
    const auto patch = last("PATCH", "/assignments/A-1/actions/Review");
    EXPECT_EQ(patch.header("If-Match"), etag);
    EXPECT_EQ(patch.query, "viewType=form");
    EXPECT_EQ(patch.body, R"({"content":{"qyApprovalResult":"Approved"}})");

    caseApi->setAnswer("PATCH", "/assignments/A-1/navigation_steps/previous", {200, "{}", {}});
    test::awaitTask(
        storage.advanceForm(AdvanceNavigateToStep{"\"s\"", "A-1", "previous", {}}, fields));
    EXPECT_EQ(last("PATCH", "/assignments/A-1/navigation_steps/previous").header("If-Match"),
              "\"s\"");

    const std::string current = caseApi->currentETag();
    const auto caseWide = test::awaitTask(
        storage.advanceForm(AdvanceCase{current, "/cases/O-1001/actions/qxEdit", {}}, fields));
    ASSERT_TRUE(caseWide.isSuccess());
    EXPECT_EQ(last("PATCH", "/cases/O-1001/actions/qxEdit").query, "viewType=form");

    const auto stale = test::awaitTask(
        storage.advanceForm(AdvanceCase{"\"old\"", "/cases/O-1001/actions/qxEdit", {}}, fields));
    ASSERT_TRUE(stale.httpFailure());
    EXPECT_EQ(stale.httpFailure()->code, 409);
}

TEST_F(RepositoryIntegrationTest, OtherRequestsAndTheirViewTypes) {
    ASSERT_TRUE(test::awaitTask(storage.openAssignment("/assignments/A-1")).isSuccess());
    EXPECT_EQ(last("GET", "/assignments/A-1").query, "viewType=form");
    ASSERT_TRUE(test::awaitTask(storage.releaseLock("O-1001")).isSuccess());
    EXPECT_EQ(last("DELETE", "/cases/O-1001/updates").query, "viewType=none");
    const auto created = test::awaitTask(storage.createCase("Org-App-Work-Order", "qyStartCase"));
    ASSERT_TRUE(created.isSuccess());
    EXPECT_EQ(created.success()->code, 200);  // the server's 201
    test::awaitTask(storage.createCase("Org-App-Work-Order", "qyOtherFlow"));
    const auto posts = requests("POST", "/cases");
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].body, R"({"caseTypeID":"Org-App-Work-Order","content":{}})");
    EXPECT_EQ(posts[1].body, posts[0].body);
    ASSERT_TRUE(test::awaitTask(storage.menu("mobile")).isSuccess());
    test::awaitTask(storage.environmentInfo(std::nullopt));
    test::awaitTask(storage.environmentInfo("qxPortal"));
    const auto info = requests("GET", "/environmentInfo");
    ASSERT_EQ(info.size(), 2u);
    EXPECT_EQ(info[0].query, "");
    EXPECT_EQ(info[1].query, "portal=qxPortal");
    EXPECT_EQ(test::awaitTask(storage.openAssignment("/nowhere/x")).httpFailure()->code, 404);
}

TEST_F(RepositoryIntegrationTest, DataViewsAndPages) {
    ASSERT_TRUE(test::awaitTask(storage.data("D_qxOrders", SerializablePage::make(), std::nullopt,
                                             std::nullopt))
                    .isSuccess());
    auto region = MutableSerializablePage::make();
    region->set("qzRegion", "North \"Coast\"");
    test::awaitTask(storage.data("D_qxOrders", region->asPage(), DataViewsRequest::Query(true),
                                 DataViewsRequest::Paging{2, 25}));
    const auto posted = requests("POST", "/data_views/D_qxOrders");
    ASSERT_EQ(posted.size(), 2u);
    // An empty parameter page goes as no parameters and a missing query as the default one: both
    // at their defaults, which the body leaves out.
    EXPECT_EQ(posted[0].body, "{}");
    EXPECT_EQ(posted[1].body,
              R"({"dataViewParameters":[{"qzRegion":"North \"Coast\""}],)"
              R"("paging":{"pageNumber":2,"pageSize":25},"query":{"distinctResultsOnly":true}})");

    const auto metadata = test::awaitTask(storage.dataMetadata("D_qxOrders"));
    ASSERT_TRUE(metadata.isSuccess());
    EXPECT_EQ(metadata.success()->value.parameters.at(0).name, "qzRegion");
    EXPECT_EQ(last("GET", "/data_views/D_qxOrders/metadata").query, "");

    ASSERT_TRUE(test::awaitTask(storage.singlePageData("D_qxOrder", std::nullopt)).isSuccess());
    test::awaitTask(storage.singlePageData("D_qxOrder", R"({"qyID":"O-1"})"));
    const auto read = requests("GET", "/data_views/D_qxOrder");
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].query, "");
    ASSERT_EQ(read[1].parameters.count("dataViewParameters"), 1u);
    EXPECT_EQ(read[1].parameters.find("dataViewParameters")->second, R"({"qyID":"O-1"})");

    const auto page = test::awaitTask(storage.page("D_qxWorkList", "Org-App-Work"));
    ASSERT_TRUE(page.isSuccess());
    EXPECT_EQ(last("GET", "/pages/D_qxWorkList").query, "pageClass=Org-App-Work");
}

TEST_F(RepositoryIntegrationTest, RequestsAreColdAndFailuresAreValues) {
    {
        auto unused = storage.page("D_qxWorkList", "Org-App-Work");
        auto alsoUnused = storage.fetchCaseView("O-1001");
    }
    EXPECT_TRUE(requests("GET", "/pages/D_qxWorkList").empty());
    EXPECT_TRUE(requests("GET", "/cases/O-1001/views/qyDetails").empty());

    caseApi->setAnswer("DELETE", "/cases/O-1001/updates",
                       {423, R"({"errorClassification":"Locked"})", {}});
    for (int i = 0; i < 2; ++i) {
        const auto locked = test::awaitTask(storage.releaseLock("O-1001"));
        ASSERT_TRUE(locked.httpFailure());
        EXPECT_EQ(locked.httpFailure()->code, 423);
    }
    EXPECT_EQ(requests("DELETE", "/cases/O-1001/updates").size(), 2u);
}

TEST_F(RepositoryIntegrationTest, TheFetchersReadTheCaseTheirWay) {
    ASSERT_TRUE(test::awaitTask(storage.fetchCaseView("O-1001")).isSuccess());
    EXPECT_EQ(last("GET", "/cases/O-1001/views/qyDetails").query, "");
    const auto cloud = test::awaitTask(StorageCaseSkyrampFetcher(client).fetch("O-1001"));
    ASSERT_TRUE(cloud.isSuccess());
    EXPECT_TRUE(dynamic_cast<const ETagContainer*>(cloud.success()->headers.get()));
    EXPECT_EQ(last("GET", "/cases/O-1001").query, "viewType=page");
}

}  // namespace
}  // namespace orvane::testing
