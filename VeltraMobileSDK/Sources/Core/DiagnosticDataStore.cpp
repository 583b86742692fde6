#include "VeltraMobileSDK/Sources/Core/DiagnosticDataStore.h"

#include <charconv>
#include <optional>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <sqlcipher/sqlite3.h>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/OSLog/OSLog.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/Core/FileDeletionWatch.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteConnection.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteError.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteStatement.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteTransaction.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* schemaSQL =
    "CREATE TABLE IF NOT EXISTS messages (timestamp, level, tag TEXT, threadId TEXT, text TEXT);";
constexpr const char* insertSQL = "INSERT INTO messages VALUES (?, ?, ?, ?, ?);";
// The bytes of the pages that hold rows; the free pages that deletions leave are taken again.
constexpr const char* usedSizeSQL =
    "SELECT (page_count - freelist_count) * page_size FROM pragma_page_count(), "
    "pragma_freelist_count(), pragma_page_size();";
// One step of a roll-over: the planned rows among a range of row ids.
constexpr const char* deleteStepSQL =
    "DELETE FROM messages WHERE rowid >= ?1 AND rowid < ?2 AND timestamp <= ?3;";

// The shortest text that reads back as the same double.
std::string shortestText(double value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string describeError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return e.localizedDescription();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

constexpr std::int32_t busyTimeoutMilliseconds = 5000;

std::atomic<DiagnosticDataStore::RoomForFullDisk> roomForFullDisk{nullptr};

bool isFullDisk(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const VKTSQLiteError& e) {
        return (e.sqliteCode() & 0xff) == SQLITE_FULL;
    } catch (...) {
        return false;
    }
}

// Journal pages after which a checkpoint moves them into the file (the library's own default).
constexpr int checkpointPages = 1000;

struct ValueFree {
    void operator()(sqlite3_value* value) const { sqlite3_value_free(value); }
};
using OwnedValue = std::unique_ptr<sqlite3_value, ValueFree>;

std::int64_t singleInteger(VKTSQLiteConnection& connection, const char* sql) {
    auto statement = connection.prepare(sql);
    statement->step();
    return statement->column<std::int64_t>(0);
}

// The rows a roll-over deletes: those among the ids [next, last] whose timestamp is at most
// `cutoff`, the newest of the oldest quarter's timestamps, which takes that timestamp's other
// rows along. `remaining` of them are still there.
struct RollPlan {
    OwnedValue cutoff;
    std::int64_t remaining = 0;
    std::int64_t next = 0;
    std::int64_t last = 0;
};

// Finds the oldest quarter in one snapshot of the file, on a connection of its own: reading
// holds back no write. Nothing remains to delete with fewer than four rows.
RollPlan planRoll(const fs::path& path) {
    using Flag = VKTSQLiteConnection::OpenFlag;
    auto connection = std::make_shared<VKTSQLiteConnection>(
        path, VKTSQLiteConnection::OpenFlags{Flag::readonly, Flag::noMutex});
    connection->setBusyTimeout(busyTimeoutMilliseconds);
    VKTSQLiteTransaction snapshot(connection);
    RollPlan plan;
    const std::int64_t quarter = singleInteger(*connection, "SELECT COUNT(*) FROM messages;") / 4;
    if (quarter == 0)
        return plan;
    {
        auto newest = connection->prepare(
            "SELECT timestamp FROM messages ORDER BY timestamp ASC LIMIT 1 OFFSET ?;");
        newest->bind(quarter - 1, 1);
        if (!newest->step())
            return plan;
        plan.cutoff.reset(sqlite3_value_dup(sqlite3_column_value(newest->handle(), 0)));
        if (!plan.cutoff)
            connection->check(SQLITE_NOMEM);
    }
    {
        auto count = connection->prepare("SELECT COUNT(*) FROM messages WHERE timestamp <= ?;");
        connection->check(sqlite3_bind_value(count->handle(), 1, plan.cutoff.get()));
        count->step();
        plan.remaining = count->column<std::int64_t>(0);
    }
    plan.next = singleInteger(*connection, "SELECT MIN(rowid) FROM messages;");
    plan.last = singleInteger(*connection, "SELECT MAX(rowid) FROM messages;");
    snapshot.commit();
    return plan;
}

}  // namespace

