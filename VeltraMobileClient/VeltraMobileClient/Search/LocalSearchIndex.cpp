/*
 * Downloads a list of items, stores it in a local SQLite full-text table and answers searches from
 * there. The connection belongs to the index's queue: opening, reindexing, searching and reopening
 * after a deletion run there, so they never overlap a half-done change. A refresh starts on the
 * queue, continues in the session's callback, where the JSON is parsed, and returns to the queue
 * to replace the table. The connection may be null after a failed open, so each user of it checks
 * first. Only the item count is shared with other threads, under its own mutex.
 */
#include "VeltraMobileClient/VeltraMobileClient/Search/LocalSearchIndex.h"

#include <boost/json.hpp>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <utility>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/PropertyListJSON.h"
#include "Platform/Foundation/SequenceChecker.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListQueries.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchRecords.h"
#include "VeltraMobileSDK/Sources/Core/FileDeletionWatch.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteConnection.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteStatement.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteTransaction.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPRequest.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPResponse.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"

namespace {

// UNINDEXED columns are stored and can be read back or compared, but MATCH ignores them; title,
// description and user_info are searched. The prefix option keeps extra indexes for prefixes of
// one and two characters, which speeds up prefix queries on very short input.
const char* const searchIndexCreateStatement =
    "CREATE VIRTUAL TABLE search_index USING fts5(\n    id UNINDEXED, cid UNINDEXED, title, "
    "description, icon_id UNINDEXED, user_info,\n    prefix='1 2'\n);";

std::shared_ptr<const Error> noDatabase() {
    return makeError(LocalSearchIndex::errorDomain, 3, "The search database is not open.");
}

}  // namespace

// The watch is set up here and not in the constructor because it needs weak_from_this, which works
// only once a shared_ptr owns the object. The sync call makes sure the open has ended before the
// index is handed out. An index whose database did not open is returned too: its finds complete
// with an error and its refreshes with false.
std::shared_ptr<LocalSearchIndex> LocalSearchIndex::make(std::shared_ptr<VKTHTTPSession> session) {
    auto index = std::make_shared<LocalSearchIndex>(Token{}, std::move(session));
    bool opened = false;
    index->queue_->sync([&] { opened = index->openDatabase(); });
    if (opened)
        index->watchDatabaseFile();
    return index;
}

LocalSearchIndex::LocalSearchIndex(Token, std::shared_ptr<VKTHTTPSession> session)
    : session_(std::move(session)), queue_(DispatchQueue::make(queueLabel)) {}

// Defined here because the header only declares FileDeletionWatch, and destroying the unique_ptr
// needs the complete type.
LocalSearchIndex::~LocalSearchIndex() = default;

std::filesystem::path LocalSearchIndex::databaseURL() {
    return ApplicationHome::cachesDirectory() / databasePath;
}

// Deletes the whole folder around the database, so files that SQLite keeps beside it go too. A
// folder that does not exist is not an error for remove_all, and other failures are logged, not
// thrown.
void LocalSearchIndex::removeFiles() {
    std::error_code error;
    std::filesystem::remove_all(databaseURL().parent_path(), error);
    if (error) {
        VKTLogError([&] {
            return "Removing LocalSearchIndex files failed with error: " + error.message() + ".";
        });
    }
}

// Leaves connection_ either open or null, which is the state the other methods test for. It
// creates the folder and the file but not the search_index table, which comes from reindex.
bool LocalSearchIndex::openDatabase() {
    veltra::dcheckOnQueue(*queue_);
    const auto url = databaseURL();
    try {
        std::filesystem::create_directories(url.parent_path());
        using Flag = VKTSQLiteConnection::OpenFlag;
        connection_ = VKTSQLiteConnection::encrypted(
            url, keyName, {Flag::create, Flag::readwrite, Flag::fullMutex});
    } catch (const std::exception& error) {
        // After a deletion this also makes sure that no earlier connection is left in place when
        // the new open fails.
        connection_.reset();
        VKTLogError(*this, [&] {
            return std::string("Failed to open LocalCache.db, error: ") + error.what() + ".";
        });
    }
    return connection_ != nullptr;
}

// A failure to set up the watch is only logged: the index goes on working but does not notice when
// its file is deleted.
void LocalSearchIndex::watchDatabaseFile() {
    try {
        // The index owns the watch and the watch holds this callback, so a strong pointer here
        // would keep the index alive for good. The callback is given queue_ to run on because it
        // replaces connection_.
        databaseWatch_ = std::make_unique<FileDeletionWatch>(
            databaseURL(), queue_, [weakSelf = weak_from_this()] {
                auto self = weakSelf.lock();
                if (!self)
                    return;
                veltra::dcheckOnQueue(*self->queue_);
                std::fprintf(stderr, "%s: LocalCache.db file was deleted! Recreating...\n",
                             self->description().c_str());
                // Lets go of the deleted file before a new one is opened at the same path.
                self->connection_.reset();
                self->openDatabase();
            });
    } catch (const std::exception& error) {
        VKTLogError(*this, [&] {
            return std::string("Failed to watch LocalCache.db, error: ") + error.what() + ".";
        });
    }
}

