#pragma once
// The services the screen handlers call: the shell's navigation, the form service and case
// manager, the use cases, and the widget host behind each screen. The application's context
// implements it; tests give doubles. Asynchronous operations are cold tasks that the handlers
// run scoped to the state they started under.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Orvane/Engine/Contract/FormConfiguration.h"
#include "Orvane/Engine/Contract/OrvaneError.h"
#include "Orvane/Engine/Contract/ScreenModels.h"
#include "Orvane/Engine/Contract/ShellConfiguration.h"
#include "Orvane/Model/Response/CaseResponse.h"
#include "Orvane/Runtime/Task.h"

namespace orvane {

class ViewModelHost;

class ScreenContext {
  public:
    virtual ~ScreenContext() = default;

    // The application shell's services.
    virtual Task<ApplicationShellConfiguration> initNavigation() = 0;
    virtual BootstrapConfiguration bootstrapConfig() const = 0;

    // The form service: each answers the form to show or the finished form.
    virtual Task<FormConfiguration> createCase(std::shared_ptr<ViewModelHost> host,
                                               std::string className, std::string flowType,
                                               ApplicationTaskRef postAdvanceTask) = 0;
    // Always a loaded form.
    virtual Task<FormConfiguration> openAssignment(std::shared_ptr<ViewModelHost> host,
                                                   std::string href,
                                                   ApplicationTaskRef postAdvanceTask) = 0;
    // Always a loaded form.
    virtual Task<FormConfiguration> executeCaseWideAction(std::shared_ptr<ViewModelHost> host,
                                                          FormActionCaseWide action,
                                                          ApplicationTaskRef postAdvanceTask) = 0;
    virtual Task<FormConfiguration> executeOpenProcess(std::shared_ptr<ViewModelHost> host,
                                                       FormActionOpenProcess action,
                                                       ApplicationTaskRef postAdvanceTask) = 0;
    // Submits the form's fields to `params` (PATCH with If-Match).
    virtual Task<FormConfiguration> advance(std::shared_ptr<ViewModelHost> host,
                                            FormTaskAdvance::Params params,
                                            std::shared_ptr<FormModelReady> form,
                                            ApplicationTaskRef postSubmitTask) = 0;

    // The case manager.
    virtual Task<void> deleteDraft(std::string caseId) = 0;
    virtual Task<void> releaseLock(std::string caseId) = 0;

    // The use cases.
    virtual Task<ZTCaseResponse> fetchPage(std::string pageId, std::string className) = 0;
    virtual Task<ZTCaseResponse> fetchCase(std::string caseId) = 0;
    // The search screen over the given case types.
    virtual Task<WidgetPtr> buildSearch(
        ViewId viewId, std::vector<BootstrapConfiguration::CaseType> caseTypes) = 0;
    // The widget tree of a loaded page or case.
    virtual Task<WidgetPtr> buildRootWidget(ViewId viewId, ZTCaseResponse response) = 0;
    virtual HeaderWidgetPtr buildCaseHeader(const ViewId& viewId, const std::string& title,
                                            const ZTCaseResponse& response) = 0;
    virtual HeaderWidgetPtr buildEmptyHeader(const ViewId& viewId) = 0;
    // The fields of the form that fail validation, in field order; marks them on the form. The
    // fields are read on the thread that owns the tree; the answer comes on the caller's.
    virtual Task<std::vector<OrvaneError::FieldValidationResult>> validateFields(
        std::shared_ptr<FormModelReady> form) = 0;
    // True while an attachment field of the form is uploading.
    virtual bool uploadingInProgress(const FormModelReady& form) = 0;
    // The form's case refreshed with its changed field values.
    virtual Task<ZTCaseResponse> refreshForm(FormTaskAdvance::Params params,
                                             std::shared_ptr<FormModelReady> form) = 0;
    // Downloads an attachment, reporting progress in percent (0 to 100); answers the local file
    // path.
    virtual Task<std::string> downloadAttachment(std::string attachmentId,
                                                 std::function<void(double)> onProgress) = 0;

    // The widget host behind a screen.
    virtual void clearDataPageCache(const ViewId& viewId) = 0;
    // Rebuilds a stack's root screen from the server.
    virtual void reloadWidgetHost(const ViewId& viewId) = 0;
    // Merges a refreshed case into the screen's live widgets; the host answers RefreshFinished.
    virtual void applyRefresh(const ViewId& viewId, ZTCaseResponse response) = 0;
    // Shows a server validation message on every field of the form with that name.
    virtual void setRemoteValidationError(const FormModelReady& form, const std::string& fieldName,
                                          const std::string& message) = 0;
};

}  // namespace orvane