struct DiagnosticDataStore::Roll {
    Clock::TimePoint started;
    RollPlan plan;
};

std::shared_ptr<DiagnosticDataStore> DiagnosticDataStore::make(fs::path filePath,
                                                               std::uint64_t diskQuota) {
    auto store = std::make_shared<DiagnosticDataStore>(std::move(filePath), diskQuota);
    store->watch();
    return store;
}

DiagnosticDataStore::DiagnosticDataStore(fs::path filePath, std::uint64_t diskQuota)
    : filePath_(std::move(filePath)),
      queue_(DispatchQueue::make("com.veltra.VKTDiagnosticsDataStore")),
      backgroundQueue_(DispatchQueue::make("com.veltra.VKTDiagnosticsDataStore.rolling")),
      diskQuota_(diskQuota) {
    open();
}

DiagnosticDataStore::~DiagnosticDataStore() = default;

void DiagnosticDataStore::open() {
    try {
        reopen();
    } catch (...) {
        veltra::fatalError(fmt::format("{}: Unable to create or open logs database. {}",
                                       description(), describeError(std::current_exception())));
    }
}

void DiagnosticDataStore::reopen() {
    // Release the old file's statements and connection before the new file is opened.
    writeStatement_.reset();
    usedSizeStatement_.reset();
    deleteStatement_.reset();
    connection_.reset();
    using Flag = VKTSQLiteConnection::OpenFlag;
    auto connection = std::make_shared<VKTSQLiteConnection>(
        filePath_, VKTSQLiteConnection::OpenFlags{Flag::readwrite, Flag::create, Flag::noMutex});
    // Another process of the same home may hold the lock for a moment; that is no reason to stop.
    connection->setBusyTimeout(busyTimeoutMilliseconds);
    // Every error is written synchronously: a commit must not wait for the disk. WAL with
    // NORMAL synchronisation keeps the file sound across crashes and power loss and syncs only
    // at checkpoints.
    connection->exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;");
    // In place of the library's checkpoints, which copy the journal into the file and sync it
    // in the commit that passes the limit.
    sqlite3_wal_hook(connection->handle(), &DiagnosticDataStore::journalGrew, this);
    connection->exec(schemaSQL);
    writeStatement_ = connection->prepare(insertSQL);
    usedSizeStatement_ = connection->prepare(usedSizeSQL);
    deleteStatement_ = connection->prepare(deleteStepSQL);
    connection_ = std::move(connection);
}

void DiagnosticDataStore::ensureOpen() {
    // Without a watch a deletion is noticed here, before the message would go to the old file.
    if (!databaseWatch_ && !fs::exists(filePath_))
        fileWasDeleted();
}

void DiagnosticDataStore::watch() {
    std::weak_ptr<DiagnosticDataStore> weakSelf = weak_from_this();
    try {
        databaseWatch_ = std::make_unique<FileDeletionWatch>(filePath_, queue_, [weakSelf] {
            if (auto self = weakSelf.lock())
                self->fileWasDeleted();
        });
    } catch (const std::system_error& error) {
        // Logging goes on without the watch; each message then checks that the file is there.
        NSLog(fmt::format("{}: Cannot watch the database file: {}", description(), error.what()));
    }
}

void DiagnosticDataStore::fileWasDeleted() {
    NSLog(fmt::format("{}: The database file was deleted! Recreating persistent store...",
                      description()));
    databaseWatch_.reset();
    // A roll-over of the deleted file ends with it; its plan's connection must be closed before
    // a new file takes the old one's journal names.
    roll_.reset();
    backgroundQueue_->sync([] {});
    open();
    watch();
}

void DiagnosticDataStore::setRoomForFullDisk(RoomForFullDisk giveBack) {
    roomForFullDisk.store(giveBack);
}

