// The rows of a mobile list on a live screen over the local case API, tapped and swiped: a row
// opens its assignment or its case, each swipe action runs by its name, and the follow action
// shows its toggle at once, keeps it on a conflict and turns it back on any other failure.

#include <gtest/gtest.h>

#include <algorithm>

#include "LoopbackServer/CaseApiServerModule.h"
#include "LoopbackServer/LocalServer.h"
#include "Orvane/Tests/UseCases/TreeHarness.h"
#include "Orvane/Tests/ViewModels/HostHarness.h"
#include "TestSupport/TestLabels.h"
#include "TestSupport/VeltraTest.h"

namespace orvane::host_tests {
namespace {

using testing::formResponse;
using testing::HostHarness;

constexpr const char* kClaimsReference =
    R"({"type": "reference", "config": {"name": "qxClaims", "type": "view"}})";
// Swipe actions, numbered in order: 0 follow; 1 open the case (written in capitals), 2 open the
// assignment, 3 a case action by name.
constexpr const char* kClaimsView = R"("qxClaims": {"type": "View", "name": "qxClaims",
    "classID": "Qx-Work", "config": {"template": "mobilelistview", "title": "Claims",
      "referenceList": "D_qxClaims", "rowClickAction": "openAssignment", "urlPath": "/claims",
      "leftSwipeActions": [{"type": "action", "config": {"action": "Follow",
                                                         "format": "toggle"}}],
      "rightSwipeActions": [
        {"type": "action", "config": {"action": "OPENWORKBYHANDLE", "icon": "pi pi-eye"}},
        {"type": "action", "config": {"action": "openAssignment", "icon": "pi pi-pencil"}},
        {"type": "action", "config": {"action": "qxApprove", "label": "Approve"}}]},
    "children": [{"type": "Region", "name": "Columns", "children": [
      {"type": "TextInput", "config": {"value": "@P .qxName", "label": "@L Name"}}]}]})";
constexpr const char* kClaimsMetadata = R"({"classID": "Qx-Claim", "className": "Claim",
    "structure": "list", "isQueryable": true, "isSearchable": false, "name": "D_qxClaims",
    "fields": [{"fieldID": "qxName", "name": "Name", "dataType": "Text", "category": "",
                "isReadOnly": true}], "parameters": []})";
// Cases of their own, and (the second) an assignment of case Q-2.
constexpr const char* kClaimRows = R"([{"qxName": "Claim 1", "qzInsKey": "Q-1"},
    {"qxName": "Claim 2", "qzInsKey": "ASSIGN-WORKLIST Q-2!FLOW", "qxRefObjectKey": "Q-2"},
    {"qxName": "Claim 3", "qzInsKey": "Q-3"}, {"qxName": "Claim 4", "qzInsKey": "Q-4"}])";

class ListItemHostTest : public VeltraTest {
  protected:
    ListItemHostTest() {
        server.install(caseApi);
        caseApi->dataViews().setMetadata("D_qxClaims", kClaimsMetadata);
        caseApi->dataViews().setRows("D_qxClaims", kClaimRows);
        harness.build(formResponse(std::string("[") + kClaimsReference + "]", "{}", kClaimsView));
    }
    std::shared_ptr<view::ListViewWidget> list() const {
        return std::dynamic_pointer_cast<view::ListViewWidget>(
            view::firstOrNull(harness.host->rootWidget(), [](const view::Widget& widget) {
                return dynamic_cast<const view::ListViewWidget*>(&widget) != nullptr;
            }));
    }
    // The list's rows once its first page is in.
    std::vector<std::shared_ptr<view::ListItemWidget>> rows() {
        EXPECT_TRUE(harness.drainUntil([&] { return list() && list()->items().size() == 4u; }));
        return list() ? list()->items() : std::vector<std::shared_ptr<view::ListItemWidget>>{};
    }
    static const view::ActionFollow* follow(const view::ListItemWidget& row) {
        view::WidgetStatePtr held = row.state();
        const auto& item = static_cast<const view::ListItemState&>(*held);
        for (const view::Action& action : item.leftActions)
            if (const auto* found = std::get_if<view::ActionFollow>(&action))
                return found;
        return nullptr;
    }
    std::vector<std::string> followRequests(const std::string& caseId) const {
        std::vector<std::string> methods;
        for (const RecordedRequest& request : server.requests())
            if (request.path.find("/cases/" + caseId + "/followers") != std::string::npos)
                methods.push_back(request.method);
        return methods;
    }
    // What the application was asked to open since the last call.
    std::vector<std::string> opened() {
        std::vector<std::string> intents = std::move(harness.application->intents);
        harness.application->intents.clear();
        return intents;
    }
    bool reported() const {
        return std::any_of(harness.engine->calls.begin(), harness.engine->calls.end(),
                           [](const std::string& call) { return call.starts_with("error"); });
    }

