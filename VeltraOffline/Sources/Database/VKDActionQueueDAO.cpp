#include "VeltraOffline/Sources/Database/VKDActionQueueDAO.h"

#include <fmt/format.h>

namespace {

// An action that may be forwarded: valid, and none of its files has an uploads row.
constexpr const char* forwardable =
    "queue.invalid = 0 AND NOT EXISTS (SELECT 1 FROM queue_referenced_data JOIN uploads ON "
    "uploads.fileReferenceId = queue_referenced_data.fileReferenceId WHERE "
    "queue_referenced_data.queueId = queue.id)";

}  // namespace

std::string VKDActionQueueDAO::whereClause(const Filter& filter) {
    static const std::pair<const char*, const char*> keys[] = {
        {"lax", "isLax"}, {"silent", "isSilent"}, {"negligible", "isNegligible"}};
    std::string conditions;
    for (const auto& [key, column] : keys) {
        auto value = filter.if_contains(key);
        if (!value || !(value->is_number() || value->is_bool()))
            continue;
        bool set = value->is_bool() ? value->get_bool() : value->to_number<double>() != 0;
        conditions +=
            (conditions.empty() ? "" : " AND ") + fmt::format("{} = {}", column, set ? "1" : "0");
    }
    return conditions.empty() ? "" : " WHERE " + conditions;
}

std::int64_t VKDActionQueueDAO::getActionsCount(const Filter& filter) {
    return VKDGuarded("Failed to check if actions queue is empty. ", [&] {
        auto statement = prepared("SELECT COUNT(*) FROM queue" + whereClause(filter));
        if (!statement->step())
            invalid("Query did not return any results.");
        return statement->column<std::int64_t>(0);
    });
}

void VKDActionQueueDAO::deleteAllActions() {
    execute("DELETE FROM queue", "Failed to delete all actions ");
}

void VKDActionQueueDAO::deleteNotForwardedAction(std::int64_t id) {
    VKDGuarded(fmt::format("Failed to delete non-forwarded actions with id: {} ", id), [&] {
        auto statement = prepared("DELETE FROM queue WHERE forwarded = 0 AND id = ?");
        statement->bind(id, 1);
        statement->step();
    });
}

void VKDActionQueueDAO::inTransaction(const std::string& sql, const std::string& prefix) {
    inExclusiveTransaction(prefix, [&] { prepared(sql)->step(); });
}

void VKDActionQueueDAO::deleteForwardedActions() {
    inTransaction("DELETE FROM queue WHERE forwarded = 1", "Failed to delete forwarded actions. ");
}

std::vector<std::string> VKDActionQueueDAO::ids(const std::string& sql, const std::string& inner,
                                                const std::string& prefix) {
    return VKDGuarded(prefix, [&] {
        return rows(sql, {}, [&](VKTSQLiteStatement& s) {
            auto id = s.column<std::optional<std::string>>(0);
            if (!id)
                invalid(inner);
            return *id;
        });
    });
}

std::vector<std::string> VKDActionQueueDAO::getNotLax() {
    return ids("SELECT id FROM queue WHERE isLax = 0 ORDER BY id ASC",
               "Failed to get not-lax actions.", "Failed to get non-lax actions. ");
}

std::vector<std::string> VKDActionQueueDAO::getLockedActions() {
    return ids("SELECT id FROM queue WHERE forwarded = 1 ORDER BY id ASC",
               "Failed to get locked actions.", "Failed to get locked actions. ");
}

std::vector<VKDActionToFileRelation> VKDActionQueueDAO::getActionToFileRelations(
    const std::vector<std::string>& ids) {
    std::string placeholders;
    for (std::size_t i = 0; i < ids.size(); ++i)
        placeholders += i ? ",?" : "?";
    return VKDGuarded("Failed to get actions to file relation. ", [&] {
        return rows(
            "SELECT queue.data, queue.metadata, queue_referenced_data.fileReferenceId, queue.id "
            "FROM queue "
            "LEFT JOIN queue_referenced_data ON queue.id = queue_referenced_data.queueId WHERE "
            "queue.id IN (" +
                placeholders + ") ORDER BY queue.id ASC",
            [&](VKTSQLiteStatement& s) {
                for (std::size_t i = 0; i < ids.size(); ++i)
                    s.bind(ids[i], static_cast<int>(i + 1));
            },
            [](VKTSQLiteStatement& s) {
                auto data = requiredText(s, 0, "Failed to get actions to file relation.");
                auto metadata = requiredText(s, 1, "Failed to get actions to file relation.");
                return VKDActionToFileRelation{VKDAction{s.column<std::int64_t>(3), metadata, data},
                                               s.column<std::optional<std::string>>(2)};
            });
    });
}

