#include "Orvane/UseCases/Headers.h"

#include "Orvane/Application/UrlResolver.h"
#include "Orvane/CaseClient/ActionButtons.h"
#include "Orvane/ViewModels/NavigationDelegates.h"
#include "Orvane/ViewModels/WidgetViewModelImpl.h"
#include "Platform/Foundation/Overloaded.h"

namespace orvane {
namespace {

FormTaskAdvance::BodyParams formBody(const BodyParams& from) {
    FormTaskAdvance::BodyParams to;
    for (const auto& [key, value] : from)
        to.insertOrAssign(key, value);
    return to;
}

// A submit task of the action buttons as the form's engine takes it.
FormTask formTask(const AdvanceTask& task) {
    FormTaskAdvance::Params params = std::visit(
        Overloaded{[](const AdvanceCase& p) -> FormTaskAdvance::Params {
                       return FormTaskAdvance::Case{p.eTag, p.actionHref, formBody(p.bodyParams)};
                   },
                   [](const AdvanceAssignment& p) -> FormTaskAdvance::Params {
                       return FormTaskAdvance::Assignment{p.eTag, p.assignmentId, p.actionId,
                                                          p.outcomeId, formBody(p.bodyParams)};
                   },
                   [](const AdvanceNavigateToStep& p) -> FormTaskAdvance::Params {
                       return FormTaskAdvance::NavigateToStep{p.eTag, p.assignmentId, p.stepId,
                                                              formBody(p.bodyParams)};
                   }},
        task.params);
    return FormTaskAdvance{std::move(params), task.shouldValidate};
}

view::ActionIcon icon(std::int32_t id, std::string label) {
    return view::ActionIcon{id, "", std::move(label), std::nullopt};
}

// Back is offered on pushed screens, not on a stack's first screen.
bool backAvailable(const ViewId& hostId) {
    return !hostId.isRoot();
}

}  // namespace

std::shared_ptr<Injector> HeaderBuilder::injector() const {
    std::shared_ptr<Injector> injector = injector_.lock();
    if (!injector)
        failInjectorGone();
    return injector;
}

HeaderWidgetPtr HeaderBuilder::header(const ViewId& hostId,
                                      std::shared_ptr<view::HeaderState> state,
                                      view::DelegatePtr delegate) const {
    return std::static_pointer_cast<view::HeaderWidget>(
        view::makeStandaloneWidget(*injector(), hostId, std::move(state), {std::move(delegate)}));
}

HeaderWidgetPtr BuildCaseHeaderImpl::invoke(const ViewId& hostId, const std::string& title,
                                            const ZTCaseResponse& response) const {
    const CaseInfo& caseInfo = response.data.caseInfo;
    auto state = std::make_shared<view::HeaderState>();
    state->backAvailable = backAvailable(hostId);
    state->title = title;
    std::map<std::int32_t, FormActionCaseAction> table;
    if (caseInfo.id) {
        std::int32_t next = 0;
        for (const Action& action : caseInfo.availableActions.value_or(std::vector<Action>{})) {
            table.emplace(next, FormActionCaseWide{action.name, *caseInfo.id, action.id});
            state->actions.push_back(icon(next++, action.name));
        }
        for (const Process& process :
             caseInfo.availableProcesses.value_or(std::vector<Process>{})) {
            table.emplace(next, FormActionOpenProcess{process.name, *caseInfo.id, process.id});
            state->actions.push_back(icon(next++, process.name));
        }
        const bool followed = caseInfo.associations && caseInfo.associations->follows;
        state->actions.push_back(view::ActionFollow{next, followed, std::nullopt});
    }
    return header(
        hostId, std::move(state),
        std::make_shared<view::CaseHeaderViewModelDelegate>(caseInfo.id, std::move(table)));
}

HeaderWidgetPtr BuildEmptyHeaderImpl::invoke(const ViewId& hostId) const {
    auto state = std::make_shared<view::HeaderState>();
    state->backAvailable = backAvailable(hostId);
    return header(hostId, std::move(state),
                  std::make_shared<view::CaseHeaderViewModelDelegate>(
                      std::nullopt, std::map<std::int32_t, FormActionCaseAction>{}));
}

HeaderWidgetPtr BuildAssignmentFormHeaderImpl::invoke(const ViewId& hostId, const std::string& eTag,
                                                      const ZTCaseResponse& response,
                                                      const Assignment& assignment) const {
    // The tasks come first: a response without a main button builds nothing and draws no id.
    LabelledTask primary = primaryTask(response.uiResources.get(), eTag, assignment);
    std::vector<LabelledTask> secondary =
        secondaryTasks(response.uiResources.get(), eTag, assignment);
    auto state = std::make_shared<view::HeaderState>();
    state->backAvailable = true;
    state->title = assignment.name.value_or("");
    std::map<std::int32_t, FormTask> tasks;
    state->actions.push_back(icon(0, primary.first));
    tasks.emplace(0, formTask(primary.second));
    std::int32_t next = 1;
    for (const LabelledTask& task : secondary) {
        state->actions.push_back(icon(next, task.first));
        tasks.emplace(next++, formTask(task.second));
    }
    return header(hostId, std::move(state),
                  std::make_shared<view::FormHeaderViewModelDelegate>(response, std::move(tasks)));
}

BuildCaseFormHeaderImpl::BuildCaseFormHeaderImpl(Injector& injector)
    : HeaderBuilder(injector), urlResolver_(injector.inject<UrlResolver>()) {}

HeaderWidgetPtr BuildCaseFormHeaderImpl::invoke(const ViewId& hostId, const std::string& eTag,
                                                const FormActionCaseWide& target,
                                                const ZTCaseResponse& response) const {
    const std::string path = urlResolver_->ztRelativePath(FormActionTarget(target));
    LabelledTask primary = primaryTask(response.uiResources.get(), eTag, path);
    auto state = std::make_shared<view::HeaderState>();
    state->backAvailable = true;
    state->title = target.name;
    state->actions.push_back(icon(0, primary.first));
    std::map<std::int32_t, FormTask> tasks;
    tasks.emplace(0, formTask(primary.second));
    return header(hostId, std::move(state),
                  std::make_shared<view::FormHeaderViewModelDelegate>(response, std::move(tasks)));
}

Task<WidgetPtr> BuildSearchImpl::invoke(
    ViewId hostId, std::vector<BootstrapConfiguration::CaseType> caseTypes) const {
    std::shared_ptr<Injector> injector = injector_.lock();
    if (!injector)
        failInjectorGone();
    auto state = std::make_shared<view::SearchViewState>();
    state->loading = false;
    state->remoteSearchPhraseLength = 3;
    state->filters.caseTypes = std::move(caseTypes);
    co_return view::makeStandaloneWidget(*injector, hostId, std::move(state),
                                         {std::make_shared<view::SearchViewModelDelegate>()});
}

}  // namespace orvane
