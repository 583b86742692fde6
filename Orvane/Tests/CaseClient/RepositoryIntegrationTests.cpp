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
    ASSERT_TRUE(test::awaitTask(storage.releaseLock("O-1001")).httpFailure());
    EXPECT_EQ(last("DELETE", "/cases/O-1001/updates").query, "viewType=none");
    const auto created = test::awaitTask(storage.createCase("Org-App-Work-Order", "qyStartCase"));
    ASSERT_TRUE(created.isSuccess());
    EXPECT_EQ(last("POST", "/cases").body, R"({"caseTypeID":"Org-App-Work-Order","content":{}})");
    ASSERT_TRUE(test::awaitTask(storage.menu("mobile")).isSuccess());
    test::awaitTask(storage.environmentInfo(std::nullopt));
    test::awaitTask(storage.environmentInfo("qxPortal"));
    const auto info = requests("GET", "/environmentInfo");
    ASSERT_EQ(info.size(), 2u);
    EXPECT_EQ(info[0].query, "");
    EXPECT_EQ(info[1].query, "portal=qxPortal");
    EXPECT_EQ(test::awaitTask(storage.openAssignment("/nowhere/x")).httpFailure()->code, 404);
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
