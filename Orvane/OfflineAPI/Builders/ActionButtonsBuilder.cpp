/*
 * Chooses the buttons shown for a case's current assignment. It awaits the assignment, then its
 * flow, and in a screen flow searches the connected shapes in both directions for another
 * assignment. Nothing ahead makes the main button Submit instead of Next; something behind adds
 * Previous in front of Cancel.
 */
#include "Orvane/OfflineAPI/Builders/ActionButtonsBuilder.h"

#include <set>

namespace orvane::offline {
namespace {

ActionButton offlineButton(const char* jsAction, const char* name, const char* actionID) {
    return ActionButton{jsAction, name, actionID, {}, std::nullopt};
}

ActionButton previousButton(const WorkAssignment& assignment) {
    ActionButton previous = offlineButton("navigateToStep", "Previous", "back");
    previous.link.append(
        "open", UILink{"assignments/" + assignment.qzInsKey() + "/navigation_steps/previous",
                       "self", "Go back to previous step", "PATCH"});
    return previous;
}

// Checks all direct neighbours before descending into any. Below that the search is depth-first,
// so an assignment deep in the first branch is returned before one closer in the second.
Shared<FlowShape> nearestAssignmentShape(const FlowRule& flow, const FlowShape& shape, bool forward,
                                         std::set<std::string, std::less<>>& searched) {
    auto neighbours =
        forward ? flow.getConnectedToFlowShapes(shape) : flow.getConnectedFromFlowShapes(shape);
    for (const auto& neighbour : neighbours) {
        if (neighbour->isAssignmentShape())
            return neighbour;
    }
    for (const auto& neighbour : neighbours) {
        // The set is shared by all branches, so each shape is expanded at most once and a flow
        // with loops still ends.
        if (!searched.insert(neighbour->qxSubscript()).second)
            continue;
        if (auto found = nearestAssignmentShape(flow, *neighbour, forward, searched))
            return found;
    }
    return nullptr;
}

Shared<FlowShape> searchFrom(const FlowRule& flow, const FlowShape& shape, bool forward) {
    std::set<std::string, std::less<>> searched{shape.qxSubscript()};
    return nearestAssignmentShape(flow, shape, forward, searched);
}

// Takes the context by value: the frame keeps its own copy, and the task does not depend on the
// builder staying alive.
Task<ActionButtons> buildButtons(CaseResponseContext context) {
    std::vector<ActionButton> main;
    std::vector<ActionButton> secondary;
    Shared<WorkAssignment> assignment = co_await context.referencedWorkItem->getAssignment();
    Shared<FlowRule> flow;
    if (assignment)
        flow = co_await assignment->getFlow();
    // True only when both flow and assignment exist, as the flow is loaded from the assignment.
    // The dereferences below rely on this.
    const bool screenFlow = flow && flow->isScreenFlow();
    // Outside a screen flow the step counts as last. This needs its own test, because
    // isScreenFlowLastStep answers false there. With assignments A, B, C in a row, A and B get
    // Next and C gets Submit; B and C also get Previous.
    const bool last = !screenFlow || ActionButtonsBuilder::isScreenFlowLastStep(*flow, *assignment);
    main.push_back(last ? offlineButton("finishAssignment", "Submit", "submit")
                        : offlineButton("finishAssignment", "Next", "next"));
    if (screenFlow && !ActionButtonsBuilder::isScreenFlowFirstStep(*flow, *assignment))
        secondary.push_back(previousButton(*assignment));
    secondary.push_back(offlineButton("cancelAssignment", "Cancel", "cancel"));
    ActionButtons buttons;
    buttons.append("main", std::move(main));
    buttons.append("secondary", std::move(secondary));
    co_return buttons;
}

}  // namespace

Task<ActionButtons> ActionButtonsBuilder::build() const {
    return buildButtons(context_);
}

bool ActionButtonsBuilder::isScreenFlowFirstStep(const FlowRule& flow,
                                                 const WorkAssignment& assignment) {
    if (!flow.isScreenFlow())
        return false;
    // The assignment must belong to this flow, since its task name is looked up among the flow's
    // shapes and the result is dereferenced.
    return !getPreviousAssignmentShapeOrNull(flow, *flow.getFlowShape(assignment.qxTaskName()));
}

bool ActionButtonsBuilder::isScreenFlowLastStep(const FlowRule& flow,
                                                const WorkAssignment& assignment) {
    if (!flow.isScreenFlow())
        return false;
    return !getNextAssignmentShapeOrNull(flow, *flow.getFlowShape(assignment.qxTaskName()));
}

Shared<FlowShape> ActionButtonsBuilder::getPreviousAssignmentShapeOrNull(const FlowRule& flow,
                                                                         const FlowShape& shape) {
    return searchFrom(flow, shape, false);
}

Shared<FlowShape> ActionButtonsBuilder::getNextAssignmentShapeOrNull(const FlowRule& flow,
                                                                     const FlowShape& shape) {
    return searchFrom(flow, shape, true);
}

}  // namespace orvane::offline
