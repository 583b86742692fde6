// Cases read from the store: the assignment's form with its buttons, the case view, attachments,
// portal pages and the channel, each with its failures; the readers' keys; cyclic store data.

#include <gtest/gtest.h>

#include "Orvane/OfflineAPI/Builders/ActionButtonsBuilder.h"
#include "Orvane/OfflineAPI/Domain/WorkObjects.h"
#include "Orvane/OfflineAPI/Utils/DataIntegrityUtil.h"
#include "Orvane/OfflineAPI/Utils/PageValues.h"
#include "Orvane/Tests/OfflineAPI/OfflineTestSupport.h"
#include "TestSupport/VeltraTest.h"

namespace orvane::testing {
namespace {

using offline::decodePage;

// The fixture's items are loaded into the tree's store, and the tests then ask for assignments,
// views, attachments, pages and channels through the root, as a client would. They compare the
// composed reply or failure with the stored data, and use the server's list of seen requests to
// tell whether the store answered alone. The fixture is a separate copy of the data: a change made
// to it reaches the store after another load, while putItem and failItems act on the store
// directly.
class OfflineCaseTest : public VeltraTest {
  protected:
    // Both members are initialised before this body runs, although they are declared further down,
    // so the fixture and the store are ready to use here.
    OfflineCaseTest() { load(*tree.store, fixture); }

    // Returns failures as well as successes, so the caller must check isSuccess() before it reads
    // the value.
    Response<ZTCaseResponse, ETagContainer> assignment(const std::string& id) {
        return test::awaitTask(tree.root()->assignments()->id(id)->get(
            std::make_shared<const ViewTypeParameter>(ZTViewType::PAGE)));
    }
    // The fixture changed, loaded again.
    void reload() { load(*tree.store, fixture); }