void DiagnosticDataStore::record(const DiagnosticMessage& message) {
    recordAll(std::span(&message, 1));
}

void DiagnosticDataStore::recordAll(std::span<const DiagnosticMessage> messages) {
    if (messages.empty())
        return;
    held_.insert(held_.end(), messages.begin(), messages.end());
    if (!saveHeld()) {
        for (; held_.size() > maximumHeldMessages; ++dropped_)
            held_.pop_front();
        return;
    }
    try {
        checkSize();
    } catch (...) {
        reportSavingFailure(std::current_exception());
    }
}

bool DiagnosticDataStore::saveHeld() {
    std::exception_ptr failure;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            ensureOpen();
            VKTSQLiteTransaction transaction(connection_);
            // Ahead of the messages that were kept, where the dropped ones would have been.
            if (dropped_ > 0) {
                const auto& next = held_.front();
                insert({next.timestamp, VKTDiagnosticLevel::warning, description(), next.threadId,
                        fmt::format("{} log messages could not be saved and were dropped.",
                                    dropped_)});
            }
            for (const auto& message : held_)
                insert(message);
            transaction.commit();
            held_.clear();
            dropped_ = 0;
            if (!std::exchange(reportedFailure_, std::string()).empty())
                NSLog(fmt::format("{}: Saving diagnostic messages works again.", description()));
            return true;
        } catch (...) {
            failure = std::current_exception();
        }
        // The room kept for a full disk is the run's clean-up's, which gives it back itself: it
        // is asked for only when messages would go. Once: it is all there is.
        const auto giveBack = roomForFullDisk.load();
        if (attempt > 0 || held_.size() <= maximumHeldMessages || !isFullDisk(failure) ||
            !giveBack || !giveBack())
            break;
    }
    reportSavingFailure(failure);
    return false;
}

void DiagnosticDataStore::insert(const DiagnosticMessage& message) {
    writeStatement_->reset(true);
    writeStatement_->bind(DiagnosticTimestampSeconds(message.timestamp), 1);
    writeStatement_->bind(static_cast<std::int64_t>(message.level), 2);
    writeStatement_->bind(message.tag, 3);
    writeStatement_->bind(message.threadId, 4);
    writeStatement_->bind(message.text, 5);
    writeStatement_->step();
}

int DiagnosticDataStore::journalGrew(void* store, sqlite3*, const char*, int pages) {
    auto& self = *static_cast<DiagnosticDataStore*>(store);
    if (pages < checkpointPages || self.checkpointing_->exchange(true))
        return SQLITE_OK;
    // Passive: it copies what the journal holds beside the writes that go on, and syncs the file
    // off their road. The next commit past the limit tries again after a failure.
    self.backgroundQueue_->async([path = self.filePath_, checkpointing = self.checkpointing_] {
        try {
            using Flag = VKTSQLiteConnection::OpenFlag;
            VKTSQLiteConnection connection(
                path, VKTSQLiteConnection::OpenFlags{Flag::readwrite, Flag::noMutex});
            // A first read opens the journal, which a checkpoint of a fresh connection would not.
            connection.exec("PRAGMA schema_version;");
            sqlite3_wal_checkpoint_v2(connection.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                      nullptr, nullptr);
        } catch (...) {
            // The file was deleted or cannot be opened: the store's next file has its own.
        }
        checkpointing->store(false);
    });
    return SQLITE_OK;
}

void DiagnosticDataStore::reportSavingFailure(const std::exception_ptr& error) {
    // Once, not for every message that meets it.
    auto failure = describeError(error);
    if (failure == reportedFailure_)
        return;
    NSLog(fmt::format("{}: Saving diagnostic message failed with error {}{}", description(),
                      failure, held_.empty() ? "" : "; the messages are held until it works."));
    reportedFailure_ = std::move(failure);
}