// Replaces the whole table, so items missing from the new list disappear, and an empty list leaves
// an empty table and still counts as success. Ids are not checked for duplicates: two items with
// one id become two rows.
bool LocalSearchIndex::reindex(const std::vector<SearchWorkItem>& items) {
    veltra::dcheckOnQueue(*queue_);
    if (!connection_) {
        VKTLogError(*this, [] {
            return "Reindexing failed with error: " + noDatabase()->localizedDescription() + ".";
        });
        return false;
    }
    try {
        // Dropping, creating and filling form one transaction, so an error at the hundredth item
        // brings back the old table instead of leaving 99 rows.
        VKTSQLiteTransaction transaction(connection_);
        connection_->exec("DROP TABLE IF EXISTS search_index;");
        connection_->exec(searchIndexCreateStatement);
        // Prepared only after the table has been created, since SQLite resolves table and column
        // names when it prepares a statement.
        auto insert = connection_->prepare(
            "INSERT INTO search_index (id, cid, title, description, icon_id, user_info)\nVALUES "
            "(?, ?, ?, ?, ?, ?);");
        for (const auto& item : items) {
            // Bind positions count from 1 and follow the column list of the INSERT.
            insert->bind(item.id, 1);
            insert->bind(item.categoryID, 2);
            insert->bind(item.title, 3);
            insert->bind(item.subtitle, 4);
            insert->bind(item.iconID, 5);
            insert->bind(item.userInfo, 6);
            insert->step();
            // One prepared statement serves every item, so it has to be reset before it can be
            // bound and stepped again.
            insert->reset(true);
        }
        transaction.commit();
        return true;
    } catch (const std::exception& error) {
        // Rolled back by now.
        VKTLogError(*this, [&] {
            return std::string("Reindexing failed with error: ") + error.what() + ".";
        });
        return false;
    }
}

std::string LocalSearchIndex::description() const {
    char text[64];
    std::snprintf(text, sizeof text, "<LocalSearchIndex: %p>", static_cast<const void*>(this));
    return text;
}

// With the channel 42 the result ends in mobile/v1/search/cache?channelId=42. Going through
// URLComponents leaves the escaping of the channel to it, and if no URL can be formed the plain
// one without the channel is used.
URL LocalSearchIndex::cacheURL(const URL& serviceURL, const std::optional<std::string>& channelId) {
    const URL url = serviceURL.appendingPathComponent(cachePath);
    if (!channelId)
        return url;
    URLComponents components(url);
    components.setQueryItems(std::vector<URLQueryItem>{{"channelId", *channelId}});
    return components.url().value_or(url);
}

void LocalSearchIndex::refresh(std::function<void(bool)> completion) {
    // Wraps the completion so that the paths below can report without testing for an empty
    // function.
    const auto finish = [completion](bool success) {
        if (completion)
            completion(success);
    };
    // The blocks hold self strongly, so the index lives until the refresh has reported, even if
    // its owner lets go of it during the download.
    queue_->async([self = shared_from_this(), finish] {
        const auto& veltra = VKTVeltra::shared();
        const auto serviceURL = veltra->serviceURL();
        if (!serviceURL)
            return finish(false);
        auto request = std::make_shared<VKTHTTPRequest>(VKTHTTPRequest::Method::get,
                                                        cacheURL(*serviceURL, veltra->channelId()),
                                                        requestTimeout);
        auto task = self->session_->send<VKTHTTPResponse>(
            request, [self, finish](Result<std::shared_ptr<VKTHTTPResponse>> response) {
                std::string body;
                if (response) {
                    if (const auto& bytes = response.value()->body())
                        body.assign(reinterpret_cast<const char*>(bytes->data()), bytes->size());
                }
                // Starts out as the parse error, so the branches below only have to replace it:
                // with the transport error when the request failed, or with the result of
                // listFromJSON when the body parsed. A response without a body leaves the text
                // empty, which does not parse, and so ends as this error.
                Result<std::vector<SearchWorkItem>> items =
                    makeError(errorDomain, 2, "The search cache is not JSON.");
                if (!response) {
                    items = response.error();
                } else {
                    boost::system::error_code parseError;
                    // This overload reports through parseError instead of throwing, so malformed
                    // JSON does not raise an exception inside the session's callback.
                    const auto json = boost::json::parse(body, parseError);
                    if (!parseError)
                        items = SearchWorkItem::listFromJSON(json);
                }
                if (!items) {
                    VKTLogError(*self, [&] {
                        return "Fetching cache failed with error: " +
                               items.error()->localizedDescription() + ".";
                    });
                    return finish(false);
                }
                // The callback is not on the index's queue, and reindex must be, so the parsed
                // items are moved into a new block there.
                self->queue_->async([self, finish, items = std::move(items.value())] {
                    const bool indexed = self->reindex(items);
                    if (indexed) {
                        // The lock ends with this block, before finish runs, so a completion may
                        // call downloadedItemCount without locking the same mutex twice. After a
                        // failed reindex the old count stays, just like the old table.
                        veltra::MutexLock lock(self->mutex_);
                        self->downloadedItemCount_ = items.size();
                    }
                    finish(indexed);
                });
            });
        task->resume();
    });
}

