/*
 * Answers searches and detail lookups with SQL on the client store, run on the index's own queue.
 * A search becomes one ranked query whose rows go to a completion on that queue. A detail lookup
 * takes two steps, from the index row to the name of a source table and from the result's id to
 * the key values in that table, and blocks its caller meanwhile. Both check first that the index
 * table exists. Both catch and log exceptions; find also passes the error on, while userInfo just
 * returns nothing.
 */
#include "VeltraMobileClient/VeltraMobileClient/Search/ClientStoreSearchIndex.h"

#include <cstdio>
#include <map>
#include <utility>

#include "Platform/Foundation/Dispatch.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListDetailKeys.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListQueries.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchRecords.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteStatement.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStore.h"

namespace {

// Turns a name into an SQL identifier, since table and column names cannot be bound as parameters.
// Inner quotes are doubled, so a"b becomes "a""b" and does not end the identifier early.
std::string clientStoreSearchQuotedName(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

// A store whose synchronised data brought no search configuration has no index table: that is
// an empty index, not a failure.
bool clientStoreHasSearchTable(VKDClientStore& store) {
    // sqlite_master is SQLite's own list of the schema, so this query works whether or not the
    // index table is there, where a query on the table itself would fail.
    auto rows = store.runQuery("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?;",
                               {ClientStoreSearchIndex::tableName});
    return rows->step();
}

}  // namespace

ClientStoreSearchIndex::ClientStoreSearchIndex(std::shared_ptr<VKDClientStore> clientStore)
    : clientStore_(std::move(clientStore)), queue_(DispatchQueue::make(queueLabel)) {}

std::string ClientStoreSearchIndex::description() const {
    char text[64];
    std::snprintf(text, sizeof text, "<ClientStoreSearchIndex: %p>",
                  static_cast<const void*>(this));
    return text;
}

// The block captures the store and the log tag by value instead of this, so a queued search does
// not depend on the index object still being alive. The completion gets an empty list when nothing
// matches, and nullopt with an error when the search fails.
void ClientStoreSearchIndex::find(const std::string& phrase,
                                  const std::vector<std::shared_ptr<SearchCategory>>& categories,
                                  Completion completion) {
    queue_->async([tag = description(), store = clientStore_, phrase, categories,
                   completion = std::move(completion)] {
        const double begin = VKTTimeBegin();
        try {
            if (!clientStoreHasSearchTable(*store)) {
                VKTLogDebug(tag, ": No search index in the store");
                if (completion)
                    completion(std::vector<std::shared_ptr<SearchResult>>{}, nullptr);
                return;
            }
            std::vector<std::string> args{ListQuery::matchExpression(phrase).value_or("")};
            std::map<std::string, std::shared_ptr<SearchCategory>> byID;
            for (const auto& category : categories) {
                // A category without an id has nothing to compare with cid and is left out. With
                // three categories of which one has no id, args holds 3 values: the match
                // expression and two ids.
                if (!category->id)
                    continue;
                args.push_back(*category->id);
                byID[*category->id] = category;
            }
            // The count given to sqlInClause is args without its first entry, so it stays equal to
            // the number of ids bound. FTS rank is lower for better matches, so ascending order
            // puts the best first and the limit drops the weakest.
            auto rows = store->runQuery(
                "SELECT ins_key, cid, title, description\nFROM virtual_search_index\nWHERE "
                "virtual_search_index MATCH ? " +
                    sqlInClause("cid", args.size() - 1) + "\nORDER BY rank\nLIMIT 256;",
                args);
            std::vector<std::shared_ptr<SearchResult>> results;
            while (rows->step()) {
                // Column numbers follow the SELECT list: 0 ins_key, 1 cid, 2 title, 3 description.
                // A NULL is read as empty text.
                const auto text = [&](int column) {
                    return rows->column<std::optional<std::string>>(column).value_or("");
                };
                const auto cid = rows->column<std::optional<std::string>>(1);
                // A row whose cid is NULL or not in byID is still returned, under a new category
                // object made just for it.
                const auto found = cid ? byID.find(*cid) : byID.end();
                auto category = found != byID.end() ? found->second
                                                    : std::make_shared<SearchCategory>(
                                                          std::nullopt, "", std::nullopt);
                results.push_back(
                    std::make_shared<SearchResult>(text(0), category, text(2), text(3)));
            }
            VKTTimeEnd(begin, VKTDiagnosticLevel::debug, [&] {
                return tag + ": Found " + std::to_string(results.size()) + " results in";
            });
            if (completion)
                completion(std::move(results), nullptr);
        } catch (const std::exception& error) {
            VKTLogError(
                tag, [&] { return std::string("Find failed with error: ") + error.what() + "."; });
            if (completion)
                completion(std::nullopt, makeError(errorDomain, 1, error.what()));
        }
    });
}

// Waits for the queue, which is why the block may capture locals by reference. Must not be called
// from find's completion: that runs on this same queue, and sync would wait for the block it was
// called from. A missing table, index row or source row gives nullopt without an error being
// logged here.
std::optional<PropertyList> ClientStoreSearchIndex::userInfo(const SearchResult& result) {
    std::optional<PropertyList> found;
    queue_->sync([&] {
        const double begin = VKTTimeBegin();
        try {
            if (!clientStoreHasSearchTable(*clientStore_))
                return;
            auto sources = clientStore_->runQuery(
                "SELECT source FROM virtual_search_index WHERE ins_key == ?;", {result.id});
            if (!sources->step())
                return;
            const auto source = sources->column<std::optional<std::string>>(0).value_or("");
            const auto pairs = listDetailKeyPairs(result.id);
            // Without a key pair the WHERE built below would have no condition, so the lookup ends
            // here; the catch below logs it and the caller gets nullopt.
            if (pairs.empty())
                throw std::invalid_argument("The result's id names no key columns");
            // For the source Orders and the pairs Id = 7 and Line = 2 this builds SELECT * FROM
            // "Orders" WHERE "Id" = ? AND "Line" = ?, with 7 and 2 bound in that order.
            std::string query = "SELECT * FROM " + clientStoreSearchQuotedName(source) + " WHERE ";
            std::vector<std::string> args;
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                query += (i ? " AND " : "") + clientStoreSearchQuotedName(pairs[i].first) + " = ?";
                args.push_back(pairs[i].second);
            }
            auto row = clientStore_->runQuery(query + ";", args);
            if (!row->step())
                return;
            PropertyList::Dictionary values;
            for (int column = 0; column < row->columnCount(); ++column) {
                // The type is asked of the value in this row, because SQLite types values rather
                // than columns. NULLs and blobs reach the default and leave their column out, so
                // readers of the dictionary must expect missing keys.
                switch (row->columnType(column)) {
                    case VKTSQLiteDataType::integer:
                        values.set(row->columnName(column), row->column<std::int64_t>(column));
                        break;
                    case VKTSQLiteDataType::floatingPoint:
                        values.set(row->columnName(column), row->column<double>(column));
                        break;
                    case VKTSQLiteDataType::text:
                        values.set(row->columnName(column),
                                   row->column<std::optional<std::string>>(column).value_or(""));
                        break;
                    default:
                        break;
                }
            }
            VKTTimeEnd(begin, VKTDiagnosticLevel::debug,
                       [&] { return description() + ": Fetched userInfo in"; });
            found = PropertyList(std::move(values));
        } catch (const std::exception& error) {
            VKTLogError(description(), [&] {
                return std::string("Fetch failed with error: ") + error.what() + ".";
            });
        }
    });
    return found;
}
