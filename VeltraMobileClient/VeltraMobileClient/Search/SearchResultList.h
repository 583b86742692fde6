#pragma once
// The results one list shows for the current phrase: each update starts empty and collects the
// batches of every index as they arrive, dropping repeats and rows without title or subtitle,
// and, for a list of one category, rows of other categories. Batches carry the generation of the
// update that asked for them, so that a slow index's answer to an earlier phrase never joins the
// list of a later one. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class SearchCategory;
class SearchIndexCoordinator;
class SearchResult;

class SearchResultList {
  public:
    using Results = std::vector<std::shared_ptr<SearchResult>>;

    // Without a category the list takes results of all categories.
    explicit SearchResultList(std::shared_ptr<SearchCategory> filterCategory = nullptr)
        : filterCategory_(std::move(filterCategory)) {}

    const std::shared_ptr<SearchCategory>& filterCategory() const { return filterCategory_; }
    // The category's title as the server gave it, or the localised "All".
    std::string title() const;

    // Empties the list; batches of earlier updates are dropped from now on.
    std::uint64_t beginUpdate();
    // False (and nothing changes) for a batch of another update than the latest.
    bool deliver(std::uint64_t generation, const Results& batch, bool isLast);

    const Results& results() const { return results_; }
    bool isUpdating() const { return updating_; }
    // The row shown without results: "Fetching results..." while updating, else
    // "No results found".
    std::string placeholderText() const;

  private:
    std::shared_ptr<SearchCategory> filterCategory_;
    Results results_;
    bool updating_ = false;
    std::uint64_t generation_ = 0;
};

// Asks every registered index for the phrase and hands each answer to `batch` on the main queue,
// the last with `isLast`; an empty phrase gives one empty last batch at once.
void fetchSearchResults(
    const std::shared_ptr<SearchIndexCoordinator>& coordinator, const std::string& phrase,
    const std::vector<std::shared_ptr<SearchCategory>>& categories,
    std::function<void(const SearchResultList::Results& results, bool isLast)> batch);
