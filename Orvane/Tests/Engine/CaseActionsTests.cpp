// Case actions after a case has loaded, the case id of an assignment handle, and the error a
// screen shows for a failure.

#include <gtest/gtest.h>

#include "Orvane/Engine/Handlers/CaseActions.h"
#include "Orvane/Engine/Handlers/ErrorHandlers.h"
#include "Orvane/Tests/CaseClient/CaseClientFixture.h"

namespace orvane::testing {
namespace {

// Three helpers behind the screens are checked here: choosing the form to open once a case has
// loaded, cutting the case id out of an assignment handle, and turning a failure into the error
// shown. The case below is shared by the rows of the first test and is made so that lookups can
// both succeed and fail: one action, one process, one assignment without an open link and one with
// it.
const ZTCaseResponse kCase = decodeJson<ZTCaseResponse>(
    R"({"data":{"caseInfo":{"ID":"qx-C-1","availableActions":[)"
    R"({"ID":"qxEdit","name":"Edit","type":"Case","links":{}}],)"
    R"("availableProcesses":[{"ID":"qxSplit","name":"Split"}],)"
    R"("assignments":[{"ID":"A-1","name":"Review","links":{}},)"
    R"({"ID":"A-2","name":"Approve","links":{"open":{"href":"/assignments/A-2"}}}]}}})");

// The action is looked up in the loaded case, and what is found decides the form. A-2 opens by its
// link's href; qxEdit is among the actions and becomes a case-wide form; qxSplit is among the
// processes and becomes an open-process form. Both take their label, "Edit" or "Split", from the
// response. The screen's reload rides along as the follow-up task.
TEST(CaseActionsTest, APostOpenActionOpensWhatTheLoadedCaseLists) {
    const ViewId screen = ViewId::simple(4, NavigationItemId{2});
    const ApplicationTaskRef reload =
        ApplicationTaskRef::make(ApplicationTask{ReloadViewTask{screen}});
    // The response is a pointer so that the last row can pass null: without a loaded case even A-2
    // gives nothing to open.
    struct Case {
        std::optional<CaseAction> action;
        const ZTCaseResponse* response;
        std::optional<ApplicationTask> expected;
    };
    const std::vector<Case> cases = {
        {CaseActionOpenAssignment{"qx-C-1", "A-2"}, &kCase,
         ApplicationTask{OpenFormTask{FormOpenAssignment{"/assignments/A-2", reload}, true}}},
        // Listed without an open link, or not listed at all: nothing to open.
        {CaseActionOpenAssignment{"qx-C-1", "A-1"}, &kCase, std::nullopt},
        {CaseActionOpenAssignment{"qx-C-1", "A-9"}, &kCase, std::nullopt},
        {CaseActionNamed{"qx-C-1", "qxEdit"}, &kCase,
         ApplicationTask{OpenFormTask{
             FormOpenCase{FormActionCaseWide{"Edit", "qx-C-1", "qxEdit"}, reload}, true}}},
        {CaseActionNamed{"qx-C-1", "qxSplit"}, &kCase,
         ApplicationTask{OpenFormTask{
             FormOpenCase{FormActionOpenProcess{"Split", "qx-C-1", "qxSplit"}, reload}, true}}},
        {CaseActionNamed{"qx-C-1", "qxNone"}, &kCase, std::nullopt},
        {CaseActionOpenWorkByHandle{"qx-C-1"}, &kCase, std::nullopt},
        {std::nullopt, &kCase, std::nullopt},
        {CaseActionOpenAssignment{"qx-C-1", "A-2"}, nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(postOpenTask(c.action, screen, c.response), c.expected)
            << (c.action ? toString(*c.action) : "none");
    }
}

// Both marks are needed, with the space before the bang. In "ASSIGN-WORKLIST qx C 12!qyFlow" the
// cut starts after the first space, so the id keeps its own spaces. Nothing between the marks
// gives an empty string, which differs from nullopt, the answer when a mark is absent or the bang
// comes first.
TEST(CaseActionsTest, TheCaseIdOfAHandleLiesBetweenTheFirstSpaceAndTheFirstBang) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"ASSIGN-WORKLIST qx-C-12!qyFlow", "qx-C-12"},
        {"ASSIGN-WORKLIST qx C 12!qyFlow", "qx C 12"},
        {"ASSIGN !qyFlow", ""},
        {"ASSIGN-WORKLIST!qy flow", std::nullopt},
        {"ASSIGN-WORKLIST qx-C-12", std::nullopt},
        {"qx-C-12!qyFlow", std::nullopt},
    };
    for (const auto& [handle, caseId] : cases)
        EXPECT_EQ(extractCaseId(handle), caseId) << handle;
}

class CountingClick final : public Clickable {
  public:
    void click() override {}
};

// Status 409 loses the retry it was given, while 503 and an exception that is not from HTTP keep
// it.
TEST(CaseActionsTest, ClientErrorsShowWithoutARetryAndOtherErrorsWithIt) {
    const auto retry = std::make_shared<CountingClick>();
    const ErrorPtr client =
        capture(std::make_exception_ptr(ClientErrorException(HttpFailure{409})));
    const ErrorPtr server =
        capture(std::make_exception_ptr(ServerErrorException(HttpFailure{503})));
    const ErrorPtr other = capture(std::make_exception_ptr(IllegalStateException("boom")));

    const OrvaneError shownClient = shownError(client, retry);
    // Either form of error is accepted for an HTTP failure; what counts is the retry it holds.
    ASSERT_TRUE(shownClient.processing() || shownClient.unexpected());
    EXPECT_EQ(shownClient.processing() ? shownClient.processing()->retry
                                       : shownClient.unexpected()->retry,
              nullptr);
    const OrvaneError shownServer = shownError(server, retry);
    EXPECT_EQ(shownServer.processing() ? shownServer.processing()->retry
                                       : shownServer.unexpected()->retry,
              retry);
    const OrvaneError shownOther = shownError(other, retry);
    ASSERT_TRUE(shownOther.unexpected());
    EXPECT_EQ(shownOther.unexpected()->retry, retry);
    // The cause is no longer the exception that was thrown but its counterpart among the
    // OrvaneException types.
    EXPECT_TRUE(
        dynamic_cast<const OrvaneException::IllegalState*>(shownOther.unexpected()->cause.get()));
}

}  // namespace
}  // namespace orvane::testing