    OfflineCaseFixture fixture = OfflineCaseFixture::make();
    OfflineTree tree;
};

// Sorted, so that comparisons do not depend on the order in which the map yields its keys.
std::vector<std::string> viewNamesOf(const RawJsonMap& map) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : map)
        keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

TEST_F(OfflineCaseTest, AnAssignmentsFormIsComposedFromTheStore) {
    auto response = assignment(OfflineCaseFixture::assignmentKey);
    ASSERT_TRUE(response.isSuccess()) << failureBody(response);
    // The ETag is the stored save date and time, which ties the reply to the saved state of the
    // case.
    EXPECT_EQ(response.headers()->ETag(), OfflineCaseFixture::saveDateTime);
    const ZTCaseResponse& value = response.success()->value;
    const CaseInfo& info = value.data.caseInfo;
    EXPECT_EQ(info.id, "QX-ORDER-WORK O-1");
    EXPECT_EQ(info.name, "Order O-1");  // from the class table, not the stale item
    EXPECT_EQ(info.caseTypeID, "QX-ORDER-WORK");
    EXPECT_EQ(info.caseTypeName, "Order");
    EXPECT_EQ(info.createTime->toString(), "2024-03-01T09:00:00.000Z");
    EXPECT_EQ(info.owner, "qx.agent");
    EXPECT_EQ(info.sla->goal, "2024-03-05T12:00:00.000Z");
    EXPECT_EQ(info.sla->deadline, "");
    EXPECT_EQ(info.urgency->toString(), "10");
    ASSERT_EQ(info.assignments->size(), 1u);
    const Assignment& step = info.assignments->front();
    EXPECT_EQ(step.name, "Enter details");
    EXPECT_EQ(step.assigneeInfo->name, "QX Agent");
    // This link starts with a slash, while the Previous button's link further down does not. Both
    // forms are pinned, so a shared helper for the two would have to keep the difference.
    EXPECT_EQ(step.links.get("open")->href,
              "/assignments/" + std::string(OfflineCaseFixture::assignmentKey));
    ASSERT_EQ(step.actions.size(), 1u);
    EXPECT_EQ(step.actions[0].links.get("save")->title, "Save assignment action ");
    ASSERT_EQ(info.availableActions->size(), 1u);
    EXPECT_EQ(info.availableActions->front().id, "QyAddNote");
    // The exact text also pins the key order, with classID last, and shows the total as a string,
    // which keeps the trailing zero of 125.50.
    EXPECT_EQ(
        info.content->toString(),
        R"({"qyCustomerName":"Ada","qyTotal":"125.50","qyDueDate":"2024-03-10","classID":"QX-ORDER-WORK"})");

    const UIResources& ui = *value.uiResources;
    EXPECT_EQ(ui.root->config.name, "QyEnterDetails");
    EXPECT_EQ(ui.root->config.context, "caseInfo.content");
    // The reply carries more than the root view: the customer details and the case summary must
    // come along, or the client could not show the form from this one answer.
    EXPECT_EQ(viewNamesOf(ui.resources->views),
              (std::vector<std::string>{"QyCustomerDetails", "QyEnterDetails", "qyCaseSummary"}));
    // Each view name leads to an array, and its first element must carry the class of the case.
    for (const auto& [name, view] : ui.resources->views)
        EXPECT_EQ(view.asArray().at(0).asObject().find("classID")->asString(), "QX-ORDER-WORK");
    EXPECT_EQ(ui.resources->fields.get("qyTotal")->size(), 2u);
    std::vector<std::string> components(ui.components.begin(), ui.components.end());
    std::sort(components.begin(), components.end());
    EXPECT_EQ(components,
              (std::vector<std::string>{"Currency", "Date", "Region", "TextInput", "View"}));
    // The current step has a further assignment after it, so its main button is Next. When none
    // can be reached, as in the cyclic flow test, the button is Submit.
    const auto& main = *ui.actionButtons.get("main");
    const auto& secondary = *ui.actionButtons.get("secondary");
    ASSERT_EQ(main.size(), 1u);
    EXPECT_EQ(main[0].name, "Next");
    // The order is checked by index: Previous comes before Cancel.
    ASSERT_EQ(secondary.size(), 2u);
    EXPECT_EQ(secondary[0].name, "Previous");
    EXPECT_EQ(secondary[0].link.get("open")->href,
              "assignments/" + std::string(OfflineCaseFixture::assignmentKey) +
                  "/navigation_steps/previous");
    EXPECT_EQ(secondary[1].name, "Cancel");

    bool fromTable = false;
    // Other queries may run before or after this one, so the whole list is searched. A match needs
    // both the exact SQL and the case key as its bound argument, which shows that the key is not
    // written into the statement.
    for (const auto& query : tree.store->queries()) {
        fromTable = fromTable ||
                    (query.sql == R"(SELECT QZPVSTREAM FROM "qxOrderWork" WHERE qzInsKey = ?)" &&
                     query.args == std::vector<std::string>{OfflineCaseFixture::caseKey});
    }
    EXPECT_TRUE(fromTable);
    EXPECT_TRUE(tree.server->seen().empty());
}

TEST_F(OfflineCaseTest, MissingOrBrokenStoreDataGivesTheFailureOfItsKind) {
    // The assignment itself can be read, but the case it refers to, O-9, is not in the store. The
    // answer is therefore a 404 that names the missing case inside the message about A-9.
    tree.store->putItem("ASSIGN-", "A-9", R"({"qxRefObjectKey":"QX-ORDER-WORK O-9",
        "qxFlowName":"F","qzInsKey":"A-9","qyDefaultTaskStatus":"X","qxFlowInsKey":"a b c","qxTaskName":"t"})");
    EXPECT_EQ(
        failureBody(assignment("A-9")),
        R"(404 {"localizedValue":"Insufficient data to process request for assignment ID A-9: Empty content for the item of type \"WORKITEM\" with id \"QX-ORDER-WORK O-9\""})");
    // A store that fails is told apart from one that lacks the item: the status is 500, and the
    // database error's own message goes into errorDetails.
    tree.store->failItems("ASSIGN-", "A-8",
                          std::make_shared<NZTIOClientStoreDatabaseFailure>("disk"));
    EXPECT_EQ(
        failureBody(assignment("A-8")),
        R"(500 {"errorDetails":[{"localizedValue":"disk"}],"localizedValue":"Unable to fetch data from ClientStore for assignment ID A-8: Unable to find item of type \"ASSIGN-\" with id \"A-8\" in ClientStore"})");
    // Here the item exists but cannot be parsed, which gives a 500 with a message of its own.
    tree.store->putItem("ASSIGN-", "A-7", "{not json");
    EXPECT_EQ(failureMessage(assignment("A-7")),
              "500 Unable to deserialize data for assignment ID A-7");
    // None of these three failures makes the assignment fall back to the server, unlike a case
    // view whose case is not stored.
    EXPECT_TRUE(tree.server->seen().empty());
}

