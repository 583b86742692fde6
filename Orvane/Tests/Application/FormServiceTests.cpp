// The form service over the local server: the request each operation sends, the flags it hands
// the response parser, a form that left its ready state before the answer, and route metas
// missing from the routing table.

#include <gtest/gtest.h>

#include "Orvane/Application/Services/FormService.h"
#include "Orvane/CaseClient/CaseApiErrors.h"
#include "Orvane/Tests/CaseClient/CaseClientFixture.h"

namespace orvane {
namespace {

// Stands for the form that a request belongs to. The flag is a public field so that a test can
// change the form's state between two calls of the service; an empty optional means that there is
// no ready form.
class HostDouble final : public FormHost {
  public:
    std::optional<bool> readyFormIsDraft() const override { return isDraft; }
    std::optional<bool> isDraft = false;
};

// Records each conversion as a line; answers with a finished form of the case.
class ParserDouble final : public FormResponseParser {
  public:
    // The success check comes before the record, so a refused answer throws and leaves no line in
    // calls.
    FormConfiguration form(const FormHostPtr&, const CaseAnswer& response, bool finishes,
                           ApplicationTaskRef, bool isDraft) override {
        checkSuccess(response);
        calls.push_back(std::string("form finishes=") + (finishes ? "true" : "false") +
                        " draft=" + (isDraft ? "true" : "false"));
        return FormConfigurationFinished{"O-1001"};
    }
    FormConfigurationLoaded assignment(const FormHostPtr&, const CaseAnswer& response,
                                       ApplicationTaskRef) override {
        // Recorded before the check, unlike in form and caseAction: an answer that fails still
        // leaves its line, which the last test reads after the exception to see who was handed the
        // failure.
        calls.push_back("assignment");
        checkSuccess(response);
        return {};
    }
    FormConfigurationLoaded caseAction(const FormHostPtr&, const CaseAnswer& response,
                                       const FormActionCaseWide& target, std::string refreshPath,
                                       ApplicationTaskRef) override {
        checkSuccess(response);
        calls.push_back("caseAction " + target.id + " refresh " + refreshPath);
        return {};
    }
    FormConfiguration caseForm(const FormHostPtr&, const ZTCaseResponse&, std::string eTag,
                               bool finishes, ApplicationTaskRef, bool isDraft) override {
        // A flag adds its word only when it is true, so a step that neither finishes nor is a
        // draft is recorded as the bare ETag.
        calls.push_back("caseForm etag=" + eTag + (finishes ? " finishes" : "") +
                        (isDraft ? " draft" : ""));
        return FormConfigurationFinished{"O-1001"};
    }
    std::vector<std::string> calls;
};

// Wires a real FormService to the local server and puts doubles at both ends. The members are
// built in the order of declaration, so table, storage and parser must stay above service, whose
// initializer reads them.
class FormServiceIntegrationTest : public testing::CaseClientTest {
  protected:
    FormServiceIntegrationTest() {
        auto meta = [](std::string endpoint) {
            return RoutingInfo::RouteMeta{std::nullopt, {std::move(endpoint), "GET", {}}};
        };
        table->routesMeta.insertOrAssign("caseWideActions",
                                         meta("/cases/{caseID}/actions/{actionID}"));
        table->routesMeta.insertOrAssign("openProcessAction",
                                         meta("/cases/{caseID}/processes/{actionID}"));
        // This path names the case {ID} where the two above say {caseID}. Both are filled with the
        // case's ID: for O-1001 and Approve the refresh path becomes
        // /cases/O-1001/actions/Approve/refresh.
        table->routesMeta.insertOrAssign("refreshCaseData",
                                         meta("/cases/{ID}/actions/{actionID}/refresh"));
    }

