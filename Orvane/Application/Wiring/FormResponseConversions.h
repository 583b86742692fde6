#pragma once
// The form service's response parser: a case answer becomes the form screen's configuration,
// with the header from the use cases and the widget tree built by the form screen's widget host.

#include <memory>

#include "Orvane/Application/Services/FormService.h"
#include "Orvane/Application/Wiring/WidgetHost.h"
#include "Orvane/CaseClient/FormConfigurations.h"
#include "Orvane/Engine/Handlers/EngineBuilder.h"

namespace orvane {

class UseCases;

namespace view {
class WidgetHostViewModel;
}

// The form screen's engine and widget host as the form service sees them.
class EngineFormHost final : public FormHost {
  public:
    EngineFormHost(std::shared_ptr<FormEngine> engine,
                   std::shared_ptr<view::WidgetHostViewModel> widgetHost)
        : engine_(std::move(engine)), widgetHost_(std::move(widgetHost)) {}
    std::optional<bool> readyFormIsDraft() const override;
    const std::shared_ptr<FormEngine>& engine() const { return engine_; }
    // Null for a form screen without one: its forms have no widgets.
    const std::shared_ptr<view::WidgetHostViewModel>& widgetHost() const { return widgetHost_; }

  private:
    std::shared_ptr<FormEngine> engine_;
    std::shared_ptr<view::WidgetHostViewModel> widgetHost_;
};

class FormResponseConversions final : public FormResponseParser {
  public:
    FormResponseConversions(std::shared_ptr<UseCases> useCases,
                            std::shared_ptr<const WidgetHost> widgetHost)
        : useCases_(std::move(useCases)), widgetHost_(std::move(widgetHost)) {}

    FormConfiguration form(const FormHostPtr& host, const CaseAnswer& response,
                           bool nextAssignmentFinishes, ApplicationTaskRef postAdvanceTask,
                           bool isDraft) override;
    FormConfigurationLoaded assignment(const FormHostPtr& host, const CaseAnswer& response,
                                       ApplicationTaskRef postAdvanceTask) override;
    FormConfigurationLoaded caseAction(const FormHostPtr& host, const CaseAnswer& response,
                                       const FormActionCaseWide& target, std::string refreshPath,
                                       ApplicationTaskRef postAdvanceTask) override;
    FormConfiguration caseForm(const FormHostPtr& host, const ZTCaseResponse& response,
                               std::string eTag, bool nextAssignmentFinishes,
                               ApplicationTaskRef postAdvanceTask, bool isDraft) override;

  private:
    FormModelSources sources(const FormHostPtr& host) const;

    std::shared_ptr<UseCases> useCases_;
    std::shared_ptr<const WidgetHost> widgetHost_;
};

}  // namespace orvane
