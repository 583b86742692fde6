#pragma once
// The form configuration of a case response: after a submit or a case creation, after opening an
// assignment, after opening a case-wide action. Headers and widget trees come from the widget
// host, which the caller supplies.

#include <functional>
#include <string>

#include "Orvane/Engine/Contract/FormConfiguration.h"
#include "Orvane/Model/Response/Responses.h"

namespace orvane {

// What a ready form needs beyond the response: where its tasks go, its header and its tree.
struct FormModelSources {
    std::shared_ptr<Sink<FormTask>> taskSink;
    std::function<HeaderWidgetPtr(const std::string& eTag, const ZTCaseResponse& response,
                                  const Assignment& assignment)>
        assignmentHeader;
    std::function<HeaderWidgetPtr(const std::string& eTag, const FormActionCaseWide& action,
                                  const ZTCaseResponse& response)>
        caseActionHeader;
    std::function<WidgetPtr(const ZTCaseResponse& response)> rootWidget;
};

// True when the case's current stage has the transition type "create" and is the active stage.
bool inCreateStage(const ZTCaseResponse& response);

// After a submit or a case creation: finished, or the next assignment's form when the response
// carries it. IllegalStateException "Missing nextAssignmentInfo.id" or "Missing case id".
FormConfiguration toFormConfiguration(const ZTCaseResponse& response,
                                      const FormModelSources& sources, const std::string& eTag,
                                      bool caseAction, ApplicationTaskRef postSubmitTask,
                                      bool isDraft);
// The first assignment's form; IllegalArgumentException "Missing data.caseInfo.assignments".
FormConfigurationLoaded toAssignmentActionFormConfiguration(const ZTCaseResponse& response,
                                                            const FormModelSources& sources,
                                                            const std::string& eTag,
                                                            ApplicationTaskRef postSubmitTask);
FormConfigurationLoaded toCaseActionFormConfiguration(const ZTCaseResponse& response,
                                                      const FormModelSources& sources,
                                                      const std::string& eTag,
                                                      const FormActionCaseWide& action,
                                                      const std::string& actionHref,
                                                      ApplicationTaskRef postSubmitTask);

// The submit target of an assignment's flow action; IllegalStateException "Missing FlowAction
// in assignment response" when its first action is not one.
FormTaskAdvance::Params refreshParameters(const Assignment& assignment, const std::string& eTag);

}  // namespace orvane
