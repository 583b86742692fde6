#pragma once
// Data view metadata: from the engine's own store, else from the metadata a view's resources
// carried, else from the server (GET data_views/{name}/metadata), whose answer the store keeps
// per data page name. The store starts afresh with every new bootstrap configuration, so a new
// sign-in or another server never reads metadata of the previous one.

#include <memory>
#include <mutex>

#include "Orvane/Application/Injection/Injector.h"
#include "Orvane/UseCases/EngineUseCases.h"
#include "Platform/Foundation/Mutex.h"

namespace orvane {

class FetchMetadataImpl final : public FetchMetadata {
  public:
    explicit FetchMetadataImpl(Injector& injector)
        : storage_(injector.inject<Storage>()), context_(injector.inject<Context>()) {}

    Task<Result> invoke(widgets::DataSourceDefinition definition) const override;

    // The result made from a definition's local metadata; none without any.
    static std::optional<Result> fromDefinition(const widgets::DataSourceDefinition& definition);
    static Result toResult(const ZTDataViewsMetadataResponse& metadata,
                           const widgets::DataSourceDefinition& definition);

  private:
    using Store = ConcurrentStore<std::string, ZTDataViewsMetadataResponse>;
    // The store of the current bootstrap configuration.
    std::shared_ptr<Store> store() const;

    // Set at construction, read-only after: not guarded.
    Injected<Storage> storage_;
    Injected<Context> context_;
    mutable veltra::Mutex mutex_;
    mutable std::shared_ptr<const void> storeConfiguration_ GUARDED_BY(mutex_);
    mutable std::shared_ptr<Store> store_ GUARDED_BY(mutex_);
};

// True when the data view accepts queries and one of the definition's filter fields is text
// (a field the metadata does not list counts as text).
bool remoteFilteringPossible(const ZTDataViewsMetadataResponse& metadata,
                             const widgets::DataSourceDefinition& definition);

}  // namespace orvane