    LocalServer server;
    std::shared_ptr<CaseApiServerModule> caseApi = std::make_shared<CaseApiServerModule>();
    HostHarness harness{server.url("/kxweb"), "OrderApp"};
};
VELTRA_FIXTURE_STARTS_SERVERS(ListItemHostTest);

TEST_F(ListItemHostTest, ARowOpensItsAssignmentOrItsCaseAndEachSwipeActionRunsByItsName) {
    const auto shown = rows();
    ASSERT_EQ(shown.size(), 4u);
    const std::string openCase = "OpenCase(caseId=Q-1";
    const std::string openAssignment =
        "OpenAssignment(caseId=Q-2, assignmentId=ASSIGN-WORKLIST Q-2!FLOW)";
    struct Case {
        std::size_t row;
        std::optional<std::int32_t> action;  // a tap on the row without one
        std::string opened;                  // a prefix of the one intent sent, "" for none
        bool fails;
    };
    const Case cases[] = {
        {0, std::nullopt, openCase, false},
        {1, std::nullopt, openAssignment, false},
        {0, 1, openCase, false},
        {1, 2, openAssignment, false},
        {1, 3, "OpenAction(caseId=Q-2, actionId=qxApprove", false},
        {0, 9, "", false},
        // A row of a case alone has no assignment to open.
        {0, 2, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "row " << c.row << " action " << c.action.value_or(-1));
        harness.engine->calls.clear();
        opened();
        if (c.action)
            shown[c.row]->runAction(*c.action);
        else
            shown[c.row]->click();
        harness.dispatchers->drain();
        const std::vector<std::string> sent = opened();
        if (c.opened.empty()) {
            EXPECT_TRUE(sent.empty()) << sent.front();
        } else {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_TRUE(sent[0].starts_with(c.opened)) << sent[0];
        }
        EXPECT_EQ(reported(), c.fails);
    }
}

TEST_F(ListItemHostTest, AFollowShowsAtOnceKeepsItOnAConflictAndTurnsBackOnAnyOtherFailure) {
    struct Case {
        std::size_t row;
        std::string caseId;
        int status;
        bool followedAfter;
    };
    const auto shown = rows();
    ASSERT_EQ(shown.size(), 4u);
    // Unlike the case header's, a list item's follow takes a 404 for a failure.
    for (const Case& c : {Case{0, "Q-1", 200, true}, Case{1, "Q-2", 409, true},
                          Case{2, "Q-3", 404, false}, Case{3, "Q-4", 500, false}}) {
        SCOPED_TRACE(c.status);
        const auto& row = shown[c.row];
        ASSERT_TRUE(follow(*row));
        ASSERT_FALSE(follow(*row)->followed);
        harness.engine->calls.clear();
        if (c.status != 200)
            caseApi->enqueueAnswer("POST", "/cases/" + c.caseId + "/followers",
                                   {c.status, "{}", {}});
        // Tapped on main: toggled before the server is asked. The answer waits until that is
        // seen; a quick one would otherwise turn a failure back before the tap returns.
        const auto answer = caseApi->hold("POST", "/cases/" + c.caseId + "/followers");
        harness.dispatchers->onMain([&] {
            row->runAction(follow(*row)->id);
            EXPECT_TRUE(follow(*row)->followed);
        });
        answer->open();
        ASSERT_TRUE(harness.drainUntil([&] {
            return followRequests(c.caseId).size() == 1u &&
                   row->viewModel()->scope().activeTaskCount() == 0;
        }));
        harness.dispatchers->drain();
        EXPECT_EQ(followRequests(c.caseId), std::vector<std::string>{"POST"});
        EXPECT_EQ(follow(*row)->followed, c.followedAfter);
        EXPECT_EQ(reported(), c.status != 200);
        EXPECT_TRUE(opened().empty());
    }
}

}  // namespace
}  // namespace orvane::host_tests
