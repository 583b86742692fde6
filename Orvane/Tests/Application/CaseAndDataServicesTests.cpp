// The case and data services over the local server: one request per await, the rows and pages
// they answer with, and the response's error when the server refuses.

#include <gtest/gtest.h>

#include "Orvane/Application/Services/CaseManager.h"
#include "Orvane/Application/Services/DataManager.h"
#include "Orvane/Host/ResponseException.h"
#include "Orvane/Model/Json.h"
#include "Orvane/Tests/CaseClient/CaseClientFixture.h"

namespace orvane {
namespace {

// Both services work on one storage. It has to stay declared above them, because members are
// initialized in the order of their declaration and both constructors take it.
class CaseAndDataServicesIntegrationTest : public testing::CaseClientTest {
  protected:
    std::shared_ptr<const Storage> storage =
        std::make_shared<Storage>(client, std::make_shared<StorageCaseAurivoFetcher>(client));
    CaseManager cases{helper, storage};
    DataManager data{storage};
};

TEST_F(CaseAndDataServicesIntegrationTest, ReleasesLocksAndDeletesDraftsOrReportsTheRefusal) {
    // The two deletions differ just in their path: a lock is released on the case's "updates", a
    // draft is deleted on the case itself.
    caseApi->setAnswer("DELETE", "/cases/O-1/updates", {200, "{}", {}});
    caseApi->setAnswer("DELETE", "/cases/O-1", {200, "{}", {}});
    test::awaitTask(cases.releaseLock("O-1"));
    test::awaitTask(cases.deleteDraft("O-1"));
    EXPECT_EQ(requests("DELETE", "/cases/O-1/updates").size(), 1u);
    EXPECT_EQ(requests("DELETE", "/cases/O-1").size(), 1u);

    // The fixtures answer no other deletion.
    EXPECT_THROW(test::awaitTask(cases.deleteDraft("O-2")), ClientErrorException);
    // A 5xx answer becomes a ServerErrorException, whereas the refused deletion above is a
    // ClientErrorException.
    caseApi->setAnswer("DELETE", "/cases/O-3/updates", {503, "{}", {}});
    EXPECT_THROW(test::awaitTask(cases.releaseLock("O-3")), ServerErrorException);
}

TEST_F(CaseAndDataServicesIntegrationTest, ReadsRowsMetadataAndOperatorDetails) {
    const auto rows = test::awaitTask(
        data.fetchDataView("D_Orders", nullptr, std::nullopt, DataViewsRequest::Paging{1, 50}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->getString("qyID"), "O-1");
    const auto posted = requests("POST", "/data_views/D_Orders");
    // Stops the test unless there is exactly one request, since its body is read next.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_NE(posted[0].body.find("\"pageSize\":50"), std::string::npos) << posted[0].body;

    caseApi->setAnswer(
        "GET", "/data_views/D_Orders/metadata",
        {200,
         R"({"classID": "Org-Order", "className": "Order", "structure": "list", "isQueryable": true})",
         {}});
    // The decoded metadata is dropped; what counts is that the answer decodes and one request went
    // out.
    test::awaitTask(data.fetchDataViewMetadata("D_Orders"));
    EXPECT_EQ(requests("GET", "/data_views/D_Orders/metadata").size(), 1u);

    // An identifier with a quote still makes valid JSON parameters.
    test::awaitTask(data.fetchOperatorDetails("o\"p\\1"));
    const auto read = requests("GET", "/data_views/D_qyOperatorMiniProfile");
    ASSERT_EQ(read.size(), 1u);
    // The parameter's value is itself a JSON text, so it is parsed again. The quote and the
    // backslash come back unchanged only if they were escaped when that text was built.
    const auto parameters = parseJson(read[0].parameters.find("dataViewParameters")->second);
    EXPECT_EQ(parameters.asObject().find("opname")->asString(), "o\"p\\1");
}

}  // namespace
}  // namespace orvane
