#pragma once
// What the form screen asks of the case API: create a case, open an assignment, run a case-wide
// action or an optional process, and advance a form; each answer becomes the form's
// configuration through the response parser. Paths from the routing table are computed when an
// operation is called, so a missing route meta fails before any request. Each await sends one
// request.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/Application/UrlResolver.h"
#include "Orvane/CaseClient/Repository.h"
#include "Orvane/Engine/Contract/FormConfiguration.h"
#include "Orvane/Runtime/Task.h"

namespace orvane {

// What the form services see of the form screen's state host.
class FormHost {
  public:
    virtual ~FormHost() = default;
    // The draft flag of the ready form the host holds, or nothing when it holds none.
    virtual std::optional<bool> readyFormIsDraft() const = 0;
};
using FormHostPtr = std::shared_ptr<FormHost>;

// The response parser's form conversions. Each raises the response's error for a failure.
class FormResponseParser {
  public:
    virtual ~FormResponseParser() = default;
    // `nextAssignmentFinishes`: a next assignment in the answer ends the form rather than
    // continuing it.
    virtual FormConfiguration form(const FormHostPtr& host, const CaseAnswer& response,
                                   bool nextAssignmentFinishes, ApplicationTaskRef postAdvanceTask,
                                   bool isDraft) = 0;
    virtual FormConfigurationLoaded assignment(const FormHostPtr& host, const CaseAnswer& response,
                                               ApplicationTaskRef postAdvanceTask) = 0;
    virtual FormConfigurationLoaded caseAction(const FormHostPtr& host, const CaseAnswer& response,
                                               const FormActionCaseWide& target,
                                               std::string refreshPath,
                                               ApplicationTaskRef postAdvanceTask) = 0;
    // The form straight from a successful case answer and its ETag.
    virtual FormConfiguration caseForm(const FormHostPtr& host, const ZTCaseResponse& response,
                                       std::string eTag, bool nextAssignmentFinishes,
                                       ApplicationTaskRef postAdvanceTask, bool isDraft) = 0;
};

class FormService {
  public:
    FormService(std::shared_ptr<FormResponseParser> parser, std::shared_ptr<const Storage> storage,
                std::shared_ptr<const UrlResolver> urlResolver)
        : parser_(std::move(parser)),
          storage_(std::move(storage)),
          urlResolver_(std::move(urlResolver)) {}

    // IllegalStateException "Check failed." when the host no longer holds a ready form once the
    // answer arrives.
    Task<FormConfiguration> advance(FormHostPtr host, AdvanceTask::Params params,
                                    std::vector<FormField> fields,
                                    ApplicationTaskRef postAdvanceTask) const;
    Task<FormConfiguration> createCase(FormHostPtr host, std::string className,
                                       std::string flowType,
                                       ApplicationTaskRef postAdvanceTask) const;
    Task<FormConfigurationLoaded> executeCaseWideAction(FormHostPtr host,
                                                        const FormActionCaseWide& target,
                                                        ApplicationTaskRef postAdvanceTask) const;
    Task<FormConfiguration> executeOpenProcess(FormHostPtr host,
                                               const FormActionOpenProcess& target,
                                               ApplicationTaskRef postAdvanceTask) const;
    Task<FormConfigurationLoaded> openAssignment(FormHostPtr host, std::string href,
                                                 ApplicationTaskRef postAdvanceTask) const;

  private:
    std::shared_ptr<FormResponseParser> parser_;
    std::shared_ptr<const Storage> storage_;
    std::shared_ptr<const UrlResolver> urlResolver_;
};

}  // namespace orvane
