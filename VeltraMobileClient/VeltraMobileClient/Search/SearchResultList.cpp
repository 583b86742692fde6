#include "VeltraMobileClient/VeltraMobileClient/Search/SearchResultList.h"

#include <algorithm>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchIndexCoordinator.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchRecords.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"

std::string SearchResultList::title() const {
    veltra::checkOnMainThread();
    return filterCategory_ ? filterCategory_->title : VKTLocalizedString("All");
}

std::uint64_t SearchResultList::beginUpdate() {
    veltra::checkOnMainThread();
    updating_ = true;
    results_.clear();
    return ++generation_;
}

bool SearchResultList::deliver(std::uint64_t generation, const Results& batch, bool isLast) {
    veltra::checkOnMainThread();
    if (generation != generation_)
        return false;
    for (const auto& result : batch) {
        if (result->title.empty() || result->subtitle.empty())
            continue;
        if (filterCategory_ && (!result->category || result->category->id != filterCategory_->id))
            continue;
        const bool repeated = std::any_of(results_.begin(), results_.end(),
                                          [&](const auto& shown) { return *shown == *result; });
        if (!repeated)
            results_.push_back(result);
    }
    if (isLast)
        updating_ = false;
    return true;
}

std::string SearchResultList::placeholderText() const {
    veltra::checkOnMainThread();
    return updating_ ? "Fetching results..." : "No results found";
}

void fetchSearchResults(
    const std::shared_ptr<SearchIndexCoordinator>& coordinator, const std::string& phrase,
    const std::vector<std::shared_ptr<SearchCategory>>& categories,
    std::function<void(const SearchResultList::Results& results, bool isLast)> batch) {
    if (phrase.empty())
        return batch({}, true);
    // The indexes registered when the search starts are the ones that answer it.
    coordinator->queue()->async([coordinator, phrase, categories, batch = std::move(batch)] {
        const auto expected = coordinator->indices().size();
        if (expected == 0)
            return DispatchQueue::main()->async([batch] { batch({}, true); });
        auto answered = std::make_shared<std::size_t>(0);
        coordinator->find(phrase, categories,
                          [batch, expected, answered](const std::shared_ptr<SearchIndex>&,
                                                      SearchIndex::Results results, ErrorPtr) {
                              const bool isLast = ++*answered == expected;
                              DispatchQueue::main()->async(
                                  [batch, results = results.value_or(SearchResultList::Results()),
                                   isLast] { batch(results, isLast); });
                          });
    });
}
