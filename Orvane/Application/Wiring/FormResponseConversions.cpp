#include "Orvane/Application/Wiring/FormResponseConversions.h"

#include "Orvane/Application/Injection/UseCases.h"
#include "Orvane/CaseClient/CaseApiErrors.h"
#include "Orvane/CaseClient/ResponseParser.h"
#include "Orvane/UseCases/EngineUseCases.h"
#include "Orvane/ViewModels/WidgetHostViewModel.h"

namespace orvane {

std::optional<bool> EngineFormHost::readyFormIsDraft() const {
    if (auto ready = std::dynamic_pointer_cast<FormModelReady>(engine_->state()))
        return ready->isDraft();
    return std::nullopt;
}

FormModelSources FormResponseConversions::sources(const FormHostPtr& host) const {
    auto engineHost = std::dynamic_pointer_cast<EngineFormHost>(host);
    if (!engineHost)
        throw IllegalArgumentException("The form host is not a form screen");
    FormModelSources sources;
    sources.taskSink = engineHost->engine()->taskSink();
    std::shared_ptr<UseCases> useCases = useCases_;
    sources.assignmentHeader = [useCases](const std::string& eTag, const ZTCaseResponse& response,
                                          const Assignment& assignment) {
        return useCases->widgetHost().buildAssignmentFormHeader()->invoke(FORM_VIEW_ID, eTag,
                                                                          response, assignment);
    };
    sources.caseActionHeader = [useCases](const std::string& eTag, const FormActionCaseWide& action,
                                          const ZTCaseResponse& response) {
        return useCases->widgetHost().buildCaseFormHeader()->invoke(FORM_VIEW_ID, eTag, action,
                                                                    response);
    };
    if (std::shared_ptr<view::WidgetHostViewModel> host = engineHost->widgetHost()) {
        std::shared_ptr<const WidgetHost> widgetHost = widgetHost_;
        sources.rootWidget = [widgetHost, host](const ZTCaseResponse& response) {
            return widgetHost->widget(host, FORM_VIEW_ID, response);
        };
    }
    return sources;
}

FormConfiguration FormResponseConversions::form(const FormHostPtr& host, const CaseAnswer& response,
                                                bool nextAssignmentFinishes,
                                                ApplicationTaskRef postAdvanceTask, bool isDraft) {
    const auto& success = checkSuccess(response);
    return caseForm(host, success.value, formETag(success.headers.get()), nextAssignmentFinishes,
                    std::move(postAdvanceTask), isDraft);
}

FormConfigurationLoaded FormResponseConversions::assignment(const FormHostPtr& host,
                                                            const CaseAnswer& response,
                                                            ApplicationTaskRef postAdvanceTask) {
    const auto& success = checkSuccess(response);
    return toAssignmentActionFormConfiguration(
        success.value, sources(host), formETag(success.headers.get()), std::move(postAdvanceTask));
}

FormConfigurationLoaded FormResponseConversions::caseAction(const FormHostPtr& host,
                                                            const CaseAnswer& response,
                                                            const FormActionCaseWide& target,
                                                            std::string refreshPath,
                                                            ApplicationTaskRef postAdvanceTask) {
    const auto& success = checkSuccess(response);
    return toCaseActionFormConfiguration(success.value, sources(host),
                                         formETag(success.headers.get()), target, refreshPath,
                                         std::move(postAdvanceTask));
}

FormConfiguration FormResponseConversions::caseForm(const FormHostPtr& host,
                                                    const ZTCaseResponse& response,
                                                    std::string eTag, bool nextAssignmentFinishes,
                                                    ApplicationTaskRef postAdvanceTask,
                                                    bool isDraft) {
    return toFormConfiguration(response, sources(host), eTag, nextAssignmentFinishes,
                               std::move(postAdvanceTask), isDraft);
}

}  // namespace orvane
