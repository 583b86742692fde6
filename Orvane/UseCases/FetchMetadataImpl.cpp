#include "Orvane/UseCases/FetchMetadataImpl.h"

#include <algorithm>

#include "Orvane/Application/Injection/ApplicationShellService.h"
#include "Orvane/Application/Injection/Context.h"
#include "Orvane/CaseClient/CaseApiErrors.h"
#include "Orvane/CaseClient/Repository.h"
#include "Orvane/Engine/Contract/ViewStateTypes.h"
#include "Orvane/UseCases/DataPageQueries.h"
#include "Platform/Foundation/Mutex.h"

namespace orvane {
namespace {

Task<ZTDataViewsMetadataResponse> loadMetadata(std::shared_ptr<Storage> storage,
                                               std::string dataPageName) {
    auto request = storage->dataMetadata(std::move(dataPageName));
    auto answer = co_await std::move(request);
    co_return checkSuccess(answer).value;
}

Task<FetchMetadata::Result> fetchMetadata(
    std::shared_ptr<ConcurrentStore<std::string, ZTDataViewsMetadataResponse>> store,
    std::shared_ptr<Storage> storage, widgets::DataSourceDefinition definition) {
    Task<std::optional<ZTDataViewsMetadataResponse>> stored = store->get(definition.dataPageName);
    if (std::optional<ZTDataViewsMetadataResponse> metadata = co_await std::move(stored))
        co_return FetchMetadataImpl::toResult(*metadata, definition);
    if (std::optional<FetchMetadata::Result> local = FetchMetadataImpl::fromDefinition(definition))
        co_return std::move(*local);
    UniqueFunction<Task<ZTDataViewsMetadataResponse>()> loader =
        [storage, name = definition.dataPageName] { return loadMetadata(storage, name); };
    Task<ZTDataViewsMetadataResponse> loading =
        store->getOrLoad(definition.dataPageName, std::move(loader));
    ZTDataViewsMetadataResponse metadata = co_await std::move(loading);
    co_return FetchMetadataImpl::toResult(metadata, definition);
}

}  // namespace

bool remoteFilteringPossible(const ZTDataViewsMetadataResponse& metadata,
                             const widgets::DataSourceDefinition& definition) {
    if (!metadata.isQueryable)
        return false;
    return std::any_of(
        definition.fieldsForDynamicFiltering.begin(), definition.fieldsForDynamicFiltering.end(),
        [&](const std::string& name) { return textProperty(dataTypeFor(metadata.fields, name)); });
}

std::optional<FetchMetadata::Result> FetchMetadataImpl::fromDefinition(
    const widgets::DataSourceDefinition& definition) {
    if (!definition.localMetadata)
        return std::nullopt;
    const DataPageMeta& local = *definition.localMetadata;
    Result result;
    result.searchable = local.isSearchable;
    result.queryable = local.isQueryable;
    result.remoteFilteringPossible =
        local.isQueryable && !definition.fieldsForDynamicFiltering.empty();
    for (const PageRef& parameter : local.parameters)
        result.parameters.push_back({parameter->getString("name"), "string", false});
    return result;
}

FetchMetadata::Result FetchMetadataImpl::toResult(const ZTDataViewsMetadataResponse& metadata,
                                                  const widgets::DataSourceDefinition& definition) {
    return Result{metadata.isSearchable, metadata.isQueryable,
                  remoteFilteringPossible(metadata, definition), metadata.parameters,
                  metadata.fields};
}

std::shared_ptr<FetchMetadataImpl::Store> FetchMetadataImpl::store() const {
    std::shared_ptr<const void> configuration;
    try {
        configuration = context_->applicationShell()->bootstrapConfig();
    } catch (const IllegalStateException&) {
        // Before the first bootstrap the store serves as the one of no configuration.
    }
    veltra::MutexLock lock(mutex_);
    if (!store_ || storeConfiguration_ != configuration) {
        store_ = std::make_shared<Store>();
        storeConfiguration_ = std::move(configuration);
    }
    return store_;
}

Task<FetchMetadata::Result> FetchMetadataImpl::invoke(
    widgets::DataSourceDefinition definition) const {
    return fetchMetadata(store(), storage_.get(), std::move(definition));
}

}  // namespace orvane
