/*
 * Reads a list's rows from tables in the client store and ties their preparation to the store's
 * status notifications. One class turns list queries into SQL text with bound arguments and has
 * the store run them; the other steps through the statements and builds items or details. Sources
 * have to come from make(), which also begins the observation that completes a waiting prepare().
 * Reads do not check that a preparation has finished, and a std::exception in them is logged and
 * becomes an empty result. The reference that fetch() puts in an item is what userInfo() later
 * finds the record by.
 */
#include "VeltraMobileClient/VeltraMobileClient/Lists/ClientStoreListSource.h"

#include <cstdio>
#include <stdexcept>

#include "Platform/Foundation/NotificationCenter.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTDataAdditions.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteStatement.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStore.h"
#include "VeltraOffline/Sources/ClientStore/VKDNotification.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"

namespace {

// A name as an SQL identifier: in double quotes, each quote inside doubled.
std::string quoted(const std::string& name) {
    // Identifiers cannot be bound as arguments, so they go into the text in this form: a"b becomes
    // "a""b".
    std::string text = "\"";
    for (const char c : name) {
        text += c;
        if (c == '"')
            text += '"';
    }
    return text + "\"";
}

// The key is hashed as its raw bytes, so the suffix is a digest whatever characters the key holds.
// An absent key adds no suffix, while an empty key still adds one.
std::string virtualTableOf(const std::string& dataPage, const std::optional<std::string>& key) {
    std::string name = "virtual_" + dataPage;
    if (key)
        name += "_" + sha256DigestString(Bytes(key->begin(), key->end()));
    return name;
}

}  // namespace

// The virtual name is built from tableName_, not from the parameter, which has been moved from by
// then. This relies on tableName_ being declared before virtualTableName_.
ClientStoreListSourceStatement::ClientStoreListSourceStatement(
    std::string dataPage, const std::optional<std::string>& key,
    std::shared_ptr<VKDClientStore> clientStore)
    : tableName_(std::move(dataPage)),
      virtualTableName_(virtualTableOf(tableName_, key)),
      clientStore_(std::move(clientStore)) {}

// Shared by the count and the page, so that both apply the same restriction and the count fits the
// rows that can be paged. The table's own name on the left of MATCH searches all its indexed
// columns, and the phrase travels as an argument, not as SQL text.
ClientStoreListSourceStatement::Query ClientStoreListSourceStatement::matching(
    const std::string& select, const ListQuery& query) const {
    const auto table = quoted(virtualTableName_);
    Query result{select + table, {}};
    if (auto match = query.matchExpression()) {
        result.text += " WHERE " + table + " MATCH ?";
        result.arguments.push_back(std::move(*match));
    }
    return result;
}

ClientStoreListSourceStatement::Query ClientStoreListSourceStatement::countQuery(
    const ListCountQuery& query) const {
    return matching("SELECT count(*) FROM ", query);
}

ClientStoreListSourceStatement::Query ClientStoreListSourceStatement::pageQuery(
    const ListDataQuery& query) const {
    // fetch() reads these columns by position, 0 for title to 4 for ins_key, so a change of their
    // order has to be made there too.
    auto result = matching("SELECT title, description, status, icon_id, ins_key FROM ", query);
    const auto& range = query.itemsRange;
    // A range of 20 rows from 40 gives LIMIT 20 OFFSET 40; an empty range at 40 gives LIMIT 1
    // OFFSET 40.
    const auto limit = range.count() == 0 ? 1 : range.count();
    result.text +=
        " LIMIT " + std::to_string(limit) + " OFFSET " + std::to_string(range.lowerBound) + ";";
    return result;
}

// Looks in the plain table, not the full-text one. For page p with the pairs (a, 1) and (b, 2) the
// text is SELECT * FROM "p" WHERE "a" = ? AND "b" = ?; with the arguments 1 and 2. Text and
// arguments grow in the same step, which keeps each placeholder in line with its value.
ClientStoreListSourceStatement::Query ClientStoreListSourceStatement::recordQuery(
    const ListDetailKeyPairs& pairs) const {
    if (pairs.empty())
        throw std::invalid_argument("The row's detail reference names no key columns.");
    Query result{"SELECT * FROM " + quoted(tableName_) + " WHERE ", {}};
    for (std::size_t index = 0; index < pairs.size(); ++index) {
        if (index > 0)
            result.text += " AND ";
        result.text += quoted(pairs[index].first) + " = ?";
        result.arguments.push_back(pairs[index].second);
    }
    result.text += ";";
    return result;
}

