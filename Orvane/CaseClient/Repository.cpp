/*
 * Turns repository operations into requests on the case API tree. An operation passes a lambda to
 * the client's call2; the lambda walks from the root it is given to the element it needs and
 * returns that element's task. The lambdas capture their arguments by copy, since a task may run
 * after the method has returned. The case fetchers and advanceForm also send their tasks through
 * mapTask, which widens the header type to the one in CaseAnswer.
 */
#include "Orvane/CaseClient/Repository.h"

#include "Platform/Foundation/Overloaded.h"

namespace orvane {
namespace {

std::shared_ptr<const ViewTypeParameter> viewType(ZTViewType type) {
    return std::make_shared<const ViewTypeParameter>(type);
}

std::shared_ptr<const IfMatchContainer> ifMatch(const std::string& eTag) {
    return std::make_shared<const IfMatchContainer>(eTag);
}

}  // namespace

Task<CaseAnswer> StorageCaseAurivoFetcher::fetch(std::string caseId) const {
    // The lambda has no co_await of its own, so it is a plain function that returns a task. Adding
    // one would make it a coroutine that reads its captures through the lambda object, which would
    // then have to outlive the task.
    return client_->call2([caseId](std::shared_ptr<ZT> zt) -> Task<CaseAnswer> {
        auto view = zt->cases()->id(caseId)->views()->id("qyDetails");
        return mapTask(view->get(std::make_shared<const ReturnContentOnlyParameter>(),
                                 HeadersContainer::Empty::shared()));
    });
}

Task<CaseAnswer> StorageCaseSkyrampFetcher::fetch(std::string caseId) const {
    return client_->call2([caseId](std::shared_ptr<ZT> zt) -> Task<CaseAnswer> {
        return mapTask(zt->cases()->id(caseId)->get(viewType(ZTViewType::PAGE)));
    });
}

Task<CaseAnswer> Storage::advanceForm(AdvanceTask::Params params,
                                      std::vector<FormField> fields) const {
    return client_->call2([params, fields](std::shared_ptr<ZT> zt) -> Task<CaseAnswer> {
        // The spelled-out return type keeps this a reference into the captured params; with a
        // deduced type the visitor would return a copy. Each alternative of Params must have a
        // bodyParams member.
        const BodyParams& bodyParams =
            std::visit([](const auto& p) -> const BodyParams& { return p.bodyParams; }, params);
        // Built inside the lambda, so each run has a body of its own to move from, and an
        // exception from the builder fails the task.
        ZTAssignmentPatchRequest body = buildFormRequest(fields, bodyParams);
        // Only the branch for the held alternative runs, so the body is moved once. A new
        // alternative needs a branch here, and all branches must return the same type, which
        // mapTask gives them.
        return std::visit(
            Overloaded{
                [&](const AdvanceAssignment& p) {
                    return mapTask(zt->assignments()
                                       ->id(p.assignmentId)
                                       ->actions()
                                       ->id(p.actionId)
                                       ->patch(std::make_shared<const OutcomeParameter>(
                                                   ZTViewType::FORM, p.outcomeId),
                                               std::move(body), ifMatch(p.eTag)));
                },
                [&](const AdvanceNavigateToStep& p) {
                    return mapTask(
                        zt->assignments()
                            ->id(p.assignmentId)
                            ->navigation_steps()
                            ->id(p.stepId)
                            ->patch(viewType(ZTViewType::FORM), std::move(body), ifMatch(p.eTag)));
                },
                [&](const AdvanceCase& p) {
                    // Addressed by the path in actionHref instead of by ids. patchByPath takes the
                    // body and headers before the query parameters, while patch above takes the
                    // query parameters first. No outcome is passed.
                    return mapTask(zt->patchByPath<ZTCaseResponse, ResourceCreatedContainer>(
                        p.actionHref, std::move(body), ifMatch(p.eTag),
                        std::make_shared<const OutcomeParameter>(ZTViewType::FORM, std::nullopt)));
                }},
            params);
    });
}

Task<Response<ZTCaseResponse, ResourceCreatedContainer>> Storage::createCase(std::string caseTypeId,
                                                                             std::string) const {
    return client_->call2([caseTypeId](std::shared_ptr<ZT> zt) {
        return zt->cases()->post(viewType(ZTViewType::FORM), CreateCaseRequest{caseTypeId},
                                 HeadersContainer::Empty::shared());
    });
}

Task<Response<Empty, HeadersContainer::Empty>> Storage::deleteDraft(std::string caseId) const {
    return client_->call2(
        [caseId](std::shared_ptr<ZT> zt) { return zt->cases()->id(caseId)->delete_(); });
}

Task<Response<ZTEnvironmentInfoResponse, HeadersContainer::Empty>> Storage::environmentInfo(
    std::optional<std::string> portal) const {
    return client_->call2([portal](std::shared_ptr<ZT> zt) {
        auto parameter = std::make_shared<PortalParameter>();
        // An absent portal leaves the parameter unset, whereas an empty string is still set.
        if (portal)
            parameter->setPortal(*portal);
        return zt->environmentInfo()->get(std::move(parameter));
    });
}

Task<Response<ZTCaseResponse, ETagContainer>> Storage::executeCaseAction(std::string path) const {
    // The same GET as opening an assignment, so a change to openAssignment changes both
    // operations.
    return openAssignment(std::move(path));
}

Task<Response<ZTCaseResponse, ETagContainer>> Storage::executeOpenProcess(std::string path) const {
    // A POST with an empty body, unlike the GET in openAssignment, though both ask for the form
    // view.
    return client_->call2([path](std::shared_ptr<ZT> zt) {
        return zt->postByPath<ZTCaseResponse, ETagContainer>(
            path, Empty{}, HeadersContainer::Empty::shared(), viewType(ZTViewType::FORM));
    });
}

Task<Response<ZTCaseResponse, ETagContainer>> Storage::openAssignment(std::string path) const {
    return client_->call2([path](std::shared_ptr<ZT> zt) {
        return zt->getByPath<ZTCaseResponse, ETagContainer>(path, HeadersContainer::Empty::shared(),
                                                            viewType(ZTViewType::FORM));
    });
}

Task<Response<ZTChannelResponse, HeadersContainer::Empty>> Storage::menu(
    std::string channelId) const {
    return client_->call2(
        [channelId](std::shared_ptr<ZT> zt) { return zt->channels()->id(channelId)->get(); });
}

Task<Response<ZTDataViewsResponse, HeadersContainer::Empty>> Storage::data(
    std::string dataView, PageRef parameters, std::optional<DataViewsRequest::Query> query,
    std::optional<DataViewsRequest::Paging> paging) const {
    // The request is put together when data() is called, not when its task runs, and is then
    // captured whole. A null or empty parameter page leaves dataViewParameters without an entry;
    // any other page adds exactly one. The null test must come first, as isEmpty() is called
    // through the reference.
    DataViewsRequest request;
    if (parameters && !parameters->isEmpty())
        request.dataViewParameters.push_back(std::move(parameters));
    request.paging = std::move(paging);
    if (query)
        request.query = std::move(*query);
    return client_->call2([dataView, request](std::shared_ptr<ZT> zt) {
        return zt->dataViews()->id(dataView)->post(request);
    });
}

Task<Response<ZTDataViewsMetadataResponse, HeadersContainer::Empty>> Storage::dataMetadata(
    std::string dataView) const {
    return client_->call2([dataView](std::shared_ptr<ZT> zt) {
        return zt->dataViews()->id(dataView)->metadata()->get(URLParameters::Empty::shared());
    });
}

Task<Response<PageRef, HeadersContainer::Empty>> Storage::singlePageData(
    std::string dataPage, std::optional<std::string> parameters) const {
    return client_->call2([dataPage, parameters](std::shared_ptr<ZT> zt) {
        // Reads through the same dataViews branch as data(), but with a GET and the parameters as
        // text. Absent parameters stay unset, while an empty text is still set.
        auto parameter = std::make_shared<DataViewParameter>();
        if (parameters)
            parameter->setDataViewParameters(*parameters);
        return zt->dataViews()->id(dataPage)->get(std::move(parameter));
    });
}

Task<Response<ZTCaseResponse, HeadersContainer::Empty>> Storage::page(std::string pageId,
                                                                      std::string pageClass) const {
    return client_->call2([pageId, pageClass](std::shared_ptr<ZT> zt) {
        return zt->pages()->id(pageId)->get(std::make_shared<const ZTPageRequest>(pageClass));
    });
}

Task<Response<ZTPortalResponse, HeadersContainer::Empty>> Storage::portal(
    std::string portalName) const {
    return client_->call2(
        [portalName](std::shared_ptr<ZT> zt) { return zt->portals()->id(portalName)->get(); });
}

Task<Response<ZTCaseResponse, HeadersContainer::Empty>> Storage::releaseLock(
    std::string caseId) const {
    // The lock is released by a delete_ on the case's updates element. Leaving out updates() would
    // address the case itself, as deleteDraft does.
    return client_->call2([caseId](std::shared_ptr<ZT> zt) {
        return zt->cases()->id(caseId)->updates()->delete_(viewType(ZTViewType::NONE));
    });
}

}  // namespace orvane
