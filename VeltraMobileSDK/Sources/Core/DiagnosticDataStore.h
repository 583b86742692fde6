#pragma once
// The recorder that keeps every log message in a plain SQLite file, read back by date range and
// level. The file is held under a size quota by deleting the oldest quarter of the rows; when it
// is deleted from outside, the store creates it again at once (or, when the file cannot be
// watched, before the next message) and watches the new file. Everything after creation runs on
// `queue`, but for the roll-over's planning.
//
// The quota counts the pages that hold rows: the pages a roll-over frees stay in the file and take
// the next messages, so the file keeps the size of its quota instead of shrinking and growing
// again. A roll-over runs beside the messages: a connection of its own finds the oldest quarter
// (a read, which never holds back a write), and `queue` deletes it in steps of a few rows, each its
// own transaction, between the messages. A process that dies during a roll-over has lost only
// rows of that quarter. The journal (WAL) is moved into the file beside the messages too, by a
// passive checkpoint on a connection of its own once it has grown by 1,000 pages.
// The store reports its own failures with NSLog, never through the log functions, and each
// failure once until saving works again. Messages that cannot be saved are held and saved with
// the next ones that can be; past a bound a full disk asks for the room kept for it (see
// setRoomForFullDisk), and without it the oldest go, and one stored line says how many.

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "VeltraMobileSDK/Sources/Core/DiagnosticMessage.h"

struct sqlite3;
class FileDeletionWatch;
class VKTSQLiteConnection;
class VKTSQLiteStatement;

class DiagnosticDataStore final : public DiagnosticRecorder,
                                  public std::enable_shared_from_this<DiagnosticDataStore> {
  public:
    static constexpr std::uint64_t defaultDiskQuota = 52'428'800;  // 50 MiB
    // The messages held while none can be saved; beyond them the oldest go.
    static constexpr std::size_t maximumHeldMessages = 2000;

    // What a store whose write finds the disk full calls to get room back: true when it gave
    // some. It runs on the store's queue and must not log through the log functions there.
    using RoomForFullDisk = bool (*)();
    static void setRoomForFullDisk(RoomForFullDisk giveBack);

    // Opens or creates the file and starts watching it, before returning. Stops the process when
    // the file cannot be created or opened, then or after a deletion.
    static std::shared_ptr<DiagnosticDataStore> make(std::filesystem::path filePath,
                                                     std::uint64_t diskQuota = defaultDiskQuota);
    ~DiagnosticDataStore() override;

    const std::shared_ptr<DispatchQueue>& queue() const override { return queue_; }
    // On `queue`: stores the message, then rolls over when the file has grown past the quota.
    void record(const DiagnosticMessage& message) override;
    // On `queue`: stores the messages in one transaction, then checks the size once.
    void recordAll(std::span<const DiagnosticMessage> messages) override;
    // On `queue`: the messages in the range whose level is at most `level`, oldest first. When
    // reading fails it answers the messages read until then.
    std::vector<DiagnosticMessage> read(const DiagnosticDateRange& range, VKTDiagnosticLevel level);
    // On `queue`: whether a roll-over has begun and not yet ended ("Rolling entries took").
    bool rolling() const { return roll_ != nullptr; }
    // Rows with ids in one step of a roll-over's deletions.
    static constexpr std::int64_t rowsPerRollingStep = 2048;
    // Where roll-overs are planned and the journal checkpointed (tests hold it to hold a
    // roll-over back).
    const std::shared_ptr<DispatchQueue>& backgroundQueue() const { return backgroundQueue_; }

    const std::filesystem::path& filePath() const { return filePath_; }
    std::uint64_t diskQuota() const { return diskQuota_; }
    std::string description() const { return "DiagnosticDataStore"; }

    DiagnosticDataStore(std::filesystem::path filePath, std::uint64_t diskQuota);

  private:
    void open();
    void reopen();
    void ensureOpen();
    void watch();
    void fileWasDeleted();
    void insert(const DiagnosticMessage& message);
    // Saves the held messages in one transaction, once more after the disk gave room back; true
    // when they were saved (they are held no more).
    bool saveHeld();
    void checkSize();
    struct Roll;
    void startRoll();
    void deleteStep(const std::shared_ptr<Roll>& roll);
    void endRoll(const std::shared_ptr<Roll>& roll);
    void reportSavingFailure(const std::exception_ptr& error);
    // The connection's hook after each commit: starts a checkpoint once the journal has grown.
    static int journalGrew(void* store, sqlite3* connection, const char* database, int pages);

    std::filesystem::path filePath_;
    std::unique_ptr<FileDeletionWatch> databaseWatch_;
    std::shared_ptr<VKTSQLiteConnection> connection_;
    std::shared_ptr<VKTSQLiteStatement> writeStatement_;
    std::shared_ptr<VKTSQLiteStatement> usedSizeStatement_;
    std::shared_ptr<VKTSQLiteStatement> deleteStatement_;
    std::shared_ptr<DispatchQueue> queue_;
    // Plans roll-overs and checkpoints the journal, on connections of its own opened for each.
    std::shared_ptr<DispatchQueue> backgroundQueue_;
    std::shared_ptr<std::atomic<bool>> checkpointing_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<Roll> roll_;          // the roll-over under way
    std::deque<DiagnosticMessage> held_;  // not yet saved, oldest first
    std::uint64_t dropped_ = 0;           // held ones that had to go, since the last save
    std::string reportedFailure_;         // the failure last reported, until a save works
    std::uint64_t diskQuota_;
};
