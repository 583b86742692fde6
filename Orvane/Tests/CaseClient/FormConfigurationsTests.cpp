// Form configurations of case responses: finished forms with their note or next assignment, the
// next assignment's form when the response carries it, and the forms of an opened assignment and
// of a case-wide action.

#include <gtest/gtest.h>

#include "Orvane/CaseClient/FormConfigurations.h"
#include "Orvane/Tests/CaseClient/CaseClientFixture.h"

namespace orvane::testing {
namespace {

const char* kCreateStage =
    R"("stageID":"S1","stages":[{"ID":"S1","name":"Create","type":"Primary",)"
    R"("visited_status":"active","transitionType":"create"}])";
const char* kAssignment = R"("assignments":[{"ID":"A-1","instructions":"Fill in","actions":[)"
                          R"({"ID":"qxSubmit","name":"Submit","type":"FlowAction"}]}])";
const char* kRoot =
    R"("uiResources":{"root":{"type":"reference","config":{"name":"qxForm","context":"caseInfo.content","type":"view"}}})";

ZTCaseResponse response(const std::string& caseInfo, const std::string& rest = "") {
    return decodeJson<ZTCaseResponse>(R"({"data":{"caseInfo":{"ID":"Q-W C-1","businessID":"B-1",)" +
                                      caseInfo + "}}" + rest + "}");
}

class FormConfigurationsTest : public ::testing::Test {
  protected:
    FormModelSources sources{
        nullptr,
        [this](const std::string& eTag, const ZTCaseResponse&, const Assignment& assignment) {
            headers.push_back(eTag + " " + assignment.id);
            return HeaderWidgetPtr();
        },
        nullptr,
        [this](const ZTCaseResponse&) {
            ++trees;
            return WidgetPtr();
        }};
    std::vector<std::string> headers;
    int trees = 0;
};

TEST_F(FormConfigurationsTest, ASubmitFinishesOrOpensTheNextAssignment) {
    InstalledLogger logger;
    const std::string next = R"(,"nextAssignmentInfo":{"ID":"A-1","context":"qx","links":{}})";

    const auto noNext = toFormConfiguration(
        response(std::string(kCreateStage) + "," + kAssignment, R"(,"confirmationNote":"Thanks")"),
        sources, "\"3\"", false, nullptr, false);
    EXPECT_EQ(noNext, FormConfiguration(FormConfigurationFinished{"Q-W C-1", true, "Thanks"}));

    EXPECT_EQ(
        toFormConfiguration(response(kAssignment, next), sources, "\"3\"", true, nullptr, false),
        FormConfiguration(FormConfigurationFinished{"Q-W C-1", false}));

    const auto elsewhere = toFormConfiguration(response(R"("stageID":"S1")", next), sources,
                                               "\"3\"", false, nullptr, false);
    const auto& finished = std::get<FormConfigurationFinished>(elsewhere);
    ASSERT_TRUE(finished.nextAssignment);
    EXPECT_EQ(finished.nextAssignment->id, "A-1");
    EXPECT_EQ(finished.nextAssignment->context, std::optional<std::string>("qx"));
    EXPECT_EQ(logger->count("WARN ZTCaseResponse: Missing assignment with id: A-1"), 1u);

    EXPECT_EQ(
        toFormConfiguration(response(kAssignment, next), sources, "\"3\"", false, nullptr, false),
        FormConfiguration(FormConfigurationFinished{"Q-W C-1", false}));

    const auto loaded = toFormConfiguration(
        response(std::string(kCreateStage) + "," + kAssignment, next + "," + kRoot), sources,
        "\"3\"", false, ApplicationTask{ApplicationBackTask{}}, true);
    const auto& model = *std::get<FormConfigurationLoaded>(loaded).model;
    EXPECT_EQ(model.instructions(), std::optional<std::string>("Fill in"));
    EXPECT_EQ(model.businessId(), std::optional<std::string>("B-1"));
    EXPECT_TRUE(model.caseInCreateStage());
    EXPECT_TRUE(model.isDraft());
    EXPECT_EQ(model.refreshParams(),
              FormTaskAdvance::Params(FormTaskAdvance::Assignment{"\"3\"", "A-1", "qxSubmit"}));
    EXPECT_EQ(headers, std::vector<std::string>{"\"3\" A-1"});
    EXPECT_EQ(trees, 1);

    try {
        toFormConfiguration(
            response(kAssignment, R"(,"nextAssignmentInfo":{"ID":null,"context":"qx"})"), sources,
            "", false, nullptr, false);
        ADD_FAILURE() << "no error";
    } catch (const IllegalStateException& error) {
        EXPECT_EQ(error.message(), std::optional<std::string>("Missing nextAssignmentInfo.id"));
    }
}

TEST_F(FormConfigurationsTest, OpenedAssignmentsAndCaseActionsGiveReadyForms) {
    const auto assignment =
        toAssignmentActionFormConfiguration(response(kAssignment), sources, "\"5\"", nullptr);
    EXPECT_FALSE(assignment.model->isDraft());
    EXPECT_EQ(assignment.model->caseId(), "Q-W C-1");
    EXPECT_THROW(
        toAssignmentActionFormConfiguration(response(R"("assignments":[])"), sources, "", nullptr),
        IllegalArgumentException);
    EXPECT_THROW(
        toAssignmentActionFormConfiguration(
            response(
                R"("assignments":[{"ID":"A-2","actions":[{"ID":"x","name":"X","type":"LocalAction"}]}])"),
            sources, "", nullptr),
        IllegalStateException);

    const auto action = toCaseActionFormConfiguration(
        response(kCreateStage), sources, "\"6\"", FormActionCaseWide{"Edit", "Q-W C-1", "qxEdit"},
        "/cases/Q-W%20C-1/actions/qxEdit", nullptr);
    EXPECT_FALSE(action.model->caseInCreateStage());
    EXPECT_FALSE(action.model->instructions());
    EXPECT_EQ(action.model->refreshParams(), FormTaskAdvance::Params(FormTaskAdvance::Case{
                                                 "\"6\"", "/cases/Q-W%20C-1/actions/qxEdit", {}}));
}

}  // namespace
}  // namespace orvane::testing
