/*
 * Starts data view and data page requests through the storage and unwraps each successful
 * response, so callers receive rows, metadata or a page instead of a response object.
 */
#include "Orvane/Application/Services/DataManager.h"

#include "Orvane/CaseClient/CaseApiErrors.h"
#include "Platform/Foundation/JSONString.h"

namespace orvane {
namespace {

// Only the rows reach the caller; the rest of the response ends with this coroutine.
Task<std::vector<PageRef>> rows(
    Task<Response<ZTDataViewsResponse, HeadersContainer::Empty>> request) {
    const auto response = co_await std::move(request);
    co_return checkSuccess(response).value.data();
}

template <class T>
Task<T> value(Task<Response<T, HeadersContainer::Empty>> request) {
    const auto response = co_await std::move(request);
    co_return checkSuccess(response).value;
}

}  // namespace

Task<std::vector<PageRef>> DataManager::fetchDataView(
    std::string dataView, PageRef parameters, std::optional<DataViewsRequest::Query> query,
    std::optional<DataViewsRequest::Paging> paging) const {
    return rows(storage_->data(std::move(dataView), std::move(parameters), std::move(query),
                               std::move(paging)));
}

Task<ZTDataViewsMetadataResponse> DataManager::fetchDataViewMetadata(std::string dataView) const {
    return value(storage_->dataMetadata(std::move(dataView)));
}

Task<PageRef> DataManager::fetchOperatorDetails(std::string operatorId) const {
    return value(
        storage_->singlePageData("D_qyOperatorMiniProfile", operatorParameters(operatorId)));
}

// For the identifier a"b the text is {"opname":"a\"b"}: jsonString() adds the quotes and the
// escape, so the caller passes the identifier unquoted.
std::string DataManager::operatorParameters(std::string_view operatorId) {
    return "{\"opname\":" + jsonString(operatorId) + "}";
}

}  // namespace orvane
