#pragma once
// The registered search indexes, kept and read on one serial queue: one index of each kind, the
// newest registered.

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "VeltraMobileClient/VeltraMobileClient/Search/SearchIndex.h"

class DispatchQueue;

class SearchIndexCoordinator final : public std::enable_shared_from_this<SearchIndexCoordinator> {
  public:
    static constexpr const char* queueLabel = "com.veltra.SearchIndexCoordinator";
    using Completion = std::function<void(const std::shared_ptr<SearchIndex>& index,
                                          SearchIndex::Results results, ErrorPtr error)>;

    // Made on first use, with a recents index and a remote index.
    static const std::shared_ptr<SearchIndexCoordinator>& shared();
    // A coordinator of its own, for tests.
    static std::shared_ptr<SearchIndexCoordinator> make();

    struct Token {};
    explicit SearchIndexCoordinator(Token);

    const std::shared_ptr<DispatchQueue>& queue() const { return queue_; }
    // Only inside work on queue().
    const std::vector<std::shared_ptr<SearchIndex>>& indices() const;

    // Appends the index, dropping the one of its kind, asynchronously on the queue.
    void registerIndex(std::shared_ptr<SearchIndex> index);
    // The first registered index whose type is exactly T, or null; waits for the queue.
    template <class T>
    std::shared_ptr<T> firstIndex() const {
        return std::static_pointer_cast<T>(firstIndexOfType(typeid(T)));
    }
    // A copy of the registered indexes; waits for the queue.
    std::vector<std::shared_ptr<SearchIndex>> registeredIndices() const;

    // Asks every index registered when the queue gets to it; each answer reaches `completion` on
    // the queue, in the order the indexes answer.
    void find(const std::string& phrase,
              const std::vector<std::shared_ptr<SearchCategory>>& categories,
              Completion completion);

  private:
    std::shared_ptr<SearchIndex> firstIndexOfType(const std::type_info& type) const;

    std::shared_ptr<DispatchQueue> queue_;
    std::vector<std::shared_ptr<SearchIndex>> indices_;  // on queue_ only
};
