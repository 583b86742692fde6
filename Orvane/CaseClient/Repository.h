#pragma once
// The case API repository of the first-generation services: one operation per request, each run
// through the shared case API client. Failures arrive as the Response value; only an exception
// raised while building a request (the form body) fails the task. Tasks are cold: nothing is sent
// before one is awaited, and each await sends anew.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/CaseClient/ActionButtons.h"
#include "Orvane/CaseClient/FormRequestBuilder.h"
#include "Orvane/CaseClient/ZTClient.h"

namespace orvane {

using CaseAnswer = Response<ZTCaseResponse, HeadersContainer>;

// How a server mode reads a whole case.
class StorageCaseFetcher {
  public:
    virtual ~StorageCaseFetcher() = default;
    virtual Task<CaseAnswer> fetch(std::string caseId) const = 0;
};

// Platform mode: the case's "qyDetails" view, without an ETag.
class StorageCaseAurivoFetcher final : public StorageCaseFetcher {
  public:
    explicit StorageCaseAurivoFetcher(std::shared_ptr<ZTClient> client)
        : client_(std::move(client)) {}
    Task<CaseAnswer> fetch(std::string caseId) const override;

  private:
    std::shared_ptr<ZTClient> client_;
};

// Cloud mode: the case with the page view type and its ETag.
class StorageCaseSkyrampFetcher final : public StorageCaseFetcher {
  public:
    explicit StorageCaseSkyrampFetcher(std::shared_ptr<ZTClient> client)
        : client_(std::move(client)) {}
    Task<CaseAnswer> fetch(std::string caseId) const override;

  private:
    std::shared_ptr<ZTClient> client_;
};

class Storage {
  public:
    Storage(std::shared_ptr<ZTClient> client, std::shared_ptr<const StorageCaseFetcher> fetcher)
        : client_(std::move(client)), fetcher_(std::move(fetcher)) {}

    const std::shared_ptr<const StorageCaseFetcher>& caseFetcher() const { return fetcher_; }

    // PATCH of the form's body with If-Match from `params`.
    Task<CaseAnswer> advanceForm(AdvanceTask::Params params, std::vector<FormField> fields) const;
    // The flow type is not sent.
    Task<Response<ZTCaseResponse, ResourceCreatedContainer>> createCase(std::string caseTypeId,
                                                                        std::string flowType) const;
    Task<Response<Empty, HeadersContainer::Empty>> deleteDraft(std::string caseId) const;
    Task<Response<ZTEnvironmentInfoResponse, HeadersContainer::Empty>> environmentInfo(
        std::optional<std::string> portal) const;
    // Relative case API paths from the server's links.
    Task<Response<ZTCaseResponse, ETagContainer>> executeCaseAction(std::string path) const;
    Task<Response<ZTCaseResponse, ETagContainer>> executeOpenProcess(std::string path) const;
    Task<Response<ZTCaseResponse, ETagContainer>> openAssignment(std::string path) const;
    Task<CaseAnswer> fetchCaseView(std::string caseId) const { return fetcher_->fetch(caseId); }
    Task<Response<ZTChannelResponse, HeadersContainer::Empty>> menu(std::string channelId) const;
    Task<Response<ZTCaseResponse, HeadersContainer::Empty>> page(std::string pageId,
                                                                 std::string pageClass) const;
    Task<Response<ZTPortalResponse, HeadersContainer::Empty>> portal(std::string portalName) const;
    Task<Response<ZTCaseResponse, HeadersContainer::Empty>> releaseLock(std::string caseId) const;
    // A data view's rows: its parameters as the request's one parameter page, when given and not
    // empty; an absent query is sent as the default query.
    Task<Response<ZTDataViewsResponse, HeadersContainer::Empty>> data(
        std::string dataView, PageRef parameters, std::optional<DataViewsRequest::Query> query,
        std::optional<DataViewsRequest::Paging> paging) const;
    Task<Response<ZTDataViewsMetadataResponse, HeadersContainer::Empty>> dataMetadata(
        std::string dataView) const;
    // A data page read as one page, with its parameters as JSON text when it takes any.
    Task<Response<PageRef, HeadersContainer::Empty>> singlePageData(
        std::string dataPage, std::optional<std::string> parameters) const;

  private:
    std::shared_ptr<ZTClient> client_;
    std::shared_ptr<const StorageCaseFetcher> fetcher_;
};

// The same response with its headers seen as the base container.
template <class T, class H>
Response<T, HeadersContainer> widen(Response<T, H> response) {
    if (auto* success = response.success()) {
        return Success<T, HeadersContainer>(
            std::move(success->value),
            std::static_pointer_cast<const HeadersContainer>(success->headers), success->code);
    }
    return Response<T, HeadersContainer>(*response.failure());
}

// A task of the same response with its headers seen as the base container.
template <class T, class H>
Task<Response<T, HeadersContainer>> mapTask(Task<Response<T, H>> task) {
    co_return widen(co_await std::move(task));
}

}  // namespace orvane
