#pragma once
// Room kept on the disk for the moment it is full: a file of the client store's that holds a few
// megabytes and is given back when a run fails on a full disk, so that the run's clean-up (which
// writes to the database, as every change does) and the log of its failure still find space. The
// store makes it again once there is room, at the next run.

#include <cstdint>
#include <filesystem>

class VKDSpaceReserve {
  public:
    static constexpr std::uint64_t reserveBytes = 4 * 1024 * 1024;
    static constexpr const char* fileName = "ClientStore.reserve";

    // The reserve beside the database in `folder`.
    explicit VKDSpaceReserve(std::filesystem::path folder);

    // What the disk must have free to make the reserve: the reserve, and a little for the run.
    static constexpr std::uint64_t neededBytes = reserveBytes + 1024 * 1024;

    // Makes the reserve when it is missing or not whole and the disk has `neededBytes` free; a
    // failure leaves no partial reserve and is logged. True when the reserve is in place. What an
    // earlier process left of a reserve it was making goes first, and a reserve that is not whole
    // too: the room they hold counts as free.
    bool keep() const;
    // Removes the temporary files of reserves that an ended process was making (none that this
    // process is writing now).
    void removeLeftovers() const;
    // Of its size and with all its bytes on the disk.
    bool isWhole() const;
    // Gives the reserve back when the disk has less than its size free; true when it did.
    bool releaseIfDiskIsFull() const;
    // The same for the store's reserve, at the first sign of a full disk: what a failure logs
    // next needs room too.
    static bool releaseTheStoresIfDiskIsFull();
    // The same for the log's store, which asks on its own queue and must not wait for the log
    // there: the release is logged from another queue.
    static bool releaseTheStoresForTheLog();

    std::filesystem::path path() const { return folder_ / fileName; }
    std::uint64_t freeBytes() const;

  private:
    // Removes the reserve when the disk has less than its size free; true when it did.
    bool giveBackIfDiskIsFull() const;

    std::filesystem::path folder_;
};
