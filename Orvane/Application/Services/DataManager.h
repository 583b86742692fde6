#pragma once
// Reads data views (rows and metadata) and the operator details data page. Each await sends one
// request; a failure ends the task with the response's error.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/CaseClient/Repository.h"
#include "Orvane/Runtime/Task.h"

namespace orvane {

class DataManager {
  public:
    explicit DataManager(std::shared_ptr<const Storage> storage) : storage_(std::move(storage)) {}

    Task<std::vector<PageRef>> fetchDataView(std::string dataView, PageRef parameters,
                                             std::optional<DataViewsRequest::Query> query,
                                             std::optional<DataViewsRequest::Paging> paging) const;
    Task<ZTDataViewsMetadataResponse> fetchDataViewMetadata(std::string dataView) const;
    // The page of "D_qyOperatorMiniProfile" for the operator.
    Task<PageRef> fetchOperatorDetails(std::string operatorId) const;

    // {"opname":<id>}: the identifier as a JSON string, whatever it holds.
    static std::string operatorParameters(std::string_view operatorId);

  private:
    std::shared_ptr<const Storage> storage_;
};

}  // namespace orvane
