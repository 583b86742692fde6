#include "Orvane/UseCases/CaseFetching.h"

#include "Orvane/Application/Injection/UseCases.h"
#include "Orvane/CaseClient/CaseApiErrors.h"
#include "Orvane/CaseClient/Repository.h"
#include "Orvane/CaseClient/ZTClient.h"

namespace orvane {
namespace {

Task<ZTCaseResponse> readCase(std::shared_ptr<ZTClient> client, std::string caseId) {
    auto call = [caseId](std::shared_ptr<ZT> zt) {
        return zt->cases()->id(caseId)->get(
            std::make_shared<const ViewTypeParameter>(ZTViewType::PAGE));
    };
    auto request = client->call2(std::move(call));
    auto answer = co_await std::move(request);
    co_return checkSuccess(answer).value;
}

Task<ZTCaseResponse> readCaseView(std::shared_ptr<ZTClient> client, std::string caseId,
                                  std::string viewId) {
    auto call = [caseId, viewId](std::shared_ptr<ZT> zt) {
        // An unset returnContentOnly is not put in the query.
        return zt->cases()->id(caseId)->views()->id(viewId)->get(
            std::make_shared<const ReturnContentOnlyParameter>(),
            HeadersContainer::Empty::shared());
    };
    auto request = client->call2(std::move(call));
    auto answer = co_await std::move(request);
    co_return checkSuccess(answer).value;
}

Task<ZTCaseResponse> readPage(std::shared_ptr<Storage> storage, std::string pageId,
                              std::string className) {
    auto request = storage->page(std::move(pageId), std::move(className));
    auto answer = co_await std::move(request);
    co_return checkSuccess(answer).value;
}

}  // namespace

Task<ZTCaseResponse> FetchCaseSkyramp::invoke(std::string caseId) const {
    return readCase(client_.get(), std::move(caseId));
}

Task<ZTCaseResponse> FetchCaseAurivo::invoke(std::string caseId) const {
    return useCases_->widget().fetchCaseView()->invoke(std::move(caseId), kDetailsView);
}

Task<ZTCaseResponse> FetchCaseViewImpl::invoke(std::string caseId, std::string viewId) const {
    return readCaseView(client_.get(), std::move(caseId), std::move(viewId));
}

Task<ZTCaseResponse> FetchPageImpl::invoke(std::string pageId, std::string className) const {
    return readPage(storage_.get(), std::move(pageId), std::move(className));
}

}  // namespace orvane
