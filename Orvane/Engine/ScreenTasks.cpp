#include "Orvane/Engine/ScreenTasks.h"
#include "Platform/Foundation/Overloaded.h"

namespace orvane {

std::string toString(const CaseAction& action) {
    return std::visit(Overloaded{[](const CaseActionOpenWorkByHandle& a) {
                                     return "OpenWorkByHandle(caseId=" + a.caseId + ")";
                                 },
                                 [](const CaseActionOpenAssignment& a) {
                                     return "OpenAssignment(caseId=" + a.caseId +
                                            ", assignmentId=" + a.assignmentId + ")";
                                 },
                                 [](const CaseActionNamed& a) {
                                     return "Named(caseId=" + a.caseId +
                                            ", actionId=" + a.actionId + ")";
                                 }},
                      action);
}

std::string toString(const CommonTask& task) {
    return std::visit(
        Overloaded{
            [](const CommonTaskOpenCase& t) {
                return "OpenCase(caseId=" + t.caseId + ", postOpenAction=" +
                       (t.postOpenAction ? toString(*t.postOpenAction) : "null") +
                       ", ensureFormIsClosed=" + (t.ensureFormIsClosed ? "true" : "false") + ")";
            },
            [](const CommonTaskBack& t) { return "Back(viewId=" + t.viewId.toString() + ")"; }},
        task);
}

}  // namespace orvane
