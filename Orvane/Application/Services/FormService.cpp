/*
 * Starts a case API request for each form operation and, once the answer arrives, has the response
 * parser turn it into the form's configuration. The public methods are plain functions that work
 * out paths and build the request, then hand over to a coroutine in the unnamed namespace. Those
 * coroutines hold the parser, host and request by value, so they do not touch the FormService
 * object while they wait.
 */
#include "Orvane/Application/Services/FormService.h"

#include "Orvane/CaseClient/CaseApiErrors.h"
#include "Orvane/Runtime/Exceptions.h"

namespace orvane {
namespace {

Task<FormConfiguration> advanced(std::shared_ptr<FormResponseParser> parser, FormHostPtr host,
                                 Task<CaseAnswer> request, bool wholeCase,
                                 ApplicationTaskRef postAdvanceTask) {
    const CaseAnswer response = co_await std::move(request);
    // Read after the await, so it reflects the form the host holds when the answer arrives. The
    // check comes before the parser sees the answer, so without a ready form even a failed answer
    // ends in the check's error.
    const std::optional<bool> isDraft = host->readyFormIsDraft();
    check(isDraft.has_value());
    co_return parser->form(host, response, wholeCase, std::move(postAdvanceTask), *isDraft);
}

Task<FormConfiguration> created(std::shared_ptr<FormResponseParser> parser, FormHostPtr host,
                                Task<CaseAnswer> request, ApplicationTaskRef postAdvanceTask) {
    const CaseAnswer response = co_await std::move(request);
    // The form of a new case is passed on as a draft (true), and a next assignment in the answer
    // continues it (false).
    co_return parser->form(host, response, false, std::move(postAdvanceTask), true);
}

Task<FormConfigurationLoaded> opened(std::shared_ptr<FormResponseParser> parser, FormHostPtr host,
                                     Task<CaseAnswer> request, ApplicationTaskRef postAdvanceTask) {
    const CaseAnswer response = co_await std::move(request);
    co_return parser->assignment(host, response, std::move(postAdvanceTask));
}

// target is copied into the frame because executeCaseWideAction() receives it by reference and may
// return before the answer is here.
Task<FormConfigurationLoaded> caseActionRun(std::shared_ptr<FormResponseParser> parser,
                                            FormHostPtr host, Task<CaseAnswer> request,
                                            FormActionCaseWide target, std::string refreshPath,
                                            ApplicationTaskRef postAdvanceTask) {
    const CaseAnswer response = co_await std::move(request);
    co_return parser->caseAction(host, response, target, std::move(refreshPath),
                                 std::move(postAdvanceTask));
}

Task<FormConfiguration> processOpened(std::shared_ptr<FormResponseParser> parser, FormHostPtr host,
                                      Task<CaseAnswer> request,
                                      ApplicationTaskRef postAdvanceTask) {
    const CaseAnswer response = co_await std::move(request);
    // Success bypasses assignment() and builds the form from the case response and its ETag, as a
    // non-draft form that a next assignment continues.
    if (const auto* success = response.success())
        co_return parser->caseForm(host, success->value, formETag(success->headers.get()), false,
                                   std::move(postAdvanceTask), false);
    // Raises the same error an assignment's failed answer would.
    co_return parser->assignment(host, response, std::move(postAdvanceTask));
}

}  // namespace

Task<FormConfiguration> FormService::advance(FormHostPtr host, AdvanceTask::Params params,
                                             std::vector<FormField> fields,
                                             ApplicationTaskRef postAdvanceTask) const {
    // Advancing a whole case makes a next assignment end the form; with other params it continues
    // the form.
    const bool wholeCase = std::holds_alternative<AdvanceCase>(params);
    return advanced(parser_, std::move(host),
                    storage_->advanceForm(std::move(params), std::move(fields)), wholeCase,
                    std::move(postAdvanceTask));
}

Task<FormConfiguration> FormService::createCase(FormHostPtr host, std::string className,
                                                std::string flowType,
                                                ApplicationTaskRef postAdvanceTask) const {
    return created(parser_, std::move(host),
                   mapTask(storage_->createCase(std::move(className), std::move(flowType))),
                   std::move(postAdvanceTask));
}

Task<FormConfigurationLoaded> FormService::executeCaseWideAction(
    FormHostPtr host, const FormActionCaseWide& target, ApplicationTaskRef postAdvanceTask) const {
    std::string path = urlResolver_->ztRelativePath(target);
    // Worked out now although it is used only after the answer, so a failure to resolve it stops
    // the action before the request is built.
    std::string refreshPath =
        urlResolver_->ztRelativePath(FormActionCaseRefresh{target.id, target.caseId});
    // mapTask() gives the request the CaseAnswer type the coroutine awaits; advance() passes its
    // request on without it.
    return caseActionRun(parser_, std::move(host),
                         mapTask(storage_->executeCaseAction(std::move(path))), target,
                         std::move(refreshPath), std::move(postAdvanceTask));
}

Task<FormConfiguration> FormService::executeOpenProcess(FormHostPtr host,
                                                        const FormActionOpenProcess& target,
                                                        ApplicationTaskRef postAdvanceTask) const {
    std::string path = urlResolver_->ztRelativePath(target);
    return processOpened(parser_, std::move(host),
                         mapTask(storage_->executeOpenProcess(std::move(path))),
                         std::move(postAdvanceTask));
}

Task<FormConfigurationLoaded> FormService::openAssignment(
    FormHostPtr host, std::string href, ApplicationTaskRef postAdvanceTask) const {
    // href goes to the storage as received, without the routing table.
    return opened(parser_, std::move(host), mapTask(storage_->openAssignment(std::move(href))),
                  std::move(postAdvanceTask));
}

}  // namespace orvane
