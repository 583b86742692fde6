#pragma once
// The three kinds of first-generation native screen that the client subclasses: the navigation
// shell, the single form screen and the composed screens (a page, a case view or the search
// screen) on the navigation stacks. The shell and the form always carry their fixed ids. Each
// operation builds one task and dispatches it on the calling thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Orvane/Engine/Contract/Effects.h"
#include "Orvane/Engine/Contract/ScreenModels.h"
#include "Orvane/Engine/NativeView.h"

namespace orvane {

using ApplicationShellState = std::shared_ptr<ApplicationShellModel>;
using FormState = std::shared_ptr<FormModel>;
using ComposedState = std::shared_ptr<ComposedModel>;

class ApplicationShellView
    : public View<ApplicationShellState, ApplicationShellEffect, ApplicationShellTask> {
  public:
    ApplicationShellView() : View(APPLICATION_SHELL_VIEW_ID) {}

    void select(NavigationItemId navigationId) {
        dispatch(ApplicationShellTaskSelect{navigationId});
    }
    void createCase(std::string className, std::string flowType) {
        dispatch(ApplicationShellTaskCreateCase{std::move(className), std::move(flowType)});
    }
    void openCase(std::string insHandle, std::string actionName,
                  std::optional<std::string> caseId) {
        dispatch(ApplicationShellTaskOpenCase{std::move(insHandle), std::move(actionName),
                                              std::move(caseId)});
    }
    // `callback` receives each status of the download.
    void downloadAttachment(std::string attachmentId,
                            std::function<void(const view::AttachmentState::Status&)> callback) {
        dispatch(ApplicationShellTaskDownloadAttachment{
            std::move(attachmentId),
            std::make_shared<const std::function<void(const view::AttachmentState::Status&)>>(
                std::move(callback))});
    }
    void cancelDownloadAttachment(std::string attachmentId) {
        dispatch(ApplicationShellTaskCancelDownloadAttachment{std::move(attachmentId)});
    }
};

class FormView : public View<FormState, FormEffect, FormTask> {
  public:
    FormView() : View(FORM_VIEW_ID) {}
};

class ComposedView : public View<ComposedState, ComposedEffect, ComposedTask> {
  public:
    explicit ComposedView(ViewId id) : View(std::move(id)) {}

    // Reloads the screen.
    void refresh() { dispatch(ComposedTaskReload{id()}); }
};

}  // namespace orvane