std::shared_ptr<VKTSQLiteStatement> ClientStoreListSourceStatement::prepare(
    const Query& query) const {
    return clientStore_->runQuery(query.text, query.arguments);
}

std::shared_ptr<VKTSQLiteStatement> ClientStoreListSourceStatement::countStatement(
    const ListCountQuery& query) const {
    return prepare(countQuery(query));
}

std::shared_ptr<VKTSQLiteStatement> ClientStoreListSourceStatement::pageStatement(
    const ListDataQuery& query) const {
    return prepare(pageQuery(query));
}

std::shared_ptr<VKTSQLiteStatement> ClientStoreListSourceStatement::recordStatement(
    const ListDetailKeyPairs& pairs) const {
    return prepare(recordQuery(pairs));
}

std::shared_ptr<ClientStoreListSource> ClientStoreListSource::make(
    std::string dataPage, std::optional<std::string> key,
    std::shared_ptr<VKDClientStore> clientStore,
    std::shared_ptr<NotificationCenter> notificationCenter) {
    auto source = std::make_shared<ClientStoreListSource>(
        std::move(dataPage), key, std::move(clientStore),
        notificationCenter ? std::move(notificationCenter) : NotificationCenter::defaultCenter());
    // Cannot move into the constructor: weak_from_this() gives an empty pointer until a shared_ptr
    // owns the object.
    source->observe();
    return source;
}

// The page name and the store are copied into their members before statement_ takes them by move,
// which holds only while statement_ is declared after both.
ClientStoreListSource::ClientStoreListSource(std::string dataPage,
                                             const std::optional<std::string>& key,
                                             std::shared_ptr<VKDClientStore> clientStore,
                                             std::shared_ptr<NotificationCenter> notificationCenter)
    : clientStore_(clientStore),
      dataPage_(dataPage),
      statement_(std::move(dataPage), key, std::move(clientStore)),
      notificationCenter_(std::move(notificationCenter)) {}

std::string ClientStoreListSource::description() const {
    // 64 characters are ample: 24 before the address, at most 18 for a 64-bit address in the usual
    // 0x form, then the bracket and the terminator make 44.
    char text[64];
    std::snprintf(text, sizeof text, "<ClientStoreListSource: %p>", static_cast<const void*>(this));
    return text;
}

void ClientStoreListSource::observe() {
    // The source holds the observation's token, so a strong capture here could keep the source
    // alive through its own observation.
    std::weak_ptr<ClientStoreListSource> weak = weak_from_this();
    statusObservation_ = addVKDObserver<VKDClientStoreDidUpdateStatusNotification>(
        [weak](const VKDClientStoreDidUpdateStatusNotification& notification) {
            auto self = weak.lock();
            if (self && notification.status())
                self->clientStoreDidUpdateStatus(*notification.status());
        },
        *notificationCenter_);
}

// What happens depends on the last event seen. With none yet, the list is ready at once and the
// store is not started; the event then counts as succeeded, so the next call takes the default
// branch and starts a run. During a run the completion waits for clientStoreDidUpdateStatus().
void ClientStoreListSource::prepare(PrepareCompletion completion) {
    switch (lastSyncEvent_) {
        case VKDClientStoreEvent::undefined:
            VKTLogDebug(*this, [&] {
                return "Not starting Client Store. Data page " + dataPage_ + " is prepared";
            });
            lastSyncEvent_ = VKDClientStoreEvent::succeeded;
            if (completion)
                completion(nullptr);
            return;
        case VKDClientStoreEvent::started:
            VKTLogDebug(*this, [&] {
                return "Waiting for Client Store to prepare data page " + dataPage_;
            });
            prepareCompletion_ = std::move(completion);
            return;
        default:
            VKTLogDebug(*this, [&] { return "Starting Client Store to prepare for " + dataPage_; });
            // Stored before start(), so that a status delivered during that call already finds the
            // completion.
            prepareCompletion_ = std::move(completion);
            clientStore_->start();
            return;
    }
}

