#pragma once
// Tasks every screen understands, and the action to run once a case screen is open.

#include <optional>
#include <string>
#include <variant>

#include "Orvane/Engine/ViewId.h"

namespace orvane {

struct CaseActionOpenWorkByHandle {
    std::string caseId;
    bool operator==(const CaseActionOpenWorkByHandle&) const = default;
};
struct CaseActionOpenAssignment {
    std::string caseId;
    std::string assignmentId;
    bool operator==(const CaseActionOpenAssignment&) const = default;
};
struct CaseActionNamed {
    std::string caseId;
    std::string actionId;
    bool operator==(const CaseActionNamed&) const = default;
};
using CaseAction =
    std::variant<CaseActionOpenWorkByHandle, CaseActionOpenAssignment, CaseActionNamed>;

// "OpenWorkByHandle(caseId=C-1)", "OpenAssignment(caseId=C-1, assignmentId=A-1)", ...
std::string toString(const CaseAction& action);

struct CommonTaskOpenCase {
    std::string caseId;
    std::optional<CaseAction> postOpenAction;
    bool ensureFormIsClosed = true;
    bool operator==(const CommonTaskOpenCase&) const = default;
};
struct CommonTaskBack {
    ViewId viewId;
    bool operator==(const CommonTaskBack&) const = default;
};
using CommonTask = std::variant<CommonTaskOpenCase, CommonTaskBack>;

std::string toString(const CommonTask& task);

}  // namespace orvane
