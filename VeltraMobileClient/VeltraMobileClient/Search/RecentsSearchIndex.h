#pragma once
// The items that the page reported as recently opened. It never answers a search (the history
// list shows them); it gives a chosen recent item's user info.

#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Result.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchIndex.h"

struct SearchWorkItem;

class RecentsSearchIndex final : public SearchIndex {
  public:
    // Skips an item whose user info is JSON but no object; fails on one that is not JSON.
    Result<void> append(const SearchWorkItem& item);
    // Empties the list and appends the items in order, stopping (and logging) at the first
    // failure; the items before it stay.
    void replace(const std::vector<SearchWorkItem>& items);
    std::vector<std::shared_ptr<SearchResult>> recentlyOpened() const;

    // Completes at once with no results and no error.
    void find(const std::string& phrase,
              const std::vector<std::shared_ptr<SearchCategory>>& categories,
              Completion completion) override;
    // The category's user info of an equal recent item.
    std::optional<PropertyList> userInfo(const SearchResult& result) override;

  private:
    mutable veltra::Mutex mutex_;
    std::vector<std::shared_ptr<SearchResult>> recentlyOpened_ GUARDED_BY(mutex_);  // under mutex_
};
