#pragma once
// A data page defined by a report definition answered by SQL on the client store: the query built
// from its only report definition, run through the bridge, and its rows read lazily, one page a
// row, each stored column turned back into the text form the case API uses.

#include <memory>
#include <optional>
#include <vector>

#include "Orvane/OfflineAPI/Sql/QueryBuilder.h"

namespace orvane::offline::sql {

// The rows of one running query, read once, as the caller pulls them. It owns the cursor and
// closes it in use(), or when it goes away.
class ResultSetSequence {
  public:
    // Runs the query at once; RunQueryUnableToFetchException when the store refuses it.
    ResultSetSequence(AssembledQuery assembledQuery,
                      std::shared_ptr<NZTIOClientStoreBridge> bridge);
    ~ResultSetSequence();
    ResultSetSequence(const ResultSetSequence&) = delete;
    ResultSetSequence& operator=(const ResultSetSequence&) = delete;

    const AssembledQuery& assembledQuery() const { return assembledQuery_; }

    // The next row, or none at the end (also after a failed step, and after close).
    PageRef next();
    void close();

    // Runs `block` with the sequence and closes the cursor afterwards, also when it throws.
    template <class Block>
    auto use(Block&& block) -> decltype(block(*this)) {
        struct Closer {
            ResultSetSequence& sequence;
            ~Closer() { sequence.close(); }
        } closer{*this};
        return block(*this);
    }

  private:
    struct Column {
        std::string property;
        std::int32_t index;
        DataType dataType;
    };

    AssembledQuery assembledQuery_;
    NZTIOClientStoreResultSetPtr rs_;
    std::vector<Column> columns_;
};

class DataPageExecutor {
  public:
    explicit DataPageExecutor(NZTIOContext io) : io_(std::move(io)) {}

    // The running query of the data page's only report definition; IllegalArgumentException for
    // none or several.
    Task<std::shared_ptr<ResultSetSequence>> getDataPage(DataPage dataPage,
                                                         std::vector<PageRef> parameterList,
                                                         std::vector<SortBy> sortBy) const;

  private:
    NZTIOContext io_;
};

// "hh:mm:ss" of the UTC time of day of the instant, in milliseconds since 1970.
std::string timeOfDayText(std::int64_t epochMillis);

}  // namespace orvane::offline::sql
