#include "VeltraMobileSDK/Sources/Core/DiagnosticDataStore.h"

#include <charconv>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/OSLog/OSLog.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/Core/FileDeletionWatch.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteConnection.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteStatement.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteTransaction.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* schemaSQL =
    "CREATE TABLE IF NOT EXISTS messages (timestamp, level, tag TEXT, threadId TEXT, text TEXT);";
constexpr const char* insertSQL = "INSERT INTO messages VALUES (?, ?, ?, ?, ?);";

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

}  // namespace

std::shared_ptr<DiagnosticDataStore> DiagnosticDataStore::make(fs::path filePath,
                                                               std::uint64_t diskQuota) {
    auto store = std::make_shared<DiagnosticDataStore>(std::move(filePath), diskQuota);
    store->watch();
    return store;
}

DiagnosticDataStore::DiagnosticDataStore(fs::path filePath, std::uint64_t diskQuota)
    : filePath_(std::move(filePath)),
      queue_(DispatchQueue::make("com.veltra.VKTDiagnosticsDataStore")),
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
    // Release the old file's statement and connection before the new file is opened.
    writeStatement_.reset();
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
    connection->exec(schemaSQL);
    writeStatement_ = connection->prepare(insertSQL);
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
    open();
    watch();
}

void DiagnosticDataStore::record(const DiagnosticMessage& message) {
    try {
        ensureOpen();
        insert(message);
        checkSize();
    } catch (...) {
        reportSavingFailure(std::current_exception());
    }
}

void DiagnosticDataStore::recordAll(std::span<const DiagnosticMessage> messages) {
    if (messages.size() <= 1) {
        for (const auto& message : messages)
            record(message);
        return;
    }
    std::optional<VKTSQLiteTransaction> transaction;
    try {
        ensureOpen();
        transaction.emplace(connection_);
    } catch (...) {
        for (const auto& message : messages)
            record(message);
        return;
    }
    for (const auto& message : messages) {
        try {
            insert(message);
        } catch (...) {
            reportSavingFailure(std::current_exception());
        }
    }
    try {
        transaction->commit();
        checkSize();
    } catch (...) {
        // What the commit left open rolls back with the transaction.
        reportSavingFailure(std::current_exception());
    }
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

void DiagnosticDataStore::reportSavingFailure(const std::exception_ptr& error) const {
    NSLog(fmt::format("{}: Saving diagnostic message failed with error {}", description(),
                      describeError(error)));
}

void DiagnosticDataStore::checkSize() {
    std::error_code error;
    auto size = fs::file_size(filePath_, error);
    if (error) {
        throw CocoaError(CocoaError::fileReadNoSuchFile,
                         fmt::format("Cannot read the attributes of {}: {}", filePath_.string(),
                                     error.message()));
    }
    if (size <= diskQuota_)
        return;

    auto started = Clock::current()->now();
    std::int64_t rows = 0;
    {
        auto count = connection_->prepare("SELECT COUNT(*) FROM messages;");
        count->step();
        rows = count->column<std::int64_t>(0);
    }
    connection_->exec(
        fmt::format("DELETE FROM messages WHERE timestamp IN (\n    SELECT timestamp FROM messages "
                    "ORDER BY timestamp ASC LIMIT {}\n);",
                    rows / 4));
    connection_->exec("VACUUM;");
    // The rebuilt pages are in the WAL; move them into the file now so that it shrinks at once.
    connection_->exec("PRAGMA wal_checkpoint(TRUNCATE);");
    double elapsed = std::chrono::duration<double>(Clock::current()->now() - started).count();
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
