#include "Orvane/UseCases/RefreshImpl.h"

#include "Orvane/Application/Wiring/FormFieldConversions.h"
#include "Orvane/CaseClient/CaseApiErrors.h"
#include "Orvane/CaseClient/Repository.h"
#include "Orvane/CaseClient/ZTClient.h"
#include "Platform/Foundation/Overloaded.h"

namespace orvane {
namespace {

using RefreshAnswer = Response<ZTCaseResponse, HeadersContainer>;

Task<RefreshAnswer> sendRefresh(std::shared_ptr<ZT> zt, const FormTaskAdvance::Params& params,
                                ZTAssignmentPatchRequest body) {
    return std::visit(
        Overloaded{
            [&](const FormTaskAdvance::Assignment& p) -> Task<RefreshAnswer> {
                return mapTask(
                    zt->assignments()
                        ->id(p.assignmentId)
                        ->actions()
                        ->id(p.actionId)
                        ->refresh()
                        ->patch(std::make_shared<const ViewTypeParameter>(ZTViewType::FORM),
                                std::move(body), std::make_shared<const IfMatchContainer>(p.eTag)));
            },
            [&](const FormTaskAdvance::Case& p) -> Task<RefreshAnswer> {
                // viewType=none is laid over the query the link carries.
                return mapTask(zt->patchByPath<ZTCaseResponse, HeadersContainer::Empty>(
                    p.actionHref, std::move(body), std::make_shared<const IfMatchContainer>(p.eTag),
                    std::make_shared<const ViewTypeParameter>(ZTViewType::NONE)));
            },
            [&](const FormTaskAdvance::NavigateToStep&) -> Task<RefreshAnswer> {
                throw IllegalStateException(
                    "Refresh is not currently supported for NavigateToStep");
            }},
        params);
}

Task<ZTCaseResponse> refresh(std::shared_ptr<ZTClient> client, FormTaskAdvance::Params params,
                             std::vector<WidgetPtr> fieldWidgets) {
    if (std::holds_alternative<FormTaskAdvance::NavigateToStep>(params))
        throw IllegalStateException("Refresh is not currently supported for NavigateToStep");
    std::vector<FormField> fields;
    if (!fieldWidgets.empty()) {
        WidgetPtr first = fieldWidgets.front();
        std::function<std::vector<WidgetPtr>()> select = [fieldWidgets] { return fieldWidgets; };
        Task<std::vector<FormField>> reading = readFormFields(std::move(first), std::move(select));
        fields = co_await std::move(reading);
    }
    // No body parameters: they belong to the submit.
    ZTAssignmentPatchRequest body =
        buildFormRequest(fields, {}, /*contextData=*/false, /*includeReadOnly=*/true);
    auto call = [params, body](std::shared_ptr<ZT> zt) { return sendRefresh(zt, params, body); };
    auto request = client->call2(std::move(call));
    auto answer = co_await std::move(request);
    co_return checkSuccess(answer).value;
}

}  // namespace

Task<ZTCaseResponse> RefreshImpl::invoke(FormTaskAdvance::Params params,
                                         std::vector<WidgetPtr> fieldWidgets) const {
    return refresh(client_.get(), std::move(params), std::move(fieldWidgets));
}

}  // namespace orvane
