#pragma once
// The search index over the offline client store, used when the configuration uses the store: a
// search asks the store's full-text table virtual_search_index for at most 256 rows by rank (a
// store without that table answers with no results), and a chosen result's user info is its
// item's whole row in the source table the index names.

#include <memory>
#include <string>

#include "VeltraMobileClient/VeltraMobileClient/Search/SearchIndex.h"

class DispatchQueue;
class VKDClientStore;

class ClientStoreSearchIndex final : public SearchIndex {
  public:
    static constexpr const char* queueLabel = "com.veltra.ClientStoreSearchIndex";
    static constexpr const char* errorDomain = "com.veltra.ClientStoreSearchIndex";
    static constexpr const char* tableName = "virtual_search_index";

    explicit ClientStoreSearchIndex(std::shared_ptr<VKDClientStore> clientStore);

    const std::shared_ptr<VKDClientStore>& clientStore() const { return clientStore_; }
    const std::shared_ptr<DispatchQueue>& queue() const { return queue_; }
    // "<ClientStoreSearchIndex: 0x...>", the tag of its log lines.
    std::string description() const;

    void find(const std::string& phrase,
              const std::vector<std::shared_ptr<SearchCategory>>& categories,
              Completion completion) override;
    std::optional<PropertyList> userInfo(const SearchResult& result) override;
    std::string kind() const override { return offlineSessionKind; }

  private:
    std::shared_ptr<VKDClientStore> clientStore_;
    std::shared_ptr<DispatchQueue> queue_;
};
