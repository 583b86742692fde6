#pragma once
// The screen handlers' services over the engine's context: the shell service's navigation and
// bootstrap configuration, the form service, the case manager and the use cases. It also knows
// the screens the binder factory made and their widget hosts, which build, refresh and reload the
// screens' widget trees and keep their data-page caches.

#include <memory>
#include <mutex>
#include <unordered_map>

#include "Orvane/Application/Wiring/WidgetHost.h"
#include "Orvane/CaseClient/ActionButtons.h"
#include "Orvane/Engine/Handlers/ScreenContext.h"
#include "Platform/Foundation/Mutex.h"

namespace orvane {

class Context;

namespace view {
class WidgetHostViewModel;
}

// A submit target as the repository sends it.
AdvanceTask::Params toRepositoryParams(const FormTaskAdvance::Params& params);

class ScreenContextImpl final : public ScreenContext {
  public:
    explicit ScreenContextImpl(std::shared_ptr<Context> context);

    // A screen's engine and widget host, held weakly; a later screen with the same id replaces
    // them.
    void attach(const std::shared_ptr<ViewModelHost>& engine,
                const std::shared_ptr<view::WidgetHostViewModel>& widgetHost);

    Task<ApplicationShellConfiguration> initNavigation() override;
    BootstrapConfiguration bootstrapConfig() const override;

    Task<FormConfiguration> createCase(std::shared_ptr<ViewModelHost> host, std::string className,
                                       std::string flowType,
                                       ApplicationTaskRef postAdvanceTask) override;
    Task<FormConfiguration> openAssignment(std::shared_ptr<ViewModelHost> host, std::string href,
                                           ApplicationTaskRef postAdvanceTask) override;
    Task<FormConfiguration> executeCaseWideAction(std::shared_ptr<ViewModelHost> host,
                                                  FormActionCaseWide action,
                                                  ApplicationTaskRef postAdvanceTask) override;
    Task<FormConfiguration> executeOpenProcess(std::shared_ptr<ViewModelHost> host,
                                               FormActionOpenProcess action,
                                               ApplicationTaskRef postAdvanceTask) override;
    Task<FormConfiguration> advance(std::shared_ptr<ViewModelHost> host,
                                    FormTaskAdvance::Params params,
                                    std::shared_ptr<FormModelReady> form,
                                    ApplicationTaskRef postSubmitTask) override;

    Task<void> deleteDraft(std::string caseId) override;
    Task<void> releaseLock(std::string caseId) override;

    Task<ZTCaseResponse> fetchPage(std::string pageId, std::string className) override;
    Task<ZTCaseResponse> fetchCase(std::string caseId) override;
    Task<WidgetPtr> buildSearch(ViewId viewId,
                                std::vector<BootstrapConfiguration::CaseType> caseTypes) override;
    Task<WidgetPtr> buildRootWidget(ViewId viewId, ZTCaseResponse response) override;
    HeaderWidgetPtr buildCaseHeader(const ViewId& viewId, const std::string& title,
                                    const ZTCaseResponse& response) override;
    HeaderWidgetPtr buildEmptyHeader(const ViewId& viewId) override;
    Task<std::vector<OrvaneError::FieldValidationResult>> validateFields(
        std::shared_ptr<FormModelReady> form) override;
    bool uploadingInProgress(const FormModelReady& form) override;
    Task<ZTCaseResponse> refreshForm(FormTaskAdvance::Params params,
                                     std::shared_ptr<FormModelReady> form) override;
    Task<std::string> downloadAttachment(std::string attachmentId,
                                         std::function<void(double)> onProgress) override;

    void clearDataPageCache(const ViewId& viewId) override;
    void reloadWidgetHost(const ViewId& viewId) override;
    void applyRefresh(const ViewId& viewId, ZTCaseResponse response) override;
    void setRemoteValidationError(const FormModelReady& form, const std::string& fieldName,
                                  const std::string& message) override;

  private:
    struct Screen {
        std::weak_ptr<ViewModelHost> engine;
        std::weak_ptr<view::WidgetHostViewModel> widgetHost;
    };
    std::shared_ptr<ViewModelHost> attached(const ViewId& viewId) const;
    std::shared_ptr<view::WidgetHostViewModel> widgetHostOf(const ViewId& viewId) const;

    const std::shared_ptr<Context> context_;
    mutable veltra::Mutex mutex_;
    std::unordered_map<ViewId, Screen> screens_ GUARDED_BY(mutex_);
};

}  // namespace orvane
