#include "Orvane/Engine/Handlers/CaseActions.h"

#include <algorithm>

#include "Orvane/CaseClient/ResponseParser.h"
#include "Platform/Foundation/Overloaded.h"

namespace orvane {
namespace {

ApplicationTaskRef reloadOf(const ViewId& viewId) {
    return ApplicationTaskRef::make(ApplicationTask{ReloadViewTask{viewId}});
}

}  // namespace

std::optional<ApplicationTask> postOpenTask(const std::optional<CaseAction>& action,
                                            const ViewId& viewId, const ZTCaseResponse* response) {
    if (!action || !response)
        return std::nullopt;
    return std::visit(
        Overloaded{[](const CaseActionOpenWorkByHandle&) -> std::optional<ApplicationTask> {
                       return std::nullopt;
                   },
                   [&](const CaseActionOpenAssignment& open) -> std::optional<ApplicationTask> {
                       const auto assignments = toAssignments(*response);
                       const auto found = std::find_if(
                           assignments.begin(), assignments.end(),
                           [&](const auto& target) { return target.id == open.assignmentId; });
                       if (found == assignments.end())
                           return std::nullopt;
                       return ApplicationTask{
                           OpenFormTask{FormOpenAssignment{found->href, reloadOf(viewId)}, true}};
                   },
                   [&](const CaseActionNamed& named) -> std::optional<ApplicationTask> {
                       for (const FormActionCaseAction& target : caseLocalActions(*response)) {
                           const std::string& id = std::visit(
                               [](const auto& t) -> const std::string& { return t.id; }, target);
                           if (id == named.actionId)
                               return ApplicationTask{
                                   OpenFormTask{FormOpenCase{target, reloadOf(viewId)}, true}};
                       }
                       return std::nullopt;
                   }},
        *action);
}

std::optional<std::string> extractCaseId(const std::string& handle) {
    const auto space = handle.find(' ');
    const auto bang = handle.find('!');
    if (space == std::string::npos || bang == std::string::npos || space >= bang)
        return std::nullopt;
    return handle.substr(space + 1, bang - space - 1);
}

}  // namespace orvane
