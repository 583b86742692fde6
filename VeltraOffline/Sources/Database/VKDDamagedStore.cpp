/*
 * Detects damage in an SQLite store, moves the damaged files away and carries rows of three tables
 * over into the store that replaces them. damageOf() judges an open connection; setAside() renames
 * the files, copies the renamed database with its write-ahead log and reads that copy into a
 * Salvage held in memory. keep() later writes those rows into the new store, whose tables must
 * exist by then. The Outcome travels along: setAside() fills it, keep() corrects it when the write
 * fails, and the notification turns it into text.
 */
#include "VeltraOffline/Sources/Database/VKDDamagedStore.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <exception>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "Platform/Foundation/FileSystemCalls.h"
#include "Platform/Foundation/FolderSync.h"
#include "Platform/Foundation/PrivateFiles.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteConnection.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteStatement.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* damageTag = "VKDDamagedStore";
// SQLite finds these files by appending the suffix to the database's full name, so a renamed or
// copied database keeps its journal only if the journal gets the same new name plus the same
// suffix.
constexpr const char* journalSuffixes[] = {"-wal", "-shm", "-journal"};
// The copy a salvage reads, beside the damaged file set aside.
constexpr const char* salvageSuffix = ".salvage";

// The suffix goes after the extension: "ClientStore.db" with "-wal" gives "ClientStore.db-wal".
fs::path withSuffix(const fs::path& path, const char* suffix) {
    return fs::path(path.string() + suffix);
}

std::string utcStamp() {
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    // The stamp takes sixteen characters and a terminator, and holds no colon or slash, so it can
    // stand in a file name.
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

// A name beside `path` that nothing holds yet.
fs::path asidePath(const fs::path& path) {
    const auto stamp = utcStamp();
    // The stamp counts whole seconds, so two calls within one second can meet the same name. The
    // first try is "ClientStore.damaged-STAMP.db", the next "ClientStore.damaged-STAMP-1.db", then
    // "-2" and so on.
    for (int attempt = 0;; ++attempt) {
        auto candidate = path.parent_path() / (path.stem().string() + ".damaged-" + stamp +
                                               (attempt ? "-" + std::to_string(attempt) : "") +
                                               path.extension().string());
        std::error_code error;
        if (!fs::exists(candidate, error))
            return candidate;
    }
}

}  // namespace

// Rows held in memory between setAside() and keep(), so the copy they came from can be deleted
// before the new store exists. The header only declares the type; callers pass it on through a
// shared pointer without seeing its fields.
struct VKDDamagedStore::Salvage {
    struct Action {
        std::int64_t id = 0;
        // Optional, so that a NULL in the damaged table stays distinct from an empty text.
        std::optional<std::string> metadata, data;
        std::int64_t isLax = 0, isNegligible = 0, isSilent = 0, forwarded = 0, invalid = 0;
    };
    struct Reference {
        std::int64_t queueId = 0;
        std::optional<std::string> fileReferenceId;
    };
    struct Upload {
        // Not optional, unlike the one in Reference: readSalvage() drops an upload that has no
        // identifier.
        std::string fileReferenceId;
        std::optional<std::string> status;
        std::int64_t transferred = 0, started = 0, ended = 0;
        std::optional<std::string> details;
    };
    std::vector<Action> actions;
    std::vector<Reference> references;
    std::vector<Upload> uploads;
};

namespace {

// What became of the queued actions, in the same words for the person and the log.
std::string actionsText(const VKDClientStoreDamagedNotification::Outcome& o) {
    const auto copy = o.setAside.filename().string();
    // With nothing queued the text is empty, so the message does not mention actions at all. The
    // other texts begin with a space because they are appended to a finished sentence.
    if (o.allActionsKept)
        return o.keptActions > 0 ? " The " + std::to_string(o.keptActions) +
                                       " queued actions not yet sent were kept."
                                 : "";
    // The total is rebuilt from both counts: 3 lost and 7 kept read as "3 of the 10".
    if (o.lostActions)
        return " " + std::to_string(*o.lostActions) + " of the " +
               std::to_string(*o.lostActions + o.keptActions) +
               " queued actions not yet sent could not be read and are lost; " +
               std::to_string(o.keptActions) + " were kept.";
    // Reached when actions are missing but the table could not be counted, so no number of losses
    // is given and the reader is pointed to the damaged copy.
    return " The queued actions not yet sent could not all be read: " +
           std::to_string(o.keptActions) +
           " were kept, how many are lost is not known; any others are only in the damaged "
           "copy, \"" +
           copy + "\".";
}

}  // namespace