TEST_F(OfflineCaseTest, CyclicFlowsAndSelfReferencingViewsAnswerOnce) {
    // The customer view now names both the form's root view and itself. A collector that followed
    // references without remembering the views it had already taken would never finish.
    fixture.setItem(
        "RULE-UI-VIEW", "QX-ORDER-WORK!QYCUSTOMERDETAILS",
        R"({"qxInsName":"C","qyRuleName":"QyCustomerDetails","qxViewMetadata":"{\"type\":\"Text\"}",
                        "qxContextMetadata":"{\"$views\":[{\"name\":\"QyEnterDetails\"},{\"name\":\"QyCustomerDetails\"}]}"})");
    // After Assignment2 two decisions lead to each other for ever: the search for a next step ends.
    fixture.setItem("RULE-OBJ-FLOW", "RULE-OBJ-FLOW QX-ORDER-WORK!QYORDERFLOW",
                    R"({"qyCategory":"ScreenFlow",
"qyModelProcess":{"qyShapes":{
 "Assignment1":{"qxSubscript":"Assignment1","qxObjClass":"Data-MO-Activity-Assignment-WorkAction"},
 "Assignment2":{"qxSubscript":"Assignment2","qxObjClass":"Data-MO-Activity-Assignment-WorkAction"},
 "Loop1":{"qxSubscript":"Loop1","qxObjClass":"Data-MO-Gateway-Decision"},
 "Loop2":{"qxSubscript":"Loop2","qxObjClass":"Data-MO-Gateway-Decision"}}},
"qyFromTasks":[{"qyFromTaskName":"Assignment1","qyToTasks":{"Assignment2":{}}},
 {"qyFromTaskName":"Assignment2","qyToTasks":{"Loop1":{}}},
 {"qyFromTaskName":"Loop1","qyToTasks":{"Loop2":{}}},
 {"qyFromTaskName":"Loop2","qyToTasks":{"Loop1":{}}}]})");
    // The store was filled in the constructor, before the two changes above, so without this call
    // the request would still see the old rules.
    reload();
    auto response = assignment(OfflineCaseFixture::assignmentKey);
    ASSERT_TRUE(response.isSuccess()) << failureBody(response);
    const UIResources& ui = *response.success()->value.uiResources;
    // The same three views as without the cycle: the references back add nothing and lose nothing.
    EXPECT_EQ(viewNamesOf(ui.resources->views),
              (std::vector<std::string>{"QyCustomerDetails", "QyEnterDetails", "qyCaseSummary"}));
    // From Assignment2 the walk goes to Loop1, Loop2 and Loop1 again without meeting an
    // assignment, so the step counts as the last and gets Submit. Previous remains because
    // Assignment1 leads to it.
    EXPECT_EQ(ui.actionButtons.get("main")->front().name, "Submit");
    EXPECT_EQ(ui.actionButtons.get("secondary")->front().name, "Previous");
}

TEST(OfflineActionButtons, StepsOfAScreenFlow) {
    // The flow runs A1, D1, A2, A3, where D1 is a decision. The bare string "skip" in the
    // transition list must be passed over, since it is not an object. A3 differs from the other
    // assignments in the letter case of its class alone.
    auto flow = std::make_shared<const offline::FlowRule>(decodePage(R"({"qyCategory":"ScreenFlow",
"qyModelProcess":{"qyShapes":{
 "A1":{"qxSubscript":"A1","qxObjClass":"Data-MO-Activity-Assignment-WorkAction"},
 "D1":{"qxSubscript":"D1","qxObjClass":"Data-MO-Gateway-Decision"},
 "A2":{"qxSubscript":"A2","qxObjClass":"Data-MO-Activity-Assignment-WorkAction"},
 "A3":{"qxSubscript":"A3","qxObjClass":"data-mo-activity-assignment-workaction"}}},
"qyFromTasks":["skip",{"qyFromTaskName":"A1","qyToTasks":{"D1":{}}},
 {"qyFromTaskName":"D1","qyToTasks":{"A2":{}}},{"qyFromTaskName":"A2","qyToTasks":{"A3":{}}}]})")
                                                              ->entries());
    // The assignment has a null bridge and holds nothing but its task name. The step checks work
    // from that name and the flow passed to them, without a store.
    auto step = [&](const char* task) {
        return std::make_shared<const offline::WorkAssignment>(
            nullptr, decodePage(std::string(R"({"qxTaskName":")") + task + "\"}")->entries());
    };
    using B = offline::ActionButtonsBuilder;
    // No transition leads to A1, so it is first. It is not last, because the search goes past D1
    // and finds A2.
    EXPECT_TRUE(B::isScreenFlowFirstStep(*flow, *step("A1")));
    EXPECT_FALSE(B::isScreenFlowLastStep(*flow, *step("A1")));
    EXPECT_FALSE(B::isScreenFlowFirstStep(*flow, *step("A2")));  // through the decision
    EXPECT_TRUE(B::isScreenFlowLastStep(*flow, *step("A2")));    // A3 is no assignment shape
    auto plain = std::make_shared<const offline::FlowRule>(
        decodePage(R"({"qyCategory":"legacyscreen","qyFromTasks":[],"qyModelProcess":{}})")
            ->entries());
    // The category decides before the transitions do: nothing leads to A1 in this flow either, yet
    // it is no first step, because the flow is not a screen flow.
    EXPECT_FALSE(plain->isScreenFlow());
    EXPECT_FALSE(B::isScreenFlowFirstStep(*plain, *step("A1")));
}