std::int64_t VKDActionQueueDAO::insert(const std::string& metadata, const std::string& data,
                                       bool isLax, bool isNegligible, bool isSilent) {
    return VKDGuarded("Failed to insert action " + metadata + " ", [&] {
        auto statement = prepared(
            "INSERT INTO queue (metadata, data, isLax, isNegligible, "
            "isSilent) VALUES (?, ?, ?, ?, ?)");
        statement->bind(metadata, 1);
        statement->bind(data, 2);
        statement->bind(isLax ? 1 : 0, 3);
        statement->bind(isNegligible ? 1 : 0, 4);
        statement->bind(isSilent ? 1 : 0, 5);
        statement->step();
        return connection()->lastInsertRowId();
    });
}

void VKDActionQueueDAO::insertReferencedData(const std::string& queueId,
                                             const std::string& fileReferenceId) {
    VKDGuarded("Failed to insert into referenced data " + queueId + ". ", [&] {
        auto statement =
            prepared("INSERT INTO queue_referenced_data (queueId, fileReferenceId) VALUES (?, ?);");
        statement->bind(queueId, 1);
        statement->bind(fileReferenceId, 2);
        statement->step();
    });
}

void VKDActionQueueDAO::invalidateActions(const std::string& fileReferenceId) {
    VKDGuarded("Failed to invalidate actions for file reference id " + fileReferenceId + ". ", [&] {
        auto statement = prepared(
            "UPDATE queue SET invalid = 1 WHERE id IN (SELECT queueid FROM queue_referenced_data "
            "WHERE fileReferenceId = ?) AND forwarded = 0");
        statement->bind(fileReferenceId, 1);
        statement->step();
    });
}

std::vector<std::map<std::string, std::string>> VKDActionQueueDAO::listActions(
    bool includeData, const Filter& filter) {
    return VKDGuarded("Failed to list actions ", [&] {
        return rows((includeData ? "SELECT id, metadata, data, forwarded FROM queue"
                                 : "SELECT id, metadata FROM queue") +
                        whereClause(filter),
                    {}, [&](VKTSQLiteStatement& s) {
                        std::map<std::string, std::string> action{
                            {"id", requiredText(s, 0, "Failed to list actions")},
                            {"metadata", requiredText(s, 1, "Failed to list actions")}};
                        if (includeData) {
                            if (auto data = s.column<std::optional<std::string>>(2))
                                action["data"] = *data;
                            if (auto forwarded = s.column<std::optional<std::string>>(3))
                                action["forwarded"] = *forwarded;
                        }
                        return action;
                    });
    });
}

void VKDActionQueueDAO::lockActions(std::optional<std::uint64_t> limit) {
    std::string limitClause = limit ? " LIMIT " + std::to_string(*limit) : "";
    inTransaction(fmt::format("UPDATE queue SET forwarded = 1 WHERE queue.id IN (SELECT queue.id "
                              "FROM queue WHERE queue.forwarded = 0 AND {} ORDER BY queue.id "
                              "ASC{})",
                              forwardable, limitClause),
                  "Failed to lock " + limitClause + " actions. ");
}

std::uint64_t VKDActionQueueDAO::getUnlockedActionsCount(bool fileForwarding,
                                                         std::optional<bool> isLax) {
    std::string sql = fileForwarding
                          ? "SELECT count(*) as count FROM queue WHERE forwarded = 0"
                          : fmt::format(
                                "SELECT count(*) as count FROM queue WHERE forwarded = 0 "
                                "AND {}",
                                forwardable);
    if (isLax)
        sql += *isLax ? " AND isLax = 1" : " AND isLax = 0";
    return VKDGuarded("Failed to get number of unlocked actions. ", [&] {
        auto statement = prepared(sql);
        if (!statement->step())
            invalid("Query did not return any results.");
        return statement->column<std::uint64_t>(0);
    });
}

void VKDActionQueueDAO::unlockActions() {
    inTransaction("UPDATE queue SET forwarded = 0 WHERE forwarded = 1",
                  "Failed to unlock actions. ");
}

std::vector<VKDOfflineStorageActionData> VKDActionQueueDAO::getActions(std::int64_t id) {
    return VKDGuarded("Failed to get actions with file references. ", [&] {
        return rows(
            "SELECT id, metadata, data FROM queue WHERE id = ?",
            [&](VKTSQLiteStatement& s) { s.bind(id, 1); },
            [](VKTSQLiteStatement& s) {
                auto metadata = s.column<std::optional<std::string>>(1);
                auto data = s.column<std::optional<std::string>>(2);
                if (!metadata || !data)
                    invalid("Empty data or metadata.");
                return VKDOfflineStorageActionData{s.column<std::int64_t>(0), *metadata, *data};
            });
    });
}

