#pragma once
// The one place that reads a data page's rows: POST data_views/{name} through the repository,
// optionally through a screen's cache, with parameters built from a data source definition.

#include "Orvane/Application/Injection/Injector.h"
#include "Orvane/UseCases/EngineUseCases.h"

namespace orvane {

class FetchDatapageImpl final : public FetchDatapage {
  public:
    explicit FetchDatapageImpl(Injector& injector) : storage_(injector.inject<Storage>()) {}

    Task<Rows> invoke(std::string dataPageName, PageRef parameters,
                      std::optional<DataViewsRequest::Query> query,
                      std::optional<DataViewsRequest::Paging> paging,
                      std::shared_ptr<const Cache> cache) const override;
    Task<Rows> invoke(WidgetPtr widget, widgets::DataSourceDefinition definition,
                      std::vector<ZTDataViewsMetadataResponse::Parameter> metadataParameters,
                      std::optional<DataViewsRequest::Query> query,
                      std::optional<DataViewsRequest::Paging> paging,
                      std::shared_ptr<const Cache> cache) const override;

    // One request, no cache.
    Task<Rows> execute(InvocationParams params) const;

  private:
    Injected<Storage> storage_;
};

// The parameter page of `definition`: static values, and referenced ones from the first field
// named by their path in `widget`'s tree (else their default). An empty value is sent empty
// unless the data page requires it; then, or when the data page does not declare it, nothing is
// built and a warning is logged.
PageRef dataPageParameters(const widgets::DataSourceDefinition& definition, const WidgetPtr& widget,
                           const std::vector<ZTDataViewsMetadataResponse::Parameter>& metadata);

}  // namespace orvane