// Counts only what this object has indexed: it is 0 until a refresh succeeds, even if the file
// already holds rows from an earlier run.
std::size_t LocalSearchIndex::downloadedItemCount() const {
    veltra::MutexLock lock(mutex_);
    return downloadedItemCount_;
}

// Holds self until the search has run. The completion is called on the queue, with a list and no
// error or with nullopt and an error.
void LocalSearchIndex::find(const std::string& phrase,
                            const std::vector<std::shared_ptr<SearchCategory>>& categories,
                            Completion completion) {
    queue_->async([self = shared_from_this(), phrase, categories,
                   completion = std::move(completion)] {
        veltra::dcheckOnQueue(*self->queue_);
        try {
            if (!self->connection_)
                throw Error(*noDatabase());
            // The number of categories decides how many ids the clause expects, and the loop below
            // binds exactly that many. Better matches have a lower rank, so ascending order keeps
            // the best ones within the limit.
            auto query = self->connection_->prepare(
                "SELECT id, cid, title, icon_id, description\nFROM search_index\nWHERE "
                "search_index MATCH ? " +
                sqlInClause("cid", categories.size()) + "\nORDER BY rank\nLIMIT " +
                std::to_string(resultLimit) + ";");
            query->bind(ListQuery::matchExpression(phrase).value_or(""), 1);
            std::map<std::string, std::shared_ptr<SearchCategory>> byID;
            for (std::size_t i = 0; i < categories.size(); ++i) {
                // Position 1 is the match expression, so the ids start at 2: three categories use
                // 2, 3 and 4. A category without an id is bound as well, to keep the positions in
                // line with the count, but it gets no entry in byID.
                query->bind(categories[i]->id, static_cast<int>(i) + 2);
                if (categories[i]->id)
                    byID[*categories[i]->id] = categories[i];
            }
            std::vector<std::shared_ptr<SearchResult>> results;
            while (query->step()) {
                const auto text = [&](int column) {
                    return query->column<std::optional<std::string>>(column).value_or("");
                };
                const auto cid = query->column<std::optional<std::string>>(1);
                std::shared_ptr<SearchCategory> category;
                // Rows with a known cid share the caller's category object. For others a new
                // category is made that carries the row's icon_id, column 3, which is otherwise
                // not used.
                if (const auto found = cid ? byID.find(*cid) : byID.end(); found != byID.end())
                    category = found->second;
                else
                    category = std::make_shared<SearchCategory>(
                        std::nullopt, "", query->column<std::optional<std::string>>(3));
                results.push_back(
                    std::make_shared<SearchResult>(text(0), category, text(2), text(4)));
            }
            VKTLogDebug(*self,
                        [&] { return ": Found " + std::to_string(results.size()) + " results"; });
            if (completion)
                completion(std::move(results), nullptr);
        } catch (const std::exception& error) {
            VKTLogError(*self, [&] {
                return std::string("Find failed with error: ") + error.what() + ".";
            });
            // The code is 1 for every failed search, including a database that is not open; only
            // the message tells them apart.
            if (completion)
                completion(std::nullopt, makeError(errorDomain, 1, error.what()));
        }
    });
}

// Blocks the caller until the queue gets to it, so it must not be called from a completion that
// runs on this queue, such as find's: sync would wait for the block it was called from.
std::optional<PropertyList> LocalSearchIndex::userInfo(const SearchResult& result) {
    std::optional<PropertyList> found;
    queue_->sync([&] {
        veltra::dcheckOnQueue(*queue_);
        try {
            if (!connection_)
                throw Error(*noDatabase());
            auto query = connection_->prepare("SELECT user_info FROM search_index WHERE id == ?;");
            query->bind(result.id, 1);
            const auto text =
                query->step() ? query->column<std::optional<std::string>>(0) : std::nullopt;
            // This overload throws on bad input. An unknown id or a NULL user_info arrives here as
            // empty text, fails to parse and ends in the catch below, so the caller gets nullopt
            // and the log an error.
            const auto json = boost::json::parse(text.value_or(""));
            // JSON also allows a bare value such as 42 or true at the top level; that parses but
            // is refused as user info.
            if (!json.is_object() && !json.is_array())
                throw std::runtime_error("The user info is neither an object nor an array.");
            found = propertyListFromJSON(json);
        } catch (const std::exception& error) {
            VKTLogError(*this, [&] {
                return std::string("Fetch failed with error: ") + error.what() + ".";
            });
        }
    });
    return found;
}
