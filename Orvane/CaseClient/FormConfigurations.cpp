/*
 * Turns a case response into what follows on screen: a form, or a finished configuration.
 * toFormConfiguration chooses between the two after a submit or a creation, while the other two
 * builders make a form or throw. Forms for assignments go through assignmentForm, which gathers
 * texts, header and submit target into the content; makeFormModel then receives it with the task
 * sink and a builder for the root widget. The response and the sources stay the caller's and are
 * only referred to.
 */
#include "Orvane/CaseClient/FormConfigurations.h"

#include "Orvane/CaseClient/ResponseParser.h"
#include "Orvane/Host/Logger.h"
#include "Orvane/Runtime/Exceptions.h"

namespace orvane {
namespace {

// The pointer refers into the response and must not be used after it is gone. Null covers both an
// absent list and an id that is not in it.
const Assignment* assignmentWithId(const ZTCaseResponse& response, const std::string& id) {
    const auto& assignments = response.data.caseInfo.assignments;
    if (!assignments)
        return nullptr;
    for (const Assignment& assignment : *assignments) {
        if (assignment.id == id)
            return &assignment;
    }
    return nullptr;
}

std::function<WidgetPtr(ViewModel&)> rootOf(const FormModelSources& sources,
                                            const ZTCaseResponse& response) {
    // Gives an empty std::function, which a receiver can test for, and not a function that returns
    // a null widget.
    if (!sources.rootWidget)
        return nullptr;
    // Both captures are references, so this function may be called only while the caller's sources
    // and response still exist.
    return [&sources, &response](ViewModel&) { return sources.rootWidget(response); };
}

HeaderWidgetPtr assignmentHeader(const FormModelSources& sources, const std::string& eTag,
                                 const ZTCaseResponse& response, const Assignment& assignment) {
    return sources.assignmentHeader ? sources.assignmentHeader(eTag, response, assignment)
                                    : nullptr;
}

FormConfigurationLoaded assignmentForm(const ZTCaseResponse& response,
                                       const FormModelSources& sources, const std::string& eTag,
                                       const Assignment& assignment,
                                       ApplicationTaskRef postSubmitTask, bool createStage,
                                       bool isDraft) {
    const auto& info = response.data.caseInfo;
    // The braces evaluate in written order, so the header has already been built when
    // refreshParameters throws for an assignment without a flow action.
    FormModelReady::Content content{assignment.instructions,
                                    caseId(response),
                                    info.businessID,
                                    info.caseTypeName,
                                    createStage,
                                    isDraft,
                                    assignmentHeader(sources, eTag, response, assignment),
                                    std::move(postSubmitTask),
                                    refreshParameters(assignment, eTag)};
    return {makeFormModel(std::move(content), sources.taskSink, rootOf(sources, response))};
}

}  // namespace

bool inCreateStage(const ZTCaseResponse& response) {
    const auto& info = response.data.caseInfo;
    if (!info.stage || !info.stages)
        return false;
    for (const Stage& stage : *info.stages) {
        // The first stage with the matching id settles the answer. A "create" stage that is no
        // longer active gives false, as does a stage id that matches nothing.
        if (stage.id == *info.stage)
            return stage.transitionType == "create" && stage.visitedStatus == VisitedStatus::active;
    }
    return false;
}

FormTaskAdvance::Params refreshParameters(const Assignment& assignment, const std::string& eTag) {
    // The empty test has to stay first, since front() on an empty list is undefined.
    if (assignment.actions.empty() || assignment.actions.front().type != "FlowAction")
        throw IllegalStateException("Missing FlowAction in assignment response");
    return FormTaskAdvance::Assignment{
        eTag, assignment.id, assignment.actions.front().id, std::nullopt, {}};
}

FormConfiguration toFormConfiguration(const ZTCaseResponse& response,
                                      const FormModelSources& sources, const std::string& eTag,
                                      bool caseAction, ApplicationTaskRef postSubmitTask,
                                      bool isDraft) {
    // Read before any branch, so a response without a case id fails even where the outcome would
    // only be finished.
    const std::string id = caseId(response);
    const bool createStage = inCreateStage(response);
    if (!response.nextAssignmentInfo)
        return FormConfigurationFinished{id, createStage, response.confirmationNote, std::nullopt};
    // Reached only when a next assignment exists: a case-wide action does not move on to it and
    // reports neither create stage nor note. Without a next assignment the branch above has
    // already answered, with both values taken from the response.
    if (caseAction)
        return FormConfigurationFinished{id, false, std::nullopt, std::nullopt};
    const NextAssignmentInfo& next = *response.nextAssignmentInfo;
    if (!next.id)
        throw IllegalStateException("Missing nextAssignmentInfo.id");
    const Assignment* assignment = assignmentWithId(response, *next.id);
    // The next assignment is named but not included, for example next.id "A2" when the list holds
    // only "A1". The form then counts as finished, and a partial assignment with id, links and
    // context tells the receiver what comes next.
    if (!assignment) {
        Logger::companion().warn("ZTCaseResponse", "Missing assignment with id: " + *next.id);
        Assignment nextAssignment;
        nextAssignment.id = *next.id;
        nextAssignment.links = next.links;
        nextAssignment.context = next.context;
        return FormConfigurationFinished{id, createStage, response.confirmationNote,
                                         std::move(nextAssignment)};
    }
    // Without a root there is no form to build, so the result is finished, here without the
    // confirmation note or a next assignment.
    if (!response.uiResources || !response.uiResources->root)
        return FormConfigurationFinished{id, createStage, std::nullopt, std::nullopt};
    // The draft flag survives only in the create stage; isDraft true with createStage false is
    // passed on as false.
    return assignmentForm(response, sources, eTag, *assignment, std::move(postSubmitTask),
                          createStage, isDraft && createStage);
}

FormConfigurationLoaded toAssignmentActionFormConfiguration(const ZTCaseResponse& response,
                                                            const FormModelSources& sources,
                                                            const std::string& eTag,
                                                            ApplicationTaskRef postSubmitTask) {
    const auto& assignments = response.data.caseInfo.assignments;
    if (!assignments || assignments->empty())
        throw IllegalArgumentException("Missing data.caseInfo.assignments");
    // Takes the first assignment without consulting nextAssignmentInfo, and its form is never
    // marked as a draft.
    return assignmentForm(response, sources, eTag, assignments->front(), std::move(postSubmitTask),
                          inCreateStage(response), false);
}

FormConfigurationLoaded toCaseActionFormConfiguration(const ZTCaseResponse& response,
                                                      const FormModelSources& sources,
                                                      const std::string& eTag,
                                                      const FormActionCaseWide& action,
                                                      const std::string& actionHref,
                                                      ApplicationTaskRef postSubmitTask) {
    const auto& info = response.data.caseInfo;
    // The values are positional, in the same order as in assignmentForm: no instructions, and
    // false for both create stage and draft. The submit target is the action's link, so no
    // FlowAction is needed here.
    FormModelReady::Content content{
        std::nullopt,
        caseId(response),
        info.businessID,
        info.caseTypeName,
        false,
        false,
        sources.caseActionHeader ? sources.caseActionHeader(eTag, action, response) : nullptr,
        std::move(postSubmitTask),
        FormTaskAdvance::Case{eTag, actionHref, {}}};
    return {makeFormModel(std::move(content), sources.taskSink, rootOf(sources, response))};
}

}  // namespace orvane
