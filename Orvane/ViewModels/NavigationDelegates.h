#pragma once
// The delegates of the widgets that navigate: the headers of composed screens and forms (back,
// their actions, following the case), a list view's items (a tap opens the case or assignment,
// a swipe action opens, runs or follows), and the search screen (runs a search, opens a result).
// The header, item and search use cases make them.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Orvane/Engine/ScreenTasks.h"
#include "Orvane/Model/Response/CaseResponse.h"
#include "Orvane/ViewModels/WidgetViewModel.h"

namespace orvane::view {

// Back removes the screen; an action in `actions` runs that case action; any other runs the
// follow button: shown toggled at once, turned back when the server fails (a 404 or 409 means the
// server already holds the new state).
class CaseHeaderViewModelDelegate final : public WidgetViewModelDelegate {
  public:
    CaseHeaderViewModelDelegate(std::optional<std::string> caseId,
                                std::map<std::int32_t, FormActionCaseAction> actions)
        : caseId_(std::move(caseId)), actions_(std::move(actions)) {}

    bool canHandle(const Intent& intent) const override;
    Task<void> handle(std::shared_ptr<WidgetViewModel> viewModel, IntentPtr intent,
                      StateUpdate update) override;

    const std::optional<std::string>& caseId() const { return caseId_; }
    const std::map<std::int32_t, FormActionCaseAction>& actions() const { return actions_; }

  private:
    std::optional<std::string> caseId_;
    std::map<std::int32_t, FormActionCaseAction> actions_;
};

// Back closes the form; an action in `tasks` runs that form task.
class FormHeaderViewModelDelegate final : public WidgetViewModelDelegate {
  public:
    FormHeaderViewModelDelegate(const ZTCaseResponse& response,
                                std::map<std::int32_t, FormTask> tasks);

    bool canHandle(const Intent& intent) const override;
    Task<void> handle(std::shared_ptr<WidgetViewModel> viewModel, IntentPtr intent,
                      StateUpdate update) override;

    bool inCaseStage() const { return inCaseStage_; }
    const std::map<std::int32_t, FormTask>& tasks() const { return tasks_; }

  private:
    std::map<std::int32_t, FormTask> tasks_;
    bool inCaseStage_ = false;
};

// A tap opens the row's assignment, else its case; a swipe action runs by its name
// ("openWorkByHandle", "openAssignment", a follow action, else a case action of that name).
class ListItemViewModelDelegate final : public WidgetViewModelDelegate {
  public:
    ListItemViewModelDelegate(std::optional<std::string> caseId,
                              std::optional<std::string> assignmentId,
                              std::map<std::int32_t, std::string> actions)
        : caseId_(std::move(caseId)),
          assignmentId_(std::move(assignmentId)),
          actions_(std::move(actions)) {}

    bool canHandle(const Intent& intent) const override;
    Task<void> handle(std::shared_ptr<WidgetViewModel> viewModel, IntentPtr intent,
                      StateUpdate update) override;

    const std::optional<std::string>& caseId() const { return caseId_; }
    const std::optional<std::string>& assignmentId() const { return assignmentId_; }
    const std::map<std::int32_t, std::string>& actions() const { return actions_; }

  private:
    std::optional<std::string> caseId_;
    std::optional<std::string> assignmentId_;
    std::map<std::int32_t, std::string> actions_;
};

// A search shows loading, then its results (loading ends on a failure too); a result opens its
// case.
class SearchViewModelDelegate final : public WidgetViewModelDelegate {
  public:
    bool canHandle(const Intent& intent) const override;
    Task<void> handle(std::shared_ptr<WidgetViewModel> viewModel, IntentPtr intent,
                      StateUpdate update) override;
};

}  // namespace orvane::view
