// Reading cases: identifiers, local actions in order, assignments with an open link, follow
// state, followed items and the form's locking tag; against the local server's case fixture.

#include <gtest/gtest.h>

#include "Orvane/CaseClient/ResponseParser.h"
#include "Orvane/Tests/CaseClient/CaseClientFixture.h"

namespace orvane::testing {
namespace {

ZTCaseResponse caseOf(const std::string& caseInfo) {
    return decodeJson<ZTCaseResponse>(R"({"data":{"caseInfo":)" + caseInfo + "}}");
}

TEST(ResponseParserTest, LocalActionsListCaseWideActionsBeforeProcesses) {
    const auto response = caseOf(
        R"({"ID":"C-1","content":{"qyID":"Q-1"},"availableActions":[)"
        R"({"ID":"qxEdit","name":"Edit","type":"Case","links":{}},{"ID":"qxNote","name":"Note","type":"Case","links":{}}],)"
        R"("availableProcesses":[{"ID":"qxSplit","name":"Split"}]})");
    EXPECT_EQ(caseId(response), "C-1");
    EXPECT_EQ(casePyId(response), "Q-1");
    EXPECT_EQ(caseLocalActions(response), (std::vector<FormActionCaseAction>{
                                              FormActionCaseWide{"Edit", "C-1", "qxEdit"},
                                              FormActionCaseWide{"Note", "C-1", "qxNote"},
                                              FormActionOpenProcess{"Split", "C-1", "qxSplit"}}));
    EXPECT_FALSE(isFollowed(response));
    EXPECT_TRUE(isFollowed(caseOf(R"({"ID":"C-1","associations":{"follows":true}})")));
    EXPECT_THROW(caseLocalActions(caseOf(R"({"availableProcesses":[{"ID":"p","name":"P"}]})")),
                 IllegalStateException);
    EXPECT_THROW(caseId(caseOf("{}")), IllegalStateException);
    EXPECT_THROW(casePyId(caseOf("{}")), IllegalStateException);
}

TEST(ResponseParserTest, TheFormTagComesFromTheHeadersKind) {
    const ETagContainer submitted("\"7\"");
    const ResourceCreatedContainer created("\"1\"", "/cases/C-1");
    EXPECT_EQ(formETag(&submitted), "\"7\"");
    EXPECT_EQ(formETag(&created), "\"1\"");
    try {
        formETag(HeadersContainer::Empty::shared().get());
        ADD_FAILURE() << "empty headers gave a tag";
    } catch (const IllegalStateException& e) {
        EXPECT_EQ(e.message(),
                  "Unexpected HTTP headers returned in the ZT response representing a form");
    }
}

class ResponseParserIntegrationTest : public CaseClientTest {};

TEST_F(ResponseParserIntegrationTest, TheFixtureCaseAndAFailure) {
    const auto answer = test::awaitTask(client->call2([](std::shared_ptr<ZT> zt) {
        return zt->cases()->id("O-1001")->get(viewType(std::nullopt));
    }));
    const auto& success = checkSuccess(answer);
    EXPECT_EQ(formETag(success.headers.get()), caseApi->currentETag());
    const auto assignments = toAssignments(success.value);
    ASSERT_FALSE(assignments.empty());
    EXPECT_FALSE(assignments.front().href.empty());

    caseApi->enqueueAnswer("GET", "/cases/O-1001", {404, R"({"localizedValue":"Gone"})", {}});
    const auto missing = test::awaitTask(client->call2([](std::shared_ptr<ZT> zt) {
        return zt->cases()->id("O-1001")->get(viewType(std::nullopt));
    }));
    EXPECT_THROW(checkSuccess(missing), ClientErrorException);
}

}  // namespace
}  // namespace orvane::testing
