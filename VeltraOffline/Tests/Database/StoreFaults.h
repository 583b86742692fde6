#pragma once
// A disk that misbehaves under the client store, as the most trusted stores test themselves: one
// model behind the store's file-system seam (FileSystemCalls) and a SQLite VFS shim, which
// every database connection opened after install() goes through. The model
//   - fails a chosen call (the nth write, sync, truncate, rename, ... on a path) with EIO, ENOSPC
//     or EROFS, as the file system would (SQLite hears SQLITE_FULL or SQLITE_IOERR);
//   - has as much free space as a test gives it: writes that grow files beyond it fail with
//     ENOSPC, and statvfs says what is left;
//   - cuts the power: what no sync made durable (bytes written since the file's sync, files made,
//     renamed or removed since their folder's) is undone on the disk, as a power loss or an
//     aborted file system leaves it, before the process is killed.
// One disk per process; tests install it before the store opens and uninstall it after.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace StoreFaults {

enum class Call { open, write, sync, truncate, rename, unlink, folderSync };

const char* nameOf(Call call);

struct Fault {
    Call call;
    // EIO, ENOSPC, EROFS, ...
    int error;
    // Only calls on a path that contains this (empty: every path).
    std::string pathPart;
    // The nth matching call fails (1: the next one).
    int nth = 1;
    // From then on every matching call fails, as a disk that stays broken.
    bool sticky = false;
};

class Disk {
  public:
    static Disk& shared();

    // The store's file-system calls and the default SQLite VFS go through the model from now on.
    void install();
    void uninstall();

    void inject(Fault fault);
    void clearFaults();
    // What failed so far, "write /path: No space left on device", in order.
    std::vector<std::string> failures() const;
    // How many calls of a kind the model saw (failed ones too).
    std::size_t count(Call call) const;

    // Free bytes from now on (nothing: as the real disk has).
    void setFreeBytes(std::optional<std::uint64_t> bytes);

    // From now on what the database files and the store's files (those in `filesFolder`) hold
    // is tracked against what reached the disk: a database write is durable once SQLite synced
    // the file, a stored file's bytes once the seam synced it, its name once the seam synced
    // its folder; whatever wrote them.
    void trackDurability(const std::filesystem::path& filesFolder);
    // Undoes on the disk what no sync made durable, and stops writing anything more; the caller
    // ends the process (a power loss ends everything).
    void cutPower();
    bool powerIsOff() const;
};

}  // namespace StoreFaults