std::string VKDClientStoreDamagedNotification::message() const {
    const auto& o = outcome_;
    return "The offline data on this device was damaged and could not be read. The damaged "
           "copy was kept as \"" +
           o.setAside.filename().string() + "\" in " + o.setAside.parent_path().string() +
           "; an empty store takes its place, and the next synchronisation fills it again from "
           "the server." +
           actionsText(o);
}

std::string VKDClientStoreDamagedNotification::logLine() const {
    const auto& o = outcome_;
    return "The client store was damaged (" + o.damage + "). It was set aside as " +
           o.setAside.string() +
           "; an empty store takes its place and the next synchronisation fills it afresh from "
           "the server." +
           actionsText(o);
}

namespace VKDDamagedStore {

std::string damageOf(VKTSQLiteConnection& connection) {
    std::vector<std::string> problems;
    try {
        auto statement = connection.prepare("PRAGMA quick_check");
        while (statement->step()) {
            // A sound database answers with the single row "ok", which leaves `problems` empty. A
            // NULL row becomes an empty text and still counts as a problem.
            auto line = statement->column<std::optional<std::string>>(0).value_or("");
            if (line != "ok")
                problems.push_back(std::move(line));
        }
    } catch (const VKTSQLiteError& error) {
        // A page whose authentication code does not match fails the check with SQLITE_ERROR
        // (the encryption layer's error), a broken tree with SQLITE_CORRUPT; a busy, full or
        // failing disk is no damage of the file.
        const int primary = error.sqliteCode() & 0xff;
        if (primary != SQLITE_CORRUPT && primary != SQLITE_NOTADB && primary != SQLITE_ERROR)
            throw;
        // Problems gathered before the exception are dropped here; the error alone describes the
        // damage.
        return primary == SQLITE_ERROR
                   ? "database disk image is malformed: a page does not match the database's key"
                   : error.description();
    }
    // The check names every fault, a line each, under a heading: the first one tells enough.
    std::vector<std::string> lines;
    // One row may hold several lines. A row made of a "***" heading and two faults adds two
    // entries to `lines`, and the result names the first and ends in "(and 1 more faults)".
    for (const auto& problem : problems) {
        std::size_t start = 0;
        // `start` may equal the size after a trailing line break; substr() accepts that and gives
        // an empty line, which is skipped before the loop ends.
        while (start <= problem.size()) {
            const auto end = problem.find('\n', start);
            auto line = problem.substr(start, end == std::string::npos ? end : end - start);
            if (!line.empty() && !line.starts_with("***"))
                lines.push_back(std::move(line));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    // Rows that hold nothing but headings or empty text must still give a non-empty result,
    // because the caller takes an empty string to mean a sound database.
    if (lines.empty())
        return problems.empty() ? std::string() : std::string("database disk image is malformed");
    std::string text = "database disk image is malformed: " + lines.front();
    if (lines.size() > 1)
        text += " (and " + std::to_string(lines.size() - 1) + " more faults)";
    return text;
}

namespace {

// Reads rows one at a time for as long as the damage lets; false when it stopped early.
template <class Row>
bool readRows(VKTSQLiteConnection& connection, const std::string& sql, Row&& row) {
    // Rows are handed over as they are stepped, so those delivered before an exception stay with
    // the caller. A statement that cannot even be prepared gives false with no rows, and an
    // exception thrown by `row` ends the reading in the same way.
    try {
        auto statement = connection.prepare(sql);
        while (statement->step())
            row(*statement);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Nothing means that the count is unknown, which readSalvage() must tell apart from a count of
// zero.
std::optional<std::uint64_t> countOf(VKTSQLiteConnection& connection, const std::string& sql) {
    try {
        auto statement = connection.prepare(sql);
        if (statement->step())
            return static_cast<std::uint64_t>(statement->column<std::int64_t>(0));
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Fills `rows` from the copy and sets the counts in `outcome`. Read failures are reported through
// these two instead of being thrown, so a partly readable file still yields what it can.
void readSalvage(const fs::path& copy, const std::string& keyName, Salvage& rows,
                 VKDClientStoreDamagedNotification::Outcome& outcome) {
    std::shared_ptr<VKTSQLiteConnection> connection;
    try {
        // Whatever of it can be read: the damage may lie where opening looks first.
        connection =
            VKTSQLiteConnection::encryptedUnread(copy, keyName,
                                                 {VKTSQLiteConnection::OpenFlag::readwrite,
                                                  VKTSQLiteConnection::OpenFlag::privateCache});
    } catch (const std::exception&) {
        // The counts keep their initial values, none kept and an unknown number lost.
        outcome.allActionsKept = false;
        return;
    }
    // A file cut short is read as far as it goes, instead of refused whole for the length its
    // header announces. Only this copy is read, nothing is written.
    try {
        connection->exec("PRAGMA writable_schema = ON;");
    } catch (const std::exception&) {
        // Read as it comes.
    }
    // Counting and reading can fail independently of each other, so the count is taken separately
    // and compared with the rows obtained.
    const auto total = countOf(*connection, "SELECT count(*) FROM queue");
    const bool complete = readRows(*connection,
                                   "SELECT id, metadata, data, isLax, isNegligible, isSilent, "
                                   "forwarded, invalid FROM queue ORDER BY id",
                                   [&](VKTSQLiteStatement& row) {
                                       Salvage::Action action;
                                       action.id = row.column<std::int64_t>(0);
                                       action.metadata = row.column<std::optional<std::string>>(1);
                                       action.data = row.column<std::optional<std::string>>(2);
                                       action.isLax = row.column<std::int64_t>(3);
                                       action.isNegligible = row.column<std::int64_t>(4);
                                       action.isSilent = row.column<std::int64_t>(5);
                                       action.forwarded = row.column<std::int64_t>(6);
                                       action.invalid = row.column<std::int64_t>(7);
                                       rows.actions.push_back(std::move(action));
                                   });
    outcome.keptActions = rows.actions.size();
    // A scan that ended normally is still incomplete if the count disagrees with it. If the count
    // is unknown, the scan's own end decides.
    outcome.allActionsKept = complete && (!total || *total == rows.actions.size());
    // With a count of 10 and a scan that broke off after 7 rows, 3 are lost. A count below the
    // rows read is ignored, since the unsigned subtraction would wrap around to a huge number.
    if (!outcome.allActionsKept && total && *total >= rows.actions.size())
        outcome.lostActions = *total - rows.actions.size();
    // The result of this read and of the next is not used: the outcome counts queued actions
    // alone, and references and uploads are taken as far as they can be read.
    readRows(*connection, "SELECT queueId, fileReferenceId FROM queue_referenced_data",
             [&](VKTSQLiteStatement& row) {
                 rows.references.push_back(
                     {row.column<std::int64_t>(0), row.column<std::optional<std::string>>(1)});
             });
    readRows(*connection,
             "SELECT fileReferenceId, status, fileTransferredBytes, fileTransferStartTime, "
             "fileTransferEndTime, details FROM uploads",
             [&](VKTSQLiteStatement& row) {
                 Salvage::Upload upload;
                 upload.fileReferenceId =
                     row.column<std::optional<std::string>>(0).value_or(std::string());
                 upload.status = row.column<std::optional<std::string>>(1);
                 upload.transferred = row.column<std::int64_t>(2);
                 upload.started = row.column<std::int64_t>(3);
                 upload.ended = row.column<std::int64_t>(4);
                 upload.details = row.column<std::optional<std::string>>(5);
                 // An empty identifier also stands for NULL here; such a row could not be matched
                 // to any file.
                 if (!upload.fileReferenceId.empty())
                     rows.uploads.push_back(std::move(upload));
             });
}

// The damaged file and its journals, as they are (nothing is written into them), move to
// `aside` whole and their folder is synced before a new store is made at `path`: a journal left
// behind would be read into the new store, and a power cut must not leave the damaged data under
// no name. On a failure what moved goes back and the failure is thrown, as a failed rename's.
void moveAside(const fs::path& path, const fs::path& aside) {
    // The renames that succeeded, in order, so that a failure undoes exactly these.
    std::vector<std::pair<fs::path, fs::path>> moved;
    std::error_code error;
    auto& calls = FileSystemCalls::current();
    const auto move = [&](const fs::path& from, const fs::path& to) {
        // errno is read straight after the failed rename, before another call can overwrite it.
        if (calls.rename(from.c_str(), to.c_str()) != 0)
            error = std::error_code(errno, std::generic_category());
        else
            moved.emplace_back(from, to);
        return !error;
    };
    bool whole = move(path, aside);
    for (const char* suffix : journalSuffixes) {
        // An error code of its own keeps this probe from touching `error`, which decides below
        // whether the files go back. A journal that does not exist is no failure.
        std::error_code missing;
        if (whole && fs::exists(withSuffix(path, suffix), missing))
            whole = move(withSuffix(path, suffix), withSuffix(aside, suffix));
    }
    // A failed sync also sets `error`, so the files go back although each rename succeeded.
    if (whole) {
        if (const int failure = syncFolderToDisk(path.parent_path()))
            error = std::error_code(failure, std::generic_category());
    }
    if (!error)
        return;
    // Undone in reverse, so the journals are back under their names before the database file is.
    for (auto back = moved.rbegin(); back != moved.rend(); ++back)
        calls.rename(back->second.c_str(), back->first.c_str());
    throw fs::filesystem_error("Cannot set the damaged client store aside", path, aside, error);
}

}  // namespace

Salvaged setAside(const fs::path& path, const std::string& keyName, const std::string& damage) {
    // Starts with nothing kept, the number lost unknown and all actions kept; readSalvage()
    // replaces these values through the reference below, which points into the returned object.
    Salvaged salvaged{{damage, asidePath(path), 0, std::nullopt, true},
                      std::make_shared<Salvage>()};
    auto& outcome = salvaged.outcome;
    moveAside(path, outcome.setAside);
    // Read from a copy: opening the damaged file itself would let SQLite replay its journal
    // into it.
    const auto copy = withSuffix(outcome.setAside, salvageSuffix);
    std::error_code error;
    bool copied = copyFilePrivately(outcome.setAside, copy, error, true);
    // The log may hold commits that are not yet in the main file, so the copy needs it under its
    // own name. The shared-memory file is not copied, as SQLite can rebuild it from the log.
    if (copied && fs::exists(withSuffix(outcome.setAside, "-wal"), error))
        copied = copyFilePrivately(withSuffix(outcome.setAside, "-wal"), withSuffix(copy, "-wal"),
                                   error, true);
    if (copied)
        readSalvage(copy, keyName, *salvaged.rows, outcome);
    else
        outcome.allActionsKept = false;
    // The copy is removed whether or not it was read, as the rows are in memory by now.
    // readSalvage() holds its connection in a local variable, which is released before this point.
    VKTSQLiteConnection::removeDatabaseFiles(copy);
    return salvaged;
}

void removeLeftoverCopies(const fs::path& folder) {
    std::error_code error;
    // A folder that cannot be opened gives an empty iteration, so the function then does nothing.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const auto name = entry.path().filename().string();
        const auto found = name.rfind(salvageSuffix);
        if (found == std::string::npos)
            continue;
        // What follows the last ".salvage" decides: nothing or a journal suffix marks a copy, so
        // "x.db.salvage-wal" is deleted and "x.salvage.bak" stays. The damaged file set aside has
        // no such part in its name and is left alone.
        const auto rest = std::string_view(name).substr(found + std::strlen(salvageSuffix));
        if (rest.empty() || std::ranges::find(journalSuffixes, rest) != std::end(journalSuffixes))
            FileSystemCalls::current().unlink(entry.path().c_str());
    }
}

void keep(VKTSQLiteConnection& store, const Salvaged& salvaged) {
    const auto& rows = *salvaged.rows;
    // A copy of its own, since the caller's value is const and a failed write changes the counts.
    auto outcome = salvaged.outcome;
    try {
        // One transaction covers all three tables, so a failure at any row leaves none of them in
        // the new store.
        store.exec("BEGIN EXCLUSIVE");
        for (const auto& action : rows.actions) {
            auto insert = store.prepare(
                "INSERT INTO queue (id, metadata, data, isLax, isNegligible, isSilent, forwarded, "
                "invalid) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
            // The old id is kept, because the references read from the damaged store point to it.
            insert->bind(action.id, 1);
            insert->bind(action.metadata, 2);
            insert->bind(action.data, 3);
            insert->bind(action.isLax, 4);
            insert->bind(action.isNegligible, 5);
            insert->bind(action.isSilent, 6);
            insert->bind(action.forwarded, 7);
            insert->bind(action.invalid, 8);
            insert->step();
        }
        for (const auto& reference : rows.references) {
            // Actions go in first so that this condition can find them. If actions 4 and 6 were
            // read but 5 was not, a reference to 5 inserts no row instead of pointing at a missing
            // action.
            auto insert = store.prepare(
                "INSERT INTO queue_referenced_data (queueId, fileReferenceId) SELECT ?, ? WHERE "
                "EXISTS (SELECT 1 FROM queue WHERE id = ?)");
            insert->bind(reference.queueId, 1);
            insert->bind(reference.fileReferenceId, 2);
            insert->bind(reference.queueId, 3);
            insert->step();
        }
        for (const auto& upload : rows.uploads) {
            // On a uniqueness conflict the later row replaces the earlier one, so a repeated
            // upload does not undo the whole transaction.
            auto insert = store.prepare(
                "INSERT OR REPLACE INTO uploads (fileReferenceId, status, fileTransferredBytes, "
                "fileTransferStartTime, fileTransferEndTime, details) VALUES (?, ?, ?, ?, ?, ?)");
            insert->bind(upload.fileReferenceId, 1);
            insert->bind(upload.status, 2);
            insert->bind(upload.transferred, 3);
            insert->bind(upload.started, 4);
            insert->bind(upload.ended, 5);
            insert->bind(upload.details, 6);
            insert->step();
        }
        store.exec("END");
    } catch (...) {
        // The new store works without them; that they are lost is said, with where they lie.
        const auto cause = VKDDescribe(std::current_exception());
        try {
            store.exec("ROLLBACK");
        } catch (const std::exception&) {
            // Nothing was written then.
        }
        // Rows that were read now count as lost too: 7 read and 3 already lost become 10 lost and
        // none kept.
        outcome.lostActions = rows.actions.size() + outcome.lostActions.value_or(0);
        outcome.keptActions = 0;
        outcome.allActionsKept = false;
        VKTLogError(damageTag, [&] {
            return "The queued actions read from the damaged store could not be written into the "
                   "new one (" +
                   cause + "); they remain in " + outcome.setAside.string() + ".";
        });
    }
    // Built after the transaction has ended, so the counts describe what the new store really
    // holds. `outcome` is moved from here and must not be used below.
    auto notification = std::make_shared<VKDClientStoreDamagedNotification>(std::move(outcome));
    VKTLogError(damageTag, [&] { return notification->logLine(); });
    postVKDNotification(notification);
}

}  // namespace VKDDamagedStore