TEST_F(OfflineCaseTest, TheCaseViewAnswersWithoutButtonsOrFromTheServer) {
    auto views = [&](const std::string& caseId, const std::string& view) {
        return test::awaitTask(tree.root()->cases()->id(caseId)->views()->id(view)->get(
            std::make_shared<const ReturnContentOnlyParameter>()));
    };
    auto stored = views(OfflineCaseFixture::caseKey, "QyCustomerDetails");
    ASSERT_TRUE(stored.isSuccess()) << failureBody(stored);
    EXPECT_TRUE(stored.success()->value.uiResources->actionButtons.empty());
    // The root is the view that was asked for, not the form of the case's current assignment.
    EXPECT_EQ(stored.success()->value.uiResources->root->config.name, "QyCustomerDetails");

    const int before = tree.store->synchronizations();
    // This case is not in the store, so the request goes on to the server, with the space in the
    // case id encoded as %20. It is a read, so no synchronisation follows.
    views("QX-ORDER-WORK O-9", "QyCustomerDetails");
    ASSERT_EQ(tree.server->seen().size(), 1u);
    EXPECT_EQ(tree.server->seen()[0].request,
              "GET /cases/QX-ORDER-WORK%20O-9/views/QyCustomerDetails");
    EXPECT_EQ(tree.store->synchronizations(), before);

    // The rule can be found but has no qxViewMetadata, so no view can be built from it. That gives
    // a 500, whereas missing data sends the request to the server.
    fixture.setItem("RULE-UI-VIEW", "QX-ORDER-WORK!QYBROKEN", R"({"qxInsName":"B"})");
    reload();
    auto broken = views(OfflineCaseFixture::caseKey, "QyBroken");
    EXPECT_EQ(failureMessage(broken),
              "500 Unexpected problem occurred while processing GET cases(QX-ORDER-WORK "
              "O-1).views(QyBroken)");
}

TEST_F(OfflineCaseTest, AttachmentsAnswerTheirLocalFile) {
    // An empty optional stands for a request that names no mode.
    auto read = [&](const std::string& id, std::optional<ZTModeType> mode) {
        return test::awaitTask(tree.root()->attachments()->id(id)->get(
            std::make_shared<const AttachmentModeParameter>(mode)));
    };
    auto file = read(OfflineCaseFixture::attachmentId, ZTModeType::STRING);
    ASSERT_TRUE(file.isSuccess()) << failureBody(file);
    // The reply's id is not the attachment id that was requested but the URL of the local file.
    EXPECT_EQ(file.success()->value.id, "file:///store/files/invoice.txt");
    EXPECT_EQ(file.headers()->contentDisposition(), R"(attachment;filename="invoice.txt")");
    EXPECT_EQ(file.headers()->contentTransferEncoding(), "base64");
    // The mode is refused even though this attachment is stored and was just read as a string.
    EXPECT_EQ(failureBody(read(OfflineCaseFixture::attachmentId, ZTModeType::STREAM)),
              R"(405 {"localizedValue":"Offline does not support get attachment in stream mode"})");
    EXPECT_EQ(failureBody(read("LINK-ATTACHMENT X", std::nullopt)),
              R"(404 {"localizedValue":"Unable to find attachment with id LINK-ATTACHMENT X"})");
    // Replaces the item behind the attachment's file handle, so the same attachment id now ends at
    // something that is not a binary file. It must come after the successful read above, which
    // needs the original item.
    tree.store->putItem("DATA-WORKATTACH-FILE", OfflineCaseFixture::attachmentFileHandle, "", " ");
    EXPECT_EQ(failureBody(read(OfflineCaseFixture::attachmentId, std::nullopt)),
              R"(405 {"localizedValue":"Requested attachment is not a binary file"})");
}