    std::shared_ptr<RoutingInfo> table = std::make_shared<RoutingInfo>();
    std::shared_ptr<const Storage> storage =
        std::make_shared<Storage>(client, std::make_shared<StorageCaseAurivoFetcher>(client));
    std::shared_ptr<ParserDouble> parser = std::make_shared<ParserDouble>();
    std::shared_ptr<HostDouble> host = std::make_shared<HostDouble>();
    // The resolver's source holds the same RoutingInfo object as the fixture. Changing the
    // object's fields reaches the service at once; pointing table at another object would not.
    FormService service{parser, storage,
                        std::make_shared<UrlResolverAurivo>(
                            [table = table] { return std::shared_ptr<const RoutingInfo>(table); },
                            server.url("/kxweb"), "OrderApp")};
};

TEST_F(FormServiceIntegrationTest, CreatingAndAdvancingPassTheFlagsOfEachKindOfStep) {
    // The host still answers false here, yet the first recorded line says draft=true: creation
    // sets the flag itself and does not take it from the host.
    test::awaitTask(service.createCase(host, "Org-Order", "qyStartCase", nullptr));
    EXPECT_EQ(requests("POST", "/cases").size(), 1u);

    host->isDraft = true;
    test::awaitTask(service.advance(
        host, AdvanceCase{caseApi->currentETag(), "/cases/O-1001/actions/Edit", {}}, {}, nullptr));
    test::awaitTask(service.advance(
        host, AdvanceAssignment{caseApi->currentETag(), "A-1", "Review", std::nullopt, {}}, {},
        nullptr));
    // One line for each call, in order: creation, case action, assignment. Of the three, the step
    // that advances the case itself is the one that finishes the form.
    EXPECT_EQ(parser->calls, (std::vector<std::string>{"form finishes=false draft=true",
                                                       "form finishes=true draft=true",
                                                       "form finishes=false draft=true"}));
    const auto patched = requests("PATCH", "/cases/O-1001/actions/Edit");
    ASSERT_EQ(patched.size(), 1u);
    EXPECT_FALSE(patched[0].header("If-Match").empty());

    // The form left its ready state before the answer came.
    host->isDraft.reset();
    // With the flag empty there is no draft value to hand to the parser. The service then fails
    // the task and does not assume one.
    try {
        test::awaitTask(service.advance(
            host, AdvanceAssignment{caseApi->currentETag(), "A-1", "Review", std::nullopt, {}}, {},
            nullptr));
        ADD_FAILURE() << "no ready form";
    } catch (const IllegalStateException& error) {
        EXPECT_STREQ(error.what(), "Check failed.");
    }
}

TEST_F(FormServiceIntegrationTest, CaseActionsTakeTheirPathsFromTheRoutingTable) {
    test::awaitTask(service.executeCaseWideAction(host, {"Approve", "O-1001", "Approve"}, nullptr));
    EXPECT_EQ(parser->calls.back(),
              "caseAction Approve refresh /cases/O-1001/actions/Approve/refresh");
    EXPECT_EQ(requests("GET", "/cases/O-1001/actions/Approve").size(), 1u);

    // Without a route meta the operation fails at once and sends nothing.
    table->routesMeta = {};
    // The call is not wrapped in awaitTask, so the exception must come out of the call itself and
    // not out of the task it returns.
    try {
        (void)service.executeCaseWideAction(host, {"Approve", "O-1001", "Approve"}, nullptr);
        ADD_FAILURE() << "no route meta";
    } catch (const IllegalStateException& error) {
        EXPECT_STREQ(error.what(), "Cannot find appropriate route meta in the routing table.");
    }
    // The count is still the one request of the successful call above.
    EXPECT_EQ(requests("GET", "/cases/O-1001/actions/Approve").size(), 1u);
}

TEST_F(FormServiceIntegrationTest, AnOptionalProcessOpensFromTheCaseOrFailsLikeAnAssignment) {
    caseApi->setAnswer("POST", "/cases/O-1001/processes/qxStart",
                       {200,
                        CaseApiServerModule::fixture("case.json"),
                        {{"ETag", "\"7\""}, {"Content-Type", "application/json"}}});
    test::awaitTask(service.executeOpenProcess(host, {"Start", "O-1001", "qxStart"}, nullptr));
    // The ETag arrives with its quotes, as the header carried it, and neither flag is set.
    EXPECT_EQ(parser->calls.back(), "caseForm etag=\"7\"");

    // No answer was set for qxOther. The failed response goes to the assignment parser, whose
    // success check raises the client error.
    EXPECT_THROW(
        test::awaitTask(service.executeOpenProcess(host, {"Start", "O-1001", "qxOther"}, nullptr)),
        ClientErrorException);
    EXPECT_EQ(parser->calls.back(), "assignment");
}

}  // namespace
}  // namespace orvane
