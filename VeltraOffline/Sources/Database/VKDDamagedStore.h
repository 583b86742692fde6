#pragma once
// A client-store database that is damaged (a flipped byte, a file cut short: SQLite's
// SQLITE_CORRUPT, or a check of every page that finds a fault) is a dead end for every later
// start. When the store opens it is checked once; a damaged one is set aside beside it under
// "ClientStore.damaged-<UTC time>.db" (with its journal files), exactly as it was, and an empty
// store takes its place, which the next synchronisation fills afresh from the server. What the
// server cannot give back, the queued actions and their uploads, is read out of a copy of the
// damaged file, row by row, as far as the damage lets, and kept in the new store; what could not
// be read is said: in the error log and in VKDClientStoreDamagedNotification, which the offline
// application plug-in shows the user.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "VeltraOffline/Sources/ClientStore/VKDNotification.h"

class VKTSQLiteConnection;

// What happened to a damaged store, posted on the thread that opened it.
class VKDClientStoreDamagedNotification final : public VKDNotification {
  public:
    static constexpr const char* notificationName =
        "VeltraOffline.VKDClientStoreDamagedNotification";

    struct Outcome {
        // What SQLite or the check said.
        std::string damage;
        // Where the damaged file was put.
        std::filesystem::path setAside;
        // The queued actions kept in the new store.
        std::uint64_t keptActions = 0;
        // How many could not be read; nothing when their number could not be read either.
        std::optional<std::uint64_t> lostActions;
        // Every queued action was read.
        bool allActionsKept = true;
    };

    explicit VKDClientStoreDamagedNotification(Outcome outcome)
        : VKDNotification(notificationName), outcome_(std::move(outcome)) {}
    const Outcome& outcome() const { return outcome_; }

    // What a person reads, in plain words: what happened, the copy kept and what is kept.
    std::string message() const;
    // The same for the log, with what SQLite or the check said.
    std::string logLine() const;

  private:
    Outcome outcome_;
};

namespace VKDDamagedStore {

// The damage found in the database at `path` opened as `connection`: empty when it is sound.
// Reads every page. Throws what is not damage (a disk I/O error).
std::string damageOf(VKTSQLiteConnection& connection);

// Sets the damaged database at `path` aside, reads its queued actions out of a copy and returns
// them with what happened; `damage` is what was found. Nothing is left at `path`, so that the
// next open makes an empty store, which then receives the rows through keep(). Throws the file
// system's error, with every file back at `path`, when they cannot be moved and their folder
// synced.
struct Salvage;
struct Salvaged {
    VKDClientStoreDamagedNotification::Outcome outcome;
    std::shared_ptr<Salvage> rows;
};
Salvaged setAside(const std::filesystem::path& path, const std::string& keyName,
                  const std::string& damage);
// Removes the copies that setAside() reads the rows from and that a process ended inside its
// salvage left in `folder`; the caller holds back any salvage meanwhile.
void removeLeftoverCopies(const std::filesystem::path& folder);
// Writes the salvaged rows into the new store in one transaction, logs what happened and posts
// the notification; rows that cannot be written are said to be lost (they stay in the file set
// aside). Never throws.
void keep(VKTSQLiteConnection& store, const Salvaged& salvaged);

}  // namespace VKDDamagedStore
