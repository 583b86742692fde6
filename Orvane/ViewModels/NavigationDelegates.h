#pragma once
// The delegates of the widgets that navigate: the headers of composed screens and forms (back,
// their actions, following the case), a list view's items (a tap opens the case or assignment,
// a swipe action opens, runs or follows), the search screen (runs a search, opens a result), the
// case view's edit button and the to-do list's actions. The header, item and search use cases
// and the tree builder make them. A widget's follow taps run one after the other, each from the
// state the one before left.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Orvane/Engine/ScreenTasks.h"
#include "Orvane/Model/Response/CaseResponse.h"
#include "Orvane/Runtime/AsyncMutex.h"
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
    std::shared_ptr<AsyncMutex> follows_ = std::make_shared<AsyncMutex>();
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
    std::shared_ptr<AsyncMutex> follows_ = std::make_shared<AsyncMutex>();
};

// A search shows loading, then its results (loading ends on a failure too); a result opens its
// case.
class SearchViewModelDelegate final : public WidgetViewModelDelegate {
  public:
    bool canHandle(const Intent& intent) const override;
    Task<void> handle(std::shared_ptr<WidgetViewModel> viewModel, IntentPtr intent,
                      StateUpdate update) override;
};

// Edit runs the case's edit action (a case-wide action) on the case; nothing without a case.
class CaseViewModelDelegate final : public WidgetViewModelDelegate {
  public:
    CaseViewModelDelegate(std::optional<std::string> caseId, std::string editActionId,
                          std::string editActionName)
        : caseId_(std::move(caseId)),
          editActionId_(std::move(editActionId)),
          editActionName_(std::move(editActionName)) {}

    bool canHandle(const Intent& intent) const override;
    Task<void> handle(std::shared_ptr<WidgetViewModel> viewModel, IntentPtr intent,
                      StateUpdate update) override;

  private:
    std::optional<std::string> caseId_;
    std::string editActionId_;
    std::string editActionName_;
};

// An action of the to-do list opens a child case through the application and the case's own
// assignment through the screen, from the intents the tree builder stored.
class TodoViewModelDelegate final : public WidgetViewModelDelegate {
  public:
    bool canHandle(const Intent& intent) const override;
    Task<void> handle(std::shared_ptr<WidgetViewModel> viewModel, IntentPtr intent,
                      StateUpdate update) override;
};

}  // namespace orvane::view