namespace {
constexpr const char* statusTexts[] = {"queued", "started", "paused",   "completed",
                                       "failed", "staged",  "undefined"};

std::string placeholders(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += i ? ",?" : "?";
    return text;
}

std::string joinedStatuses(const std::vector<VKDDataUploadInfoStatus>& statuses) {
    std::string text;
    for (auto status : statuses)
        text += (text.empty() ? "" : ", ") + VKDDataUploadInfoStatusText(status);
    return text;
}

VKDDataUploadInfo uploadRow(VKTSQLiteStatement& s) {
    auto reference = s.column<std::optional<std::string>>(0);
    auto status = s.column<std::optional<std::string>>(4);
    if (!reference || !status)
        throw VKDClientStoreError::create("Invalid upload info",
                                          VKDClientStoreErrorCode::clientDatabaseFailure);
    return VKDDataUploadInfo{*reference,
                             s.column<std::int64_t>(1),
                             s.column<std::int64_t>(2),
                             s.column<std::int64_t>(3),
                             VKDDataUploadInfoStatusFromText(*status),
                             s.column<std::optional<std::string>>(5)};
}

constexpr const char* uploadColumns =
    "SELECT fileReferenceId, fileTransferredBytes, fileTransferStartTime, fileTransferEndTime, "
    "status, details FROM uploads ";
}  // namespace

std::string VKDDataUploadInfoStatusText(VKDDataUploadInfoStatus status) {
    return statusTexts[static_cast<int>(status)];
}

VKDDataUploadInfoStatus VKDDataUploadInfoStatusFromText(const std::string& text) {
    for (int i = 0; i < 6; ++i)
        if (text == statusTexts[i])
            return static_cast<VKDDataUploadInfoStatus>(i);
    return VKDDataUploadInfoStatus::undefined;
}

void VKDUploadsDAO::add(const std::string& fileReferenceId) {
    VKDGuarded("Failed to add new upload to registry: " + fileReferenceId + " ", [&] {
        auto statement = prepared("INSERT INTO uploads(fileReferenceId, status) VALUES(?, ?)");
        statement->bind(fileReferenceId, 1);
        statement->bind("queued", 2);
        statement->step();
    });
}

void VKDUploadsDAO::remove(const std::vector<std::string>& fileReferenceIds) {
    auto statement = prepared("DELETE FROM uploads WHERE fileReferenceId=?");
    for (const auto& reference : fileReferenceIds) {
        statement->reset(true);
        statement->bind(reference, 1);
        statement->step();
    }
}

void VKDUploadsDAO::update(const VKDDataUploadInfo& info) {
    VKDGuarded("Failed to update upload: fileReferenceId: " + info.fileReferenceId + " ", [&] {
        auto statement = prepared(
            "UPDATE uploads SET fileTransferredBytes = ?, fileTransferStartTime = ?, "
            "fileTransferEndTime = ?, status = ?, details = ? WHERE fileReferenceId = ?");
        statement->bind(info.fileTransferredBytes, 1);
        statement->bind(info.fileTransferStartTime, 2);
        statement->bind(info.fileTransferEndTime, 3);
        statement->bind(VKDDataUploadInfoStatusText(info.status), 4);
        statement->bind(info.details, 5);
        statement->bind(info.fileReferenceId, 6);
        statement->step();
    });
}

std::optional<VKDDataUploadInfo> VKDUploadsDAO::getUpload(const std::string& fileReferenceId) {
    auto found = VKDGuarded("Failed to get upload: " + fileReferenceId + " ", [&] {
        return rows(
            std::string(uploadColumns) + "WHERE fileReferenceId = ?",
            [&](VKTSQLiteStatement& s) { s.bind(fileReferenceId, 1); }, uploadRow);
    });
    if (found.empty())
        return std::nullopt;
    return found.front();
}

std::vector<VKDDataUploadInfo> VKDUploadsDAO::getUploads(
    const std::vector<VKDDataUploadInfoStatus>& statuses) {
    return VKDGuarded("Failed to get uploads for statuses: " + joinedStatuses(statuses) + " ", [&] {
        return rows(
            std::string(uploadColumns) + "WHERE status IN (" + placeholders(statuses.size()) + ")",
            [&](VKTSQLiteStatement& s) {
                for (std::size_t i = 0; i < statuses.size(); ++i)
                    s.bind(VKDDataUploadInfoStatusText(statuses[i]), static_cast<int>(i + 1));
            },
            uploadRow);
    });
}

void VKDUploadsDAO::updateStatus(VKDDataUploadInfoStatus status,
                                 const std::vector<VKDDataUploadInfoStatus>& statuses) {
    VKDGuarded("Cannot update upload with statuses: " + joinedStatuses(statuses) + " to " +
                   VKDDataUploadInfoStatusText(status) + " ",
               [&] {
                   auto statement = prepared("UPDATE uploads SET status = ? WHERE status IN (" +
                                             placeholders(statuses.size()) + ")");
                   statement->bind(VKDDataUploadInfoStatusText(status), 1);
                   for (std::size_t i = 0; i < statuses.size(); ++i)
                       statement->bind(VKDDataUploadInfoStatusText(statuses[i]),
                                       static_cast<int>(i + 2));
                   statement->step();
               });
}
