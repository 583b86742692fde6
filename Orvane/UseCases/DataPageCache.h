#pragma once
// The data-page results one screen's widgets share: equal invocations running together send one
// request, and a success stays until clear(). The screen's widget host owns one and clears it
// whenever it builds its view anew.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/CaseAPI/CaseAPIRequestBodies.h"
#include "Orvane/Model/SerializablePage.h"
#include "Orvane/Runtime/ConcurrentStore.h"

namespace orvane::view {

class DataPageCache {
  public:
    using Rows = std::vector<PageRef>;

    // One invocation: compared and hashed member by member (pages entry by entry).
    struct InvocationParams {
        std::string dataPageName;
        PageRef parameters;  // null: none
        std::optional<DataViewsRequest::Query> query;
        std::optional<DataViewsRequest::Paging> paging;

        bool operator==(const InvocationParams&) const = default;
        std::size_t hash() const;
        // "InvocationParams(dataPageName=…, parameters=…, query=…, paging=…)"
        std::string toString() const;
        struct Hash {
            std::size_t operator()(const InvocationParams& p) const { return p.hash(); }
        };
    };

    Task<Rows> getOrLoad(InvocationParams params, UniqueFunction<Task<Rows>()> loader) const {
        return store_.getOrLoad(std::move(params), std::move(loader));
    }
    // Loads that run finish for their callers; what they load is not kept.
    void clear() { store_.clear(); }
    std::size_t size() const { return store_.size(); }

  private:
    ConcurrentStore<InvocationParams, Rows, InvocationParams::Hash> store_;
};

}  // namespace orvane::view