void DiagnosticDataStore::checkSize() {
    // One roll-over at a time; the first message after it looks again.
    if (roll_)
        return;
    usedSizeStatement_->reset(false);
    usedSizeStatement_->step();
    const auto used = usedSizeStatement_->column<std::int64_t>(0);
    usedSizeStatement_->reset(false);  // ends its read of the file
    if (used < 0 || static_cast<std::uint64_t>(used) <= diskQuota_)
        return;
    startRoll();
}

void DiagnosticDataStore::startRoll() {
    auto roll = std::make_shared<Roll>();
    roll->started = Clock::current()->now();
    roll_ = roll;
    backgroundQueue_->async(
        [path = filePath_, queue = queue_, weakSelf = weak_from_this(), roll]() mutable {
            std::exception_ptr failure;
            try {
                roll->plan = planRoll(path);
            } catch (...) {
                failure = std::current_exception();
            }
            queue->async([weakSelf, roll = std::move(roll), failure] {
                auto self = weakSelf.lock();
                if (!self || self->roll_ != roll)
                    return;  // the file was deleted meanwhile: the roll-over went with it
                if (failure) {
                    self->roll_.reset();
                    self->reportSavingFailure(failure);
                    return;
                }
                self->deleteStep(roll);
            });
        });
}

void DiagnosticDataStore::deleteStep(const std::shared_ptr<Roll>& roll) {
    if (roll_ != roll)
        return;
    auto& plan = roll->plan;
    if (plan.remaining <= 0 || plan.next > plan.last) {
        endRoll(roll);
        return;
    }
    try {
        deleteStatement_->reset(true);
        deleteStatement_->bind(plan.next, 1);
        deleteStatement_->bind(plan.next + rowsPerRollingStep, 2);
        connection_->check(sqlite3_bind_value(deleteStatement_->handle(), 3, plan.cutoff.get()));
        deleteStatement_->step();
        plan.remaining -= sqlite3_changes64(connection_->handle());
        plan.next += rowsPerRollingStep;
    } catch (...) {
        roll_.reset();
        reportSavingFailure(std::current_exception());
        return;
    }
    // Behind the messages that came meanwhile.
    queue_->async([weakSelf = weak_from_this(), roll] {
        if (auto self = weakSelf.lock())
            self->deleteStep(roll);
    });
}

void DiagnosticDataStore::endRoll(const std::shared_ptr<Roll>& roll) {
    roll_.reset();
    double elapsed = std::chrono::duration<double>(Clock::current()->now() - roll->started).count();
    NSLog(fmt::format("{}: Rolling entries took: {}s.", description(), shortestText(elapsed)));
}

std::vector<DiagnosticMessage> DiagnosticDataStore::read(const DiagnosticDateRange& range,
                                                         VKTDiagnosticLevel level) {
    std::vector<DiagnosticMessage> messages;
    try {
        ensureOpen();
        // Rows of one timestamp come back in the order they were stored.
        auto query = connection_->prepare(fmt::format(
            "SELECT * FROM messages\nWHERE (timestamp >= {} AND timestamp < {}) AND (level <= {})\n"
            "ORDER BY timestamp ASC, rowid ASC;",
            shortestText(DiagnosticTimestampSeconds(range.lowerBound)),
            shortestText(DiagnosticTimestampSeconds(range.upperBound)), static_cast<int>(level)));
        while (query->step()) {
            DiagnosticMessage message;
            message.timestamp = DiagnosticDateFromSeconds(query->column<double>(0));
            auto rawLevel = query->column<std::int64_t>(1);
            message.level = rawLevel < 0
                                ? VKTDiagnosticLevel::silent
                                : VKTDiagnosticLevelFromRaw(static_cast<std::uint64_t>(rawLevel))
                                      .value_or(VKTDiagnosticLevel::silent);
            message.tag = query->column<std::optional<std::string>>(2).value_or("");
            message.threadId = query->column<std::optional<std::string>>(3).value_or("");
            message.text = query->column<std::optional<std::string>>(4).value_or("");
            messages.push_back(std::move(message));
        }
    } catch (...) {
        NSLog(fmt::format("{}: Reading log messages failed with error {}", description(),
                          describeError(std::current_exception())));
    }
    return messages;
}
