/*
 * Lets a test play the client store: it sets up the answers, runs engine code, then reads back
 * what was asked. StoreBridgeDouble answers from maps guarded by one mutex and hands out query
 * results as RowsResultSet cursors, each with its own copy of the rows. Completions run on the
 * thread that made or released the call, after the mutex is let go, so they may call the double
 * again.
 */
#pragma once
// A client store in memory behind the engine's store bridge: items by type and handle, the
// tables' stored definitions, rows for other queries, and synchronisations that end at once or
// when the test lets them. Every call is recorded.

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "LoopbackServer/BoundedWait.h"
#include "Orvane/OfflineAPI/Bridge/NZTIOClientStoreBridge.h"

namespace orvane::testing {

// A cell of a canned row: NULL, text, integer or real.
using Cell = std::variant<std::monostate, std::string, std::int64_t, double>;
using Row = std::vector<Cell>;

// A forward cursor: moveToNext() has to succeed once before a getter finds a cell. A NULL cell, a
// bad index and a closed cursor all read as nullopt.
class RowsResultSet final : public NZTIOClientStoreResultSet {
  public:
    RowsResultSet(std::vector<std::string> columns, std::vector<Row> rows)
        : columns_(std::move(columns)), rows_(std::move(rows)) {}

    std::vector<std::string> getColumnNames() override { return columns_; }
    // next_ is the row to serve next, current_ the one served last. With two rows the calls answer
    // true, true, false; the false leaves current_ at 1, so the last row stays readable until
    // close().
    bool moveToNext() override {
        if (closed_ || next_ >= rows_.size())
            return false;
        current_ = next_++;
        return true;
    }
    std::optional<std::string> getStringOrNull(std::int32_t index) override {
        const Cell* cell = at(index);
        if (!cell)
            return std::nullopt;
        if (auto* text = std::get_if<std::string>(cell))
            return *text;
        if (auto* number = std::get_if<std::int64_t>(cell))
            return std::to_string(*number);
        // std::to_string writes six decimals, so the real 1.5 reads as "1.500000".
        if (auto* real = std::get_if<double>(cell))
            return std::to_string(*real);
        return std::nullopt;
    }
    std::optional<double> getDoubleOrNull(std::int32_t index) override {
        const Cell* cell = at(index);
        if (!cell || std::holds_alternative<std::monostate>(*cell))
            return std::nullopt;
        if (auto* real = std::get_if<double>(cell))
            return *real;
        if (auto* number = std::get_if<std::int64_t>(cell))
            return static_cast<double>(*number);
        // Only text is left here, so std::get cannot miss. std::stod throws unless the text starts
        // with a number.
        return std::stod(std::get<std::string>(*cell));
    }
    std::optional<std::int64_t> getLongOrNull(std::int32_t index) override {
        const Cell* cell = at(index);
        if (!cell || std::holds_alternative<std::monostate>(*cell))
            return std::nullopt;
        if (auto* number = std::get_if<std::int64_t>(cell))
            return *number;
        // The cast cuts toward zero: 2.9 reads as 2 and -2.9 as -2.
        if (auto* real = std::get_if<double>(cell))
            return static_cast<std::int64_t>(*real);
        return std::stoll(std::get<std::string>(*cell));
    }
    std::optional<std::vector<std::uint8_t>> getBlobOrNull(std::int32_t index) override {
        // Goes through the text form, so a blob is canned as a string of its bytes; the integer 42
        // would read as the two characters 4 and 2.
        auto text = getStringOrNull(index);
        if (!text)
            return std::nullopt;
        return std::vector<std::uint8_t>(text->begin(), text->end());
    }
    void close() override {
        ++closeCount;
        closed_ = true;
    }

    int closeCount = 0;

  private:
    const Cell* at(std::int32_t index) const {
        // current_ starts as the largest size_t, which fails this test for any number of rows, so
        // a read before the first moveToNext() gives null. The sign of index is checked before the
        // cast, which would turn -1 into a huge number.
        if (closed_ || current_ >= rows_.size() || index < 0 ||
            static_cast<std::size_t>(index) >= rows_[current_].size())
            return nullptr;
        return &rows_[current_][static_cast<std::size_t>(index)];
    }

    std::vector<std::string> columns_;
    std::vector<Row> rows_;
    std::size_t next_ = 0;
    std::size_t current_ = static_cast<std::size_t>(-1);
    bool closed_ = false;
};

// Reading consumes nothing: an item, a failure or a set of rows answers again until the same key
// is set anew.
class StoreBridgeDouble final : public NZTIOClientStoreBridge {
  public:
    struct Query {
        std::string sql;
        std::vector<std::string> args;
    };

    void putItem(std::string type, std::string handle, std::optional<std::string> content,
                 std::optional<std::string> fileURL = std::nullopt) {
        std::lock_guard lock(mutex_);
        // type and handle go into both the key and the item, so they are copied, not moved. A
        // second put for the same pair replaces the first.
        items_[{type, handle}] =
            NZTIOSynchronizationItem{type, handle, std::move(content), std::move(fileURL)};
    }
    // The item read answers with this failure instead.
    void failItems(std::string type, std::string handle, NZTIOClientStoreFailurePtr failure) {
        std::lock_guard lock(mutex_);
        itemFailures_[{std::move(type), std::move(handle)}] = std::move(failure);
    }
    // The `ctip` of a custom table, as the metadata query answers it.
    void putTableDefinition(std::string table, std::string ctip) {
        std::lock_guard lock(mutex_);
        tableDefinitions_[std::move(table)] = std::move(ctip);
    }
    // Rows for the queries whose first argument is `argument`.
    void setRowsForArgument(std::string argument, std::vector<Row> rows) {
        // Takes effect once setRows() has been called too, since that call supplies the column
        // names and turns the failure into a success.
        std::lock_guard lock(mutex_);
        rowsByArgument_[std::move(argument)] = std::move(rows);
    }
    // Rows for every other query; a failure when none are set.
    void setRows(std::vector<std::string> columns, std::vector<Row> rows) {
        std::lock_guard lock(mutex_);
        columns_ = std::move(columns);
        rows_ = std::move(rows);
        // A flag of its own, because empty rows_ are a valid answer: a query that succeeds and
        // finds nothing.
        hasRows_ = true;
    }

