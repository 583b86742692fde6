#pragma once
// The submit tasks that a form's action buttons stand for: the "main" button is the header's
// primary task, the "secondary" ones follow; buttons of a case-wide action always submit it.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Orvane/Model/Response/CaseStructure.h"
#include "Orvane/Model/Response/UIResources.h"

namespace orvane {

using BodyParams = std::map<std::string, std::string>;

struct AdvanceAssignment {
    std::string eTag;
    std::string assignmentId;
    std::string actionId;
    std::optional<std::string> outcomeId;
    BodyParams bodyParams;
    bool operator==(const AdvanceAssignment&) const = default;
};
struct AdvanceNavigateToStep {
    std::string eTag;
    std::string assignmentId;
    std::string stepId;
    BodyParams bodyParams;
    bool operator==(const AdvanceNavigateToStep&) const = default;
};
struct AdvanceCase {
    std::string eTag;
    std::string actionHref;
    BodyParams bodyParams;
    bool operator==(const AdvanceCase&) const = default;
};

struct AdvanceTask {
    using Params = std::variant<AdvanceAssignment, AdvanceNavigateToStep, AdvanceCase>;
    Params params;
    bool shouldValidate = true;
    bool operator==(const AdvanceTask&) const = default;
};

// A button's trimmed name and its task.
using LabelledTask = std::pair<std::string, AdvanceTask>;

// The flow action of an assignment: its first action, which must be a "FlowAction".
const Action& flowActionOf(const Assignment& assignment);

// The task of an assignment's button, or none for a button the engine cannot submit (logged).
std::optional<LabelledTask> toAdvanceTask(const ActionButton& button, const std::string& eTag,
                                          const Assignment& assignment);
// The task of a case-wide action's button, whatever its jsAction.
LabelledTask toAdvanceTask(const ActionButton& button, const std::string& eTag,
                           const std::string& actionLink);

// The first "main" button's task; IllegalStateException when there is none to make.
LabelledTask primaryTask(const UIResources* resources, const std::string& eTag,
                         const Assignment& assignment);
// The first "main" button's task for a case-wide action at `actionLink`; IllegalStateException
// when there is no such button.
LabelledTask primaryTask(const UIResources* resources, const std::string& eTag,
                         const std::string& actionLink);
// The "secondary" buttons' tasks, in order, without those that make none.
std::vector<LabelledTask> secondaryTasks(const UIResources* resources, const std::string& eTag,
                                         const Assignment& assignment);

}  // namespace orvane