void ClientStoreListSource::clientStoreDidUpdateStatus(const VKDClientStoreStatus& status) {
    // Recorded even when nobody waits, since the next prepare() chooses its branch by it.
    lastSyncEvent_ = status.event();
    if (!prepareCompletion_)
        return;
    switch (lastSyncEvent_) {
        case VKDClientStoreEvent::succeeded:
            VKTLogDebug(*this, [&] {
                return "Client Store completed, data page " + dataPage_ + " is prepared";
            });
            break;
        case VKDClientStoreEvent::stopped:
        case VKDClientStoreEvent::failed:
            VKTLogDebug(*this, [&] {
                return "Client Store failed or stopped, data page " + dataPage_ +
                       " is not prepared";
            });
            break;
        // Other events do not end a run, so the completion stays in place for a later one.
        default:
            return;
    }
    // The list shows what the store holds, whatever the run's end.
    auto completion = std::exchange(prepareCompletion_, nullptr);
    // The member was emptied before this call, so the completion may call prepare() again and have
    // its new completion kept.
    completion(nullptr);
}

// Gives 0 both for no matches and for a failed query; only the log tells them apart.
std::int64_t ClientStoreListSource::count(const std::optional<std::string>& searchPhrase) {
    const double begin = VKTTimeBegin();
    try {
        ListCountQuery query;
        query.searchPhrase = searchPhrase;
        auto statement = statement_.countStatement(query);
        const auto count = statement->step() ? statement->column<std::int64_t>(0) : 0;
        VKTTimeEnd(*this, begin, VKTDiagnosticLevel::verbose,
                   [&] { return description() + ": Fetching results count completed in"; });
        return count;
    } catch (const std::exception& error) {
        VKTLogError(*this, [&] {
            return std::string("Error occurred while getting records count: ") + error.what();
        });
        return 0;
    }
}

std::vector<std::shared_ptr<const ListItemData>> ClientStoreListSource::fetch(
    const ListDataQuery& query) {
    const double begin = VKTTimeBegin();
    try {
        auto statement = statement_.pageStatement(query);
        std::vector<std::shared_ptr<const ListItemData>> rows;
        while (statement->step()) {
            auto title = statement->column<std::optional<std::string>>(0);
            // Title and reference are required. One row without either ends the whole fetch, and
            // the rows already read are dropped with it; description, status and icon may be null.
            if (!title)
                throw VKDClientStoreError::create("Failed to get native list title.",
                                                  VKDClientStoreErrorCode::clientDatabaseFailure);
            auto reference = statement->column<std::optional<std::string>>(4);
            if (!reference)
                throw VKDClientStoreError::create("Failed to get native list ins_key.",
                                                  VKDClientStoreErrorCode::clientDatabaseFailure);
            rows.push_back(std::make_shared<const ListItemData>(ListItemData{
                std::move(*title), statement->column<std::optional<std::string>>(1),
                statement->column<std::optional<std::string>>(2),
                statement->column<std::optional<std::string>>(3), std::move(reference)}));
        }
        VKTTimeEnd(*this, begin, VKTDiagnosticLevel::verbose, [&] {
            return description() + ": Fetching " + std::to_string(rows.size()) +
                   " results completed in";
        });
        return rows;
    } catch (const std::exception& error) {
        VKTLogError(*this, [&] {
            return std::string("Fetching failed with error: ") + error.what() + ".";
        });
        return {};
    }
}

// Turns the item's reference back into key columns and values, then reads the first matching row
// into a dictionary keyed by column name. No match gives nothing, and so does a reference without
// key pairs, through the exception recordQuery() throws.
std::optional<PropertyList> ClientStoreListSource::userInfo(const ListItemData& item) {
    const double begin = VKTTimeBegin();
    try {
        auto statement = statement_.recordStatement(listDetailKeyPairs(item.userInfo));
        if (!statement->step())
            return std::nullopt;
        PropertyList::Dictionary details;
        for (int column = 0; column < statement->columnCount(); ++column) {
            // The stored type of each value decides how it is read, as SQLite types values and not
            // just columns. Types without a case, such as NULL, leave their column out: a row with
            // id 7 and a null note yields only id.
            switch (statement->columnType(column)) {
                case VKTSQLiteDataType::integer:
                    details.set(statement->columnName(column),
                                statement->column<std::int64_t>(column));
                    break;
                case VKTSQLiteDataType::floatingPoint:
                    details.set(statement->columnName(column), statement->column<double>(column));
                    break;
                case VKTSQLiteDataType::text:
                    details.set(statement->columnName(column),
                                statement->column<std::optional<std::string>>(column).value_or(""));
                    break;
                default:
                    break;
            }
        }
        VKTTimeEnd(*this, begin, VKTDiagnosticLevel::debug,
                   [&] { return description() + ": Fetched userInfo in"; });
        return PropertyList(std::move(details));
    } catch (const std::exception& error) {
        VKTLogError(*this,
                    [&] { return std::string("Fetch failed with error: ") + error.what() + "."; });
        return std::nullopt;
    }
}
