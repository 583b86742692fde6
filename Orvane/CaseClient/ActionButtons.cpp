/*
 * Turns the action buttons of a response into tasks that submit an assignment, step back or submit
 * a case-wide action. primaryTask and secondaryTasks pick a button group and pass its buttons to
 * toAdvanceTask, which for an assignment decides by jsAction and sometimes actionID. A button
 * without a task makes primaryTask throw but is merely left out of the secondary list. No state is
 * kept between calls; the eTag goes into the params of each task.
 */
#include "Orvane/CaseClient/ActionButtons.h"

#include "Orvane/Host/Logger.h"
#include "Orvane/Runtime/Exceptions.h"

namespace orvane {
namespace {

constexpr const char* kTag = "ActionButton";

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    // Blank text has to leave here, because substr with npos as its start would throw.
    if (first == std::string::npos)
        return "";
    // For "  Go \n" the first kept index is 2 and the last is 3, so the length is 3 - 2 + 1 = 2.
    return text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

void requirement(bool condition) {
    if (!condition)
        throw IllegalArgumentException("Failed requirement.");
}

const std::vector<ActionButton>* group(const UIResources* resources, std::string_view name) {
    if (!resources)
        return nullptr;
    return resources->actionButtons.get(name);
}

}  // namespace

// The result refers into the assignment and is valid only as long as that assignment is. The empty
// test comes first because front() on an empty vector is undefined.
const Action& flowActionOf(const Assignment& assignment) {
    if (assignment.actions.empty() || assignment.actions.front().type != "FlowAction")
        throw IllegalStateException("Missing FlowAction in assignment response");
    return assignment.actions.front();
}

std::optional<LabelledTask> toAdvanceTask(const ActionButton& button, const std::string& eTag,
                                          const Assignment& assignment) {
    const std::string& js = button.jsAction;
    // The warning does not stop the button. Its task is still made, but without the outcomeID,
    // which only the finishAssignment branch copies.
    if (js != "finishAssignment" && button.outcomeID) {
        Logger::companion().warn(
            kTag, "The `outcomeID` parameter defined for other than `finishAssignment` action.");
    }
    const auto approval = [](const char* result) {
        return BodyParams{{"qyApprovalResult", result}};
    };
    std::optional<AdvanceTask> task;
    if (js == "finishAssignment") {
        task = AdvanceTask{
            AdvanceAssignment{eTag, assignment.id, flowActionOf(assignment).id, button.outcomeID,
                              button.actionID == "Approve" ? approval("Approved") : BodyParams{}},
            true};
    } else if (js == "navigateToStep") {
        // Going back is submitted without validation, and it is the one task that needs no flow
        // action on the assignment.
        if (button.actionID == "back") {
            task = AdvanceTask{AdvanceNavigateToStep{eTag, assignment.id, "previous", {}}, false};
        } else {
            Logger::companion().warn(kTag, "Unexpected actionID: " + button.actionID +
                                               " is found for navigateToStep jsAction.");
        }
    } else if (js == "approveCase" || js == "rejectCase") {
        const bool approve = js == "approveCase";
        // A mismatch throws instead of being logged: approveCase with actionID "Reject" ends in
        // IllegalArgumentException.
        requirement(button.actionID == (approve ? "Approve" : "Reject"));
        task = AdvanceTask{
            AdvanceAssignment{eTag, assignment.id, flowActionOf(assignment).id, std::nullopt,
                              approval(approve ? "Approved" : "Rejected")},
            true};
    } else if (js == "ignoreDuplicateCase") {
        task = AdvanceTask{
            AdvanceAssignment{eTag, assignment.id, flowActionOf(assignment).id, std::nullopt, {}},
            true};
    } else if (js == "cancelAssignment") {
        // The native form's own close control leaves the assignment as it is.
        Logger::companion().debug(kTag, "The form's close control serves the " +
                                            trimmed(button.name) + " button (" + js + ").");
    } else {
        Logger::companion().warn(
            kTag, "Unsupported actionID: " + button.actionID + " and jsAction: " + js);
    }
    if (!task)
        return std::nullopt;
    return LabelledTask{trimmed(button.name), std::move(*task)};
}

LabelledTask toAdvanceTask(const ActionButton& button, const std::string& eTag,
                           const std::string& actionLink) {
    return {trimmed(button.name), AdvanceTask{AdvanceCase{eTag, actionLink, {}}, true}};
}

LabelledTask primaryTask(const UIResources* resources, const std::string& eTag,
                         const Assignment& assignment) {
    const auto* main = group(resources, "main");
    std::optional<LabelledTask> task;
    if (main && !main->empty())
        task = toAdvanceTask(main->front(), eTag, assignment);
    // Two cases meet here: there is no main button, or there is one, such as cancelAssignment, for
    // which toAdvanceTask only logs.
    if (!task)
        throw IllegalStateException("Cannot create AdvanceTask from 'main' actionButton");
    return std::move(*task);
}

LabelledTask primaryTask(const UIResources* resources, const std::string& eTag,
                         const std::string& actionLink) {
    const auto* main = group(resources, "main");
    if (!main || main->empty())
        throw IllegalStateException("Cannot create AdvanceTask from 'main' actionButton");
    return toAdvanceTask(main->front(), eTag, actionLink);
}

std::vector<LabelledTask> secondaryTasks(const UIResources* resources, const std::string& eTag,
                                         const Assignment& assignment) {
    std::vector<LabelledTask> tasks;
    if (const auto* secondary = group(resources, "secondary")) {
        for (const auto& button : *secondary) {
            // Only a missing task is skipped. An exception from toAdvanceTask leaves this
            // function, and then no list is returned.
            if (auto task = toAdvanceTask(button, eTag, assignment))
                tasks.push_back(std::move(*task));
        }
    }
    return tasks;
}

}  // namespace orvane