TEST_F(OfflineCaseTest, PortalPagesAndTheChannelComeFromTheirItems) {
    // Without a class the request is default-constructed, which is not the same as passing a class
    // that has no stored page.
    auto page = [&](std::optional<std::string> pageClass) {
        auto parameters = pageClass ? std::make_shared<const ZTPageRequest>(*pageClass)
                                    : std::make_shared<const ZTPageRequest>();
        return test::awaitTask(tree.root()->pages()->id("QyHome")->get(parameters));
    };
    auto home = page("QX-Data-Portal");
    ASSERT_TRUE(home.isSuccess()) << failureBody(home);
    const ZTCaseResponse& value = home.success()->value;
    EXPECT_EQ(value.uiResources->resources->views.get("QyHome")->toString(),
              R"({"type":"View","name":"QyHome","qyPortal":"QX-Data-Portal"})");
    EXPECT_EQ(std::vector<std::string>(value.uiResources->components.begin(),
                                       value.uiResources->components.end()),
              (std::vector<std::string>{"Text", "View"}));
    // The data sits under the key that the root's context names, qyPortal, and its classID is the
    // class from the request.
    EXPECT_EQ(value.data.get("qyPortal")->toString(), R"({"classID":"QX-Data-Portal"})");
    EXPECT_EQ(value.uiResources->root->config.context, "qyPortal");
    EXPECT_EQ(
        failureBody(page("QX-Other")),
        R"(404 {"localizedValue":"Unable to find View rule with Id \"QyHome\" and Class \"QX-Other\""})");
    // A page asked for without a class is left to the server. Finding this request at index 0 also
    // shows that the 404 for QX-Other sent nothing.
    page(std::nullopt);
    EXPECT_EQ(tree.server->seen().at(0).request, "GET /pages/QyHome");

    auto channel = test::awaitTask(tree.root()->channels()->id("mobile")->get());
    ASSERT_TRUE(channel.isSuccess()) << failureBody(channel);
    EXPECT_EQ(channel.success()->value.primaryNavigationItems.size(), 4u);
    // Channel ids are matched by exact case: "mobile" is found, "Mobile" is not.
    EXPECT_EQ(failureBody(test::awaitTask(tree.root()->channels()->id("Mobile")->get())),
              R"(404 {"localizedValue":"Unable to find Channel data for channel with Id Mobile"})");
}

TEST_F(OfflineCaseTest, ReadersAskForTheKeysTheServerStoresUnder) {
    auto bridge = tree.bridge();
    // The items are absent on purpose. Each reader throws, but the store has recorded the type and
    // key it was asked for by then, and those are what the test compares.
    EXPECT_THROW(test::awaitTask(offline::getCaseType(bridge, "myorg-app-work")),
                 ClientStoreNotFoundException);
    EXPECT_THROW(test::awaitTask(offline::getViewRule(bridge, "Work-Case", "Details")),
                 ClientStoreNotFoundException);
    EXPECT_THROW(test::awaitTask(offline::getFlowActionRule(bridge, "Work-Case", "Go")),
                 ClientStoreNotFoundException);
    auto reads = tree.store->itemReads();
    // Guards the subtractions below: size() is unsigned, so with fewer than three reads the index
    // would wrap round to a huge number.
    ASSERT_GE(reads.size(), 3u);
    // The keys are counted from the end, so earlier item reads do not matter. The class is put in
    // upper case and joined by "!" to a fixed name: myorg-app-work becomes
    // MYORG-APP-WORK!QYDEFAULT.
    EXPECT_EQ(reads[reads.size() - 3], (std::pair<std::string, std::string>{
                                           "RULE-OBJ-CASETYPE", "MYORG-APP-WORK!QYDEFAULT"}));
    EXPECT_EQ(reads[reads.size() - 2],
              (std::pair<std::string, std::string>{"RULE-UI-VIEW", "WORK-CASE!DETAILS"}));
    // The key is in upper case, but the item type is not: flowactionrule must stay in lower case.
    EXPECT_EQ(reads[reads.size() - 1],
              (std::pair<std::string, std::string>{"flowactionrule", "WORK-CASE!GO"}));

    auto metadata = std::make_shared<const offline::PageListDataViewMetadata>(
        decodePage(R"({"parameters":[{"name":"a"},{"name":"b"}]})")->entries());
    // The values are taken in the order of the metadata's parameters, a before b, and joined by
    // ~^|^~. The blank b counts as the word null, so the digest is made from 1~^|^~null.
    EXPECT_EQ(metadata->getSnapshotHashName(*decodePage(R"({"a":"1","b":""})")),
              DataIntegrityUtil::shared().sha512("1~^|^~null"));
    auto flowKey = std::make_shared<const offline::WorkAssignment>(
        bridge, decodePage(R"({"qxFlowInsKey":"A B"})")->entries());
    // A flow key with just two parts separated by a space ends in an exception, not in a null
    // flow.
    EXPECT_THROW((void)flowKey->getFlow(), IndexOutOfBoundsException);
}

}  // namespace
}  // namespace orvane::testing
