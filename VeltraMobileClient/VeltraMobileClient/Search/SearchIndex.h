#pragma once
// One back end of the global search: it answers a phrase over some categories with results, and
// gives the user info of a result that the user picked.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/PropertyList.h"

class SearchCategory;
class SearchResult;

class SearchIndex {
  public:
    using Results = std::optional<std::vector<std::shared_ptr<SearchResult>>>;
    using Completion = std::function<void(Results results, ErrorPtr error)>;

    virtual ~SearchIndex() = default;
    // Returns at once; completes at most once, on a queue of the index's choosing.
    virtual void find(const std::string& phrase,
                      const std::vector<std::shared_ptr<SearchCategory>>& categories,
                      Completion completion) = 0;
    // The picked result's user info, or nothing. Synchronous.
    virtual std::optional<PropertyList> userInfo(const SearchResult& result) = 0;
    // Indexes of one kind stand for each other: the coordinator keeps the newest of each. By
    // default the kind is the index's class.
    virtual std::string kind() const;
    // The kind of the index an offline session registers, over the client store or the
    // downloaded cache: a session of another configuration replaces it.
    static constexpr const char* offlineSessionKind = "offlineSession";
};