    // Synchronisations wait until released (the first one included).
    void holdSynchronizations() {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }
    void releaseSynchronizations() {
        std::vector<UnitCompletion> waiting;
        {
            std::lock_guard lock(mutex_);
            holding_ = false;
            // Swapped out under the lock and run after it, because mutex_ is not recursive and a
            // completion may ask for another synchronisation. holding_ is already false by then,
            // so that one ends at once.
            waiting.swap(held_);
        }
        for (auto& completion : waiting)
            completion(getUnitSuccess());
    }

    QueryResult runReadQuery(const std::string& query,
                             const std::vector<std::string>& args) override {
        std::lock_guard lock(mutex_);
        // Recorded before the answer is chosen, so failing queries are listed as well.
        queries_.push_back(Query{query, args});
        if (query.find("FROM CUSTOM_TABLES_METADATA") != std::string::npos) {
            // The table name must be the first argument; at(0) throws without one. An unknown
            // table gives a success with no rows, whether or not setRows() was called.
            auto found = tableDefinitions_.find(args.at(0));
            std::vector<Row> rows;
            if (found != tableDefinitions_.end())
                rows.push_back(Row{found->second});
            lastResultSet =
                std::make_shared<RowsResultSet>(std::vector<std::string>{"ctip"}, std::move(rows));
            return NZTIOClientStoreSuccess<NZTIOClientStoreResultSetPtr>{lastResultSet};
        }
        if (!hasRows_)
            return NZTIOClientStoreFailurePtr(
                std::make_shared<const NZTIOClientStoreDatabaseFailure>("no such table"));
        // front() needs a non-empty vector, hence the test. After setRows() with rows A and
        // setRowsForArgument("x", B), a query whose first argument is "x" gets B, and one with "y"
        // or no arguments gets A.
        auto byArgument = args.empty() ? rowsByArgument_.end() : rowsByArgument_.find(args.front());
        lastResultSet = std::make_shared<RowsResultSet>(
            columns_, byArgument != rowsByArgument_.end() ? byArgument->second : rows_);
        return NZTIOClientStoreSuccess<NZTIOClientStoreResultSetPtr>{lastResultSet};
    }

    void getItems(std::string type, std::string handle, ItemsCompletion completion) override {
        // Stands when nothing was set for the pair: an unknown handle is an empty list, not a
        // failure.
        ItemsResult result = getListSuccess({});
        {
            std::lock_guard lock(mutex_);
            itemReads_.emplace_back(type, handle);
            // Looked up first, so a failure hides an item put under the same pair.
            if (auto failure = itemFailures_.find({type, handle}); failure != itemFailures_.end()) {
                result = getListFailure(failure->second);
            } else if (auto item = items_.find({type, handle}); item != items_.end()) {
                result = getListSuccess({item->second});
            }
        }
        completion(std::move(result));
    }

    void synchronize(UnitCompletion completion) override {
        {
            std::lock_guard lock(mutex_);
            // Counted before the completion is held or run, so waitForSynchronizations() also sees
            // a request that has not ended.
            ++synchronizations_;
            synchronized_.notify_all();
            if (holding_) {
                held_.push_back(std::move(completion));
                return;
            }
        }
        completion(getUnitSuccess());
    }

    // Returned by value, so the test reads its own list while a worker may still add to the
    // original.
    std::vector<std::pair<std::string, std::string>> itemReads() const {
        std::lock_guard lock(mutex_);
        return itemReads_;
    }
    std::vector<Query> queries() const {
        std::lock_guard lock(mutex_);
        return queries_;
    }
    int synchronizations() const {
        std::lock_guard lock(mutex_);
        return synchronizations_;
    }
    // The offline root asks for its first synchronisation from a worker of its own.
    bool waitForSynchronizations(int count,
                                 std::source_location where = std::source_location::current()) {
        // count is the total since construction: with one request already in, waiting for 1
        // returns at once and waiting for 2 needs one more. The default of where is evaluated at
        // the call, so a timeout names the caller's line.
        std::unique_lock lock(mutex_);
        if (synchronized_.wait_for(lock, kTestWaitLimit,
                                   [&] { return synchronizations_ >= count; }))
            return true;
        testsupport_detail::reportTimeOut("the synchronisations", kTestWaitLimit, where);
        return false;
    }

    // Null until a query yields a result set, and left alone by a failing query. Shared ownership
    // keeps closeCount readable after the engine drops the cursor.
    std::shared_ptr<RowsResultSet> lastResultSet;

  private:
    mutable std::mutex mutex_;
    std::condition_variable synchronized_;
    std::map<std::pair<std::string, std::string>, NZTIOSynchronizationItem> items_;
    std::map<std::pair<std::string, std::string>, NZTIOClientStoreFailurePtr> itemFailures_;
    std::map<std::string, std::string> tableDefinitions_;
    std::vector<std::string> columns_;
    std::vector<Row> rows_;
    std::map<std::string, std::vector<Row>> rowsByArgument_;
    bool hasRows_ = false;
    bool holding_ = false;
    std::vector<UnitCompletion> held_;
    int synchronizations_ = 0;
    std::vector<std::pair<std::string, std::string>> itemReads_;
    std::vector<Query> queries_;
};

}  // namespace orvane::testing
