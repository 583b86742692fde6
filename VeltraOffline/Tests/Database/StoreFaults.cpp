/*
 * Simulates a faulty disk beneath the store: calls that fail on demand, a limit on free space, and
 * a power cut that loses whatever was not synced. Two layers feed one shared model: a SQLite VFS
 * that wraps the default one, and a replacement for the store's own file-system calls. Each
 * changing call asks the model for a fault, is charged for the space it needs, and then goes to
 * the real system. For database files the model keeps the bytes each write replaced; for the
 * store's other files it keeps copies taken at each sync. Disk installs both layers, sets the
 * model up and resets it on uninstall.
 */
#include "VeltraOffline/Tests/Database/StoreFaults.h"

#include <fcntl.h>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/Foundation/FileSystemCalls.h"

namespace fs = std::filesystem;

namespace StoreFaults {

// The switch has no default, so a compiler can warn about an enumerator without a name. The return
// after it serves values outside the enumeration.
const char* nameOf(Call call) {
    switch (call) {
        case Call::open:
            return "open";
        case Call::write:
            return "write";
        case Call::sync:
            return "sync";
        case Call::truncate:
            return "truncate";
        case Call::rename:
            return "rename";
        case Call::unlink:
            return "unlink";
        case Call::folderSync:
            return "folder sync";
    }
    return "?";
}

namespace {

using Bytes = std::vector<std::uint8_t>;

// One change since the last sync of a file, to be undone by a power loss.
struct Undo {
    // Where the change began. For a truncation this is the new, shorter length.
    off_t offset = 0;
    Bytes bytes;  // what lay at offset before
    // The file's length before the change, which undoing it restores.
    off_t oldSize = 0;
};

// A database file of SQLite's (the VFS shim sees every write of it).
struct Record {
    // Oldest change first. A sync empties the list.
    std::vector<Undo> undo;
};

// A file that cannot be opened reads as empty. The system's open and read are called directly and
// not through the replaced calls, because this runs with the model's mutex held and those would
// lock it again.
Bytes readAll(const std::string& path) {
    Bytes bytes;
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file)
        return bytes;
    std::uint8_t buffer[65536];
    for (ssize_t count; (count = ::read(file.get(), buffer, sizeof buffer)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + count);
    return bytes;
}

void writeWhole(const std::string& path, const Bytes& bytes) {
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (file)
        (void)file.writeAll(bytes.data(), bytes.size());
}

// Answers 0 for a missing file, so a rename onto a new name gives no space back.
off_t sizeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_size : 0;
}

// Goes from the newest change to the oldest. If a byte held A, then B, then C, the list holds A
// and B: undone backwards the file ends with A, undone forwards it would end with B.
Bytes applyUndo(Bytes bytes, const std::vector<Undo>& undo) {
    for (auto change = undo.rbegin(); change != undo.rend(); ++change) {
        // The file may be shorter now than the saved bytes reach. Cut from 100 to 40 bytes, it has
        // 60 bytes to put back at 40 and must first grow to 100.
        if (bytes.size() < static_cast<std::size_t>(change->offset) + change->bytes.size())
            bytes.resize(static_cast<std::size_t>(change->offset) + change->bytes.size());
        std::copy(change->bytes.begin(), change->bytes.end(), bytes.begin() + change->offset);
        // Drops whatever the change had added past the old end.
        bytes.resize(static_cast<std::size_t>(change->oldSize));
    }
    return bytes;
}

class Model {
  public:
    // Taken by the callers. The methods below expect it to be held and do not lock it themselves,
    // which lets them call each other.
    std::mutex mutex;
    std::vector<Fault> faults;
    std::vector<std::string> failures;
    std::map<Call, std::size_t> counts;
    // Without a value, space is unlimited.
    std::optional<std::uint64_t> freeBytes;
    bool tracking = false;
    // Set by a power cut and cleared on uninstall.
    bool off = false;
    std::map<std::string, Record> records;
    // Calls such as write and fsync carry just a descriptor, so its path is noted when it is
    // opened. An unknown descriptor has an empty path, which matches only faults that name no
    // path.
    std::map<int, std::string> descriptors;

    // The error a call meets, or 0; counts the call.
    int faultFor(Call call, const std::string& path) {
        // Counted before the faults are looked at, so failed calls are included in the count.
        ++counts[call];
        for (auto it = faults.begin(); it != faults.end(); ++it) {
            if (it->call != call ||
                (!it->pathPart.empty() && path.find(it->pathPart) == std::string::npos))
                continue;
            // Lets the earlier matches pass. With nth at 3, two calls lower it to 1 and the third
            // one fails. A sticky fault stays at 1 and so fails every later match too.
            if (it->nth > 1) {
                --it->nth;
                continue;
            }
            // Copied out first, because erasing the entry destroys the fault it belongs to.
            const int error = it->error;
            if (!it->sticky)
                faults.erase(it);
            failures.push_back(std::string(nameOf(call)) + " " + path + ": " +
                               std::strerror(error));
            return error;
        }
        return 0;
    }

    // Takes `grow` bytes of the free space; false when there is not that much.
    bool take(std::uint64_t grow) {
        if (!freeBytes)
            return true;
        // Nothing is taken on refusal: with 100 bytes free, a growth of 150 fails and the 100
        // remain.
        if (grow > *freeBytes)
            return false;
        *freeBytes -= grow;
        return true;
    }
    void give(std::uint64_t bytes) {
        if (freeBytes)
            *freeBytes += bytes;
    }

    // Before bytes [offset, offset + size) of a database file change: what they were.
    void beforeWrite(const std::string& path, off_t offset, std::size_t size, off_t oldSize,
                     const std::function<Bytes(off_t, std::size_t)>& read) {
        if (!tracking)
            return;
        // Example: 20 bytes written at 90 into a file of 100 bytes save the old bytes 90 to 99 and
        // the old size 100. Undoing it puts the ten bytes back and cuts the file from 110 to 100.
        Undo change;
        change.offset = offset;
        change.oldSize = oldSize;
        // A write that starts at or past the end replaces nothing, so its old size is all that
        // undoing needs.
        if (offset < oldSize)
            change.bytes = read(offset, std::min<std::size_t>(size, oldSize - offset));
        records[path].undo.push_back(std::move(change));
    }
    void beforeTruncate(const std::string& path, off_t length, off_t oldSize,
                        const std::function<Bytes(off_t, std::size_t)>& read) {
        // A truncation to the same or a greater length loses no bytes, so there is nothing to
        // keep.
        if (!tracking || length >= oldSize)
            return;
        Undo change;
        change.offset = length;
        change.oldSize = oldSize;
        change.bytes = read(length, static_cast<std::size_t>(oldSize - length));
        records[path].undo.push_back(std::move(change));
    }
    // What a sync has put on the disk survives a cut, so the changes up to here need no undoing
    // any more.
    void synced(const std::string& path) {
        if (tracking)
            records[path].undo.clear();
    }

    // The store's files: what of them is on the disk, whichever way they were written. Only
    // the seam's syncs make anything durable: a file's bytes with its own sync, its name in the
    // folder with the folder's. Bytes are followed by path wherever a file lies, so that one
    // synced elsewhere and renamed in (a page's document) brings its bytes with it.
    fs::path filesFolder;
    std::set<std::string> durableNames;
    std::map<std::string, Bytes> durableBytes;

    static std::set<std::string> namesIn(const fs::path& folder) {
        std::set<std::string> names;
        // With the error code passed in, a missing folder gives an empty set and does not throw.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error))
            names.insert(entry.path().filename().string());
        return names;
    }
    // Keeps the whole file as it is at this moment. Later writes stay out of the copy until the
    // next sync.
    void fileSynced(const std::string& path) {
        if (tracking)
            durableBytes[path] = readAll(path);
    }
    void folderSynced(const std::string& folder) {
        // The paths are compared as written, so the folder must be spelled as it was given to
        // trackDurability; a trailing slash would already make it another path.
        if (tracking && fs::path(folder) == filesFolder)
            durableNames = namesIn(filesFolder);
    }
    void renamed(const std::string& from, const std::string& to) {
        if (!tracking)
            return;
        // The bytes go with the file; its new name is durable with the folder's next sync.
        if (auto found = durableBytes.find(from); found != durableBytes.end())
            durableBytes[to] = found->second;
        else
            durableBytes.erase(to);
    }

    // Puts the disk in the state a power loss would leave. Without trackDurability there are no
    // records and no folder, and the cut just turns the power off.
    void cut() {
        // From here on writes, truncations, syncs, renames and deletions of named files report
        // success and do nothing, so code still running cannot change what the cut has left.
        off = true;
        for (auto& [path, record] : records) {
            // A database file with no open changes was synced after its last write and stays as it
            // is.
            if (!record.undo.empty())
                writeWhole(path, applyUndo(readAll(path), record.undo));
            // The -shm file is an index over the WAL that SQLite rebuilds when it is missing. Left
            // in place, it could describe frames that the cut has just taken back.
            if (!path.ends_with("-wal") && !path.ends_with("-journal"))
                ::unlink((path + "-shm").c_str());
        }
        if (filesFolder.empty())
            return;
        // A file created or renamed in without a later sync of the folder loses its name, even if
        // its bytes were synced.
        for (const auto& name : namesIn(filesFolder))
            if (!durableNames.contains(name))
                ::unlink((filesFolder / name).c_str());
        // The other way round, a file that was deleted without a folder sync comes back, since its
        // name is still in the durable set.
        for (const auto& name : durableNames) {
            const auto path = (filesFolder / name).string();
            const auto found = durableBytes.find(path);
            // A name that reached the disk without its bytes gives an empty file.
            writeWhole(path, found == durableBytes.end() ? Bytes{} : found->second);
        }
    }
};

Model& model() {
    // Created once and not destroyed, so a file closed while the program is ending still finds it.
    static auto* shared = new Model;
    return *shared;
}

// --- The store's file-system calls.

class ModelCalls final : public FileSystemCalls {
  public:
    // Notes the path for the later calls that know just the descriptor. Like the calls below, it
    // reports an injected error as the system does, with -1 and errno.
    int open(const char* path, int flags, mode_t mode) override {
        auto& m = model();
        std::lock_guard lock(m.mutex);
        if (int error = m.faultFor(Call::open, path)) {
            errno = error;
            return -1;
        }
        const int fd = ::open(path, flags, mode);
        if (fd >= 0)
            m.descriptors[fd] = path;
        return fd;
    }
    ssize_t write(int fd, const void* data, std::size_t size) override {
        return written(fd, data, size, std::nullopt);
    }
    ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset) override {
        return written(fd, data, size, offset);
    }
    // The two syncs are told apart by the call used: fdatasync stands for a file's bytes and fsync
    // for a folder's names.
    int fdatasync(int fd) override { return sync(fd, Call::sync); }
    int fsync(int fd) override { return sync(fd, Call::folderSync); }
    int ftruncate(int fd, off_t length) override {
        auto& m = model();
        std::lock_guard lock(m.mutex);
        const auto path = m.descriptors[fd];
        if (m.off)
            return 0;
        if (int error = m.faultFor(Call::truncate, path)) {
            errno = error;
            return -1;
        }
        struct stat info {};
        ::fstat(fd, &info);
        // Growing a file is charged as if the new bytes were written: from 100 to 150 takes 50,
        // and cutting it back to 100 returns them.
        if (length > info.st_size && !m.take(static_cast<std::uint64_t>(length - info.st_size))) {
            errno = ENOSPC;
            return -1;
        }
        if (length < info.st_size)
            m.give(static_cast<std::uint64_t>(info.st_size - length));
        return ::ftruncate(fd, length);
    }
    int rename(const char* from, const char* to) override {
        auto& m = model();
        std::lock_guard lock(m.mutex);
        if (m.off)
            return 0;
        // Faults are matched against the new name, not the old one.
        if (int error = m.faultFor(Call::rename, to)) {
            errno = error;
            return -1;
        }
        // Measured beforehand, because the rename removes the file it replaces and with it the
        // size to be given back.
        const auto replacedSize = sizeOf(to);
        const int result = ::rename(from, to);
        if (result == 0) {
            m.renamed(from, to);
            m.give(static_cast<std::uint64_t>(replacedSize));
        }
        return result;
    }
    int unlink(const char* path) override {
        auto& m = model();
        std::lock_guard lock(m.mutex);
        if (m.off)
            return 0;
        if (int error = m.faultFor(Call::unlink, path)) {
            errno = error;
            return -1;
        }
        // The size can no longer be asked for once the name is gone.
        const auto size = sizeOf(path);
        const int result = ::unlink(path);
        if (result == 0)
            m.give(static_cast<std::uint64_t>(size));
        return result;
    }
    int close(int fd) override {
        auto& m = model();
        std::lock_guard lock(m.mutex);
        // The system hands out closed descriptor numbers again. The lock is held across the erase
        // and the close, so an open on another thread cannot have its new entry erased here.
        m.descriptors.erase(fd);
        FileDescriptor descriptor(fd);
        return descriptor.close() ? 0 : -1;
    }
    int statvfs(const char* path, struct statvfs* info) override {
        auto& m = model();
        std::lock_guard lock(m.mutex);
        const int result = ::statvfs(path, info);
        if (result == 0 && m.freeBytes) {
            // Free space is reported in whole blocks, rounded down: 10000 bytes with blocks of
            // 4096 show as 2 blocks.
            info->f_bavail = *m.freeBytes / info->f_frsize;
            info->f_bfree = info->f_bavail;
        }
        return result;
    }

  private:
    // At `offset`, or at the file's own offset.
    ssize_t written(int fd, const void* data, std::size_t size, std::optional<off_t> offset) {
        auto& m = model();
        std::lock_guard lock(m.mutex);
        const auto path = m.descriptors[fd];
        if (m.off)
            return static_cast<ssize_t>(size);
        if (int error = m.faultFor(Call::write, path)) {
            errno = error;
            return -1;
        }
        struct stat info {};
        ::fstat(fd, &info);
        // Only the part past the current end needs space: 50 bytes at 80 in a file of 100 end at
        // 130 and take 30. Overwriting takes none. A write that does not fit is refused whole,
        // with no part of it written.
        const auto end = offset.value_or(::lseek(fd, 0, SEEK_CUR)) + static_cast<off_t>(size);
        if (end > info.st_size && !m.take(static_cast<std::uint64_t>(end - info.st_size))) {
            m.failures.push_back("write " + path + ": disk full");
            errno = ENOSPC;
            return -1;
        }
        return offset ? ::pwrite(fd, data, size, *offset) : ::write(fd, data, size);
    }
    int sync(int fd, Call call) {
        auto& m = model();
        std::lock_guard lock(m.mutex);
        const auto path = m.descriptors[fd];
        if (m.off)
            return 0;
        if (int error = m.faultFor(call, path)) {
            errno = error;
            return -1;
        }
        // The model learns of the sync after the system's own call has succeeded, so a failed one
        // makes nothing durable.
        const int result = call == Call::sync ? ::fdatasync(fd) : ::fsync(fd);
        if (result == 0) {
            if (call == Call::sync)
                m.fileSynced(path);
            else
                m.folderSynced(path);
        }
        return result;
    }
};

// --- The SQLite VFS shim.

struct ShimFile {
    // Must stay first: SQLite allocates szOsFile bytes and passes them around as a sqlite3_file,
    // and the shim casts that pointer back to ShimFile.
    sqlite3_file base;
    std::string* path;  // nothing for SQLite's own temporary files
    // The wrapped file, in a block of its own of the size the real VFS asks for.
    sqlite3_file* real;
};

sqlite3_vfs* realVFS = nullptr;
sqlite3_vfs shimVFS;
sqlite3_io_methods shimMethods;

sqlite3_file* realOf(sqlite3_file* file) {
    return reinterpret_cast<ShimFile*>(file)->real;
}

// Empty for a temporary file, which tells the callers to leave the model out and go straight to
// the real file.
std::string pathOf(sqlite3_file* file) {
    auto* shim = reinterpret_cast<ShimFile*>(file);
    return shim->path ? *shim->path : std::string();
}

// A full disk has a result code of its own in SQLite. Any other error becomes the I/O code of the
// failing operation, so EIO on a write gives SQLITE_IOERR_WRITE.
int sqliteError(int error, int ioError) {
    return error == ENOSPC ? SQLITE_FULL : ioError;
}

Bytes readReal(sqlite3_file* real, off_t at, std::size_t count) {
    Bytes bytes(count);
    const int result = real->pMethods->xRead(real, bytes.data(), static_cast<int>(count), at);
    // A short read counts as usable, since SQLite's VFS contract has the missing rest filled with
    // zeros.
    if (result != SQLITE_OK && result != SQLITE_IOERR_SHORT_READ)
        bytes.clear();
    return bytes;
}

int shimClose(sqlite3_file* file) {
    auto* shim = reinterpret_cast<ShimFile*>(file);
    const int result = shim->real->pMethods ? shim->real->pMethods->xClose(shim->real) : SQLITE_OK;
    // The path and the inner file were allocated in shimOpen and are released here. SQLite owns
    // the outer block and frees it itself.
    delete shim->path;
    shim->path = nullptr;
    sqlite3_free(shim->real);
    return result;
}

int shimRead(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
    auto* real = realOf(file);
    return real->pMethods->xRead(real, data, amount, offset);
}

int shimWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    auto* real = realOf(file);
    const auto path = pathOf(file);
    if (!path.empty()) {
        auto& m = model();
        std::lock_guard lock(m.mutex);
        if (m.off)
            return SQLITE_OK;
        // An injected error is returned before the real file is touched, so its bytes stay as they
        // were.
        if (int error = m.faultFor(Call::write, path))
            return sqliteError(error, SQLITE_IOERR_WRITE);
        sqlite3_int64 size = 0;
        real->pMethods->xFileSize(real, &size);
        const auto end = offset + amount;
        if (end > size && !m.take(static_cast<std::uint64_t>(end - size))) {
            m.failures.push_back("write " + path + ": disk full");
            return SQLITE_FULL;
        }
        // Has to come before xWrite, after which the old bytes could no longer be read.
        m.beforeWrite(path, static_cast<off_t>(offset), static_cast<std::size_t>(amount),
                      static_cast<off_t>(size),
                      [real](off_t at, std::size_t count) { return readReal(real, at, count); });
    }
    return real->pMethods->xWrite(real, data, amount, offset);
}

int shimTruncate(sqlite3_file* file, sqlite3_int64 length) {
    auto* real = realOf(file);
    const auto path = pathOf(file);
    if (!path.empty()) {
        auto& m = model();
        std::lock_guard lock(m.mutex);
        if (m.off)
            return SQLITE_OK;
        if (int error = m.faultFor(Call::truncate, path))
            return sqliteError(error, SQLITE_IOERR_TRUNCATE);
        sqlite3_int64 size = 0;
        real->pMethods->xFileSize(real, &size);
        if (length < size)
            m.give(static_cast<std::uint64_t>(size - length));
        // Reads the tail that is about to be cut off, so it must run before the real truncation.
        m.beforeTruncate(path, static_cast<off_t>(length), static_cast<off_t>(size),
                         [real](off_t at, std::size_t count) { return readReal(real, at, count); });
    }
    return real->pMethods->xTruncate(real, length);
}

int shimSync(sqlite3_file* file, int flags) {
    auto* real = realOf(file);
    const auto path = pathOf(file);
    if (!path.empty()) {
        auto& m = model();
        std::lock_guard lock(m.mutex);
        if (m.off)
            return SQLITE_OK;
        if (int error = m.faultFor(Call::sync, path))
            return sqliteError(error, SQLITE_IOERR_FSYNC);
    }
    const int result = real->pMethods->xSync(real, flags);
    // The undo list is emptied only after the real sync has succeeded. After an injected or real
    // failure the changes still count as lost in a cut.
    if (result == SQLITE_OK && !path.empty()) {
        auto& m = model();
        std::lock_guard lock(m.mutex);
        m.synced(path);
    }
    return result;
}

// The calls from here to shimShmUnmap change none of the bytes the model follows and are passed
// on. They must hand over the inner file, because the real methods cast the pointer to their own
// structure.
int shimFileSize(sqlite3_file* file, sqlite3_int64* size) {
    auto* real = realOf(file);
    return real->pMethods->xFileSize(real, size);
}
int shimLock(sqlite3_file* file, int level) {
    auto* real = realOf(file);
    return real->pMethods->xLock(real, level);
}
int shimUnlock(sqlite3_file* file, int level) {
    auto* real = realOf(file);
    return real->pMethods->xUnlock(real, level);
}
int shimCheckReservedLock(sqlite3_file* file, int* out) {
    auto* real = realOf(file);
    return real->pMethods->xCheckReservedLock(real, out);
}
int shimFileControl(sqlite3_file* file, int op, void* arg) {
    auto* real = realOf(file);
    return real->pMethods->xFileControl(real, op, arg);
}
int shimSectorSize(sqlite3_file* file) {
    auto* real = realOf(file);
    return real->pMethods->xSectorSize(real);
}
int shimDeviceCharacteristics(sqlite3_file* file) {
    auto* real = realOf(file);
    return real->pMethods->xDeviceCharacteristics(real);
}
int shimShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
    auto* real = realOf(file);
    return real->pMethods->xShmMap(real, region, size, extend, out);
}
int shimShmLock(sqlite3_file* file, int offset, int n, int flags) {
    auto* real = realOf(file);
    return real->pMethods->xShmLock(real, offset, n, flags);
}
void shimShmBarrier(sqlite3_file* file) {
    auto* real = realOf(file);
    real->pMethods->xShmBarrier(real);
}
int shimShmUnmap(sqlite3_file* file, int deleteFlag) {
    auto* real = realOf(file);
    return real->pMethods->xShmUnmap(real, deleteFlag);
}
// No memory-mapped pages: every read and write goes through the shim.
int shimFetch(sqlite3_file*, sqlite3_int64, int, void** out) {
    *out = nullptr;
    // Success with a null pointer tells SQLite that the page is not mapped, and it falls back to
    // xRead.
    return SQLITE_OK;
}
int shimUnfetch(sqlite3_file*, sqlite3_int64, void*) {
    return SQLITE_OK;
}

int shimOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* shim = reinterpret_cast<ShimFile*>(file);
    // SQLite calls xClose on a file whose pMethods is set, even if opening it failed. It stays
    // null until the open has succeeded, so each failure below has to release the inner file
    // itself.
    shim->base.pMethods = nullptr;
    shim->path = nullptr;
    shim->real = static_cast<sqlite3_file*>(sqlite3_malloc(realVFS->szOsFile));
    if (!shim->real)
        return SQLITE_NOMEM;
    // Zeroed, so that pMethods is null if the real open fails before setting it. The check after
    // the open relies on this.
    std::memset(shim->real, 0, static_cast<std::size_t>(realVFS->szOsFile));
    // Databases, their journals and WAL files are followed by the model. Files without a name and
    // SQLite's temporary ones are not, and so meet no faults and use up no free space.
    const bool durable = name && !(flags & (SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL |
                                            SQLITE_OPEN_TRANSIENT_DB | SQLITE_OPEN_SUBJOURNAL));
    if (durable) {
        auto& m = model();
        std::lock_guard lock(m.mutex);
        if (int error = m.faultFor(Call::open, name)) {
            sqlite3_free(shim->real);
            shim->real = nullptr;
            return error == EROFS ? SQLITE_READONLY : SQLITE_CANTOPEN;
        }
    }
    // The name is passed on as the pointer SQLite gave, since URI parameters may be stored behind
    // its terminator and a copied string would lose them.
    const int result = realVFS->xOpen(realVFS, name, shim->real, flags, outFlags);
    if (result != SQLITE_OK) {
        if (shim->real->pMethods)
            shim->real->pMethods->xClose(shim->real);
        sqlite3_free(shim->real);
        shim->real = nullptr;
        return result;
    }
    if (durable)
        shim->path = new std::string(name);
    shim->base.pMethods = &shimMethods;
    return SQLITE_OK;
}

int shimDelete(sqlite3_vfs*, const char* name, int syncDirectory) {
    {
        auto& m = model();
        std::lock_guard lock(m.mutex);
        if (m.off)
            return SQLITE_OK;
        if (int error = m.faultFor(Call::unlink, name))
            return sqliteError(error, SQLITE_IOERR_DELETE);
        // Asked before the file is deleted. A file that does not exist counts as 0 bytes.
        m.give(static_cast<std::uint64_t>(sizeOf(name)));
    }
    return realVFS->xDelete(realVFS, name, syncDirectory);
}

// This and the functions below pass on realVFS in place of the pointer they receive, since the
// real functions may read fields of their own VFS from it.
int shimAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return realVFS->xAccess(realVFS, name, flags, out);
}
int shimFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return realVFS->xFullPathname(realVFS, name, size, out);
}
void* shimDlOpen(sqlite3_vfs*, const char* name) {
    return realVFS->xDlOpen(realVFS, name);
}
void shimDlError(sqlite3_vfs*, int size, char* out) {
    realVFS->xDlError(realVFS, size, out);
}
void (*shimDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return realVFS->xDlSym(realVFS, handle, symbol);
}
void shimDlClose(sqlite3_vfs*, void* handle) {
    realVFS->xDlClose(realVFS, handle);
}
int shimRandomness(sqlite3_vfs*, int size, char* out) {
    return realVFS->xRandomness(realVFS, size, out);
}
int shimSleep(sqlite3_vfs*, int microseconds) {
    return realVFS->xSleep(realVFS, microseconds);
}
int shimCurrentTime(sqlite3_vfs*, double* out) {
    return realVFS->xCurrentTime(realVFS, out);
}
int shimGetLastError(sqlite3_vfs*, int size, char* out) {
    return realVFS->xGetLastError(realVFS, size, out);
}
int shimCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return realVFS->xCurrentTimeInt64(realVFS, out);
}

// Fills in the shim's tables once. A second run could find the shim itself as the default VFS, and
// every call would then forward to itself without end.
void makeShim() {
    if (realVFS)
        return;
    realVFS = sqlite3_vfs_find(nullptr);
    shimVFS = {};
    // Version 2 is the one that adds xCurrentTimeInt64. The system-call methods of version 3 are
    // not provided, so the shim must not claim it.
    shimVFS.iVersion = 2;
    shimVFS.szOsFile = sizeof(ShimFile);
    shimVFS.mxPathname = realVFS->mxPathname;
    shimVFS.zName = "veltra-faulty-disk";
    shimVFS.xOpen = shimOpen;
    shimVFS.xDelete = shimDelete;
    shimVFS.xAccess = shimAccess;
    shimVFS.xFullPathname = shimFullPathname;
    shimVFS.xDlOpen = shimDlOpen;
    shimVFS.xDlError = shimDlError;
    shimVFS.xDlSym = shimDlSym;
    shimVFS.xDlClose = shimDlClose;
    shimVFS.xRandomness = shimRandomness;
    shimVFS.xSleep = shimSleep;
    shimVFS.xCurrentTime = shimCurrentTime;
    shimVFS.xGetLastError = shimGetLastError;
    shimVFS.xCurrentTimeInt64 = shimCurrentTimeInt64;
    shimMethods = {};
    // Version 3 makes SQLite look at xFetch and xUnfetch, and version 2 at the shared-memory
    // methods that WAL mode uses.
    shimMethods.iVersion = 3;
    shimMethods.xClose = shimClose;
    shimMethods.xRead = shimRead;
    shimMethods.xWrite = shimWrite;
    shimMethods.xTruncate = shimTruncate;
    shimMethods.xSync = shimSync;
    shimMethods.xFileSize = shimFileSize;
    shimMethods.xLock = shimLock;
    shimMethods.xUnlock = shimUnlock;
    shimMethods.xCheckReservedLock = shimCheckReservedLock;
    shimMethods.xFileControl = shimFileControl;
    shimMethods.xSectorSize = shimSectorSize;
    shimMethods.xDeviceCharacteristics = shimDeviceCharacteristics;
    shimMethods.xShmMap = shimShmMap;
    shimMethods.xShmLock = shimShmLock;
    shimMethods.xShmBarrier = shimShmBarrier;
    shimMethods.xShmUnmap = shimShmUnmap;
    shimMethods.xFetch = shimFetch;
    shimMethods.xUnfetch = shimUnfetch;
}

}  // namespace

Disk& Disk::shared() {
    static Disk disk;
    return disk;
}

void Disk::install() {
    makeShim();
    // Registered as the default, so connections that name no VFS go through the shim. This holds
    // for files opened from now on; those already open keep their methods.
    sqlite3_vfs_register(&shimVFS, 1);
    FileSystemCalls::setCurrentForTesting(std::make_shared<ModelCalls>());
}

void Disk::uninstall() {
    FileSystemCalls::setCurrentForTesting(nullptr);
    if (realVFS) {
        // The real VFS becomes the default again before the shim is taken out. It stays noted in
        // realVFS, so files still open through the shim go on working and install can be called
        // again.
        sqlite3_vfs_register(realVFS, 1);
        sqlite3_vfs_unregister(&shimVFS);
    }
    auto& m = model();
    std::lock_guard lock(m.mutex);
    m.faults.clear();
    m.failures.clear();
    m.counts.clear();
    m.freeBytes.reset();
    m.tracking = false;
    // Turns the power back on. No other method here does so.
    m.off = false;
    m.records.clear();
    m.filesFolder.clear();
    m.durableNames.clear();
    m.durableBytes.clear();
}

void Disk::inject(Fault fault) {
    auto& m = model();
    std::lock_guard lock(m.mutex);
    // Faults are tried in the order they were added. The first to strike ends the search, so a
    // later one does not count that call down.
    m.faults.push_back(std::move(fault));
}

void Disk::clearFaults() {
    auto& m = model();
    std::lock_guard lock(m.mutex);
    m.faults.clear();
}

std::vector<std::string> Disk::failures() const {
    auto& m = model();
    std::lock_guard lock(m.mutex);
    // A copy, made under the lock. It lists the faults that struck and the writes refused for lack
    // of space.
    return m.failures;
}

std::size_t Disk::count(Call call) const {
    auto& m = model();
    std::lock_guard lock(m.mutex);
    // A kind of call that has not come up gives 0. Calls swallowed after a power cut are not
    // counted, as they return before reaching the count.
    return m.counts[call];
}

void Disk::setFreeBytes(std::optional<std::uint64_t> bytes) {
    auto& m = model();
    std::lock_guard lock(m.mutex);
    m.freeBytes = bytes;
}

void Disk::trackDurability(const fs::path& filesFolder) {
    auto& m = model();
    std::lock_guard lock(m.mutex);
    // Writes to database files are recorded from here on, so whatever they hold now counts as
    // being on the disk.
    m.tracking = true;
    m.filesFolder = filesFolder;
    // The folder's present files are taken as durable, names and bytes alike, as the starting
    // point for a later cut.
    m.durableNames = Model::namesIn(filesFolder);
    for (const auto& name : m.durableNames)
        m.durableBytes[(filesFolder / name).string()] = readAll((filesFolder / name).string());
}

void Disk::cutPower() {
    auto& m = model();
    std::lock_guard lock(m.mutex);
    m.cut();
}

bool Disk::powerIsOff() const {
    auto& m = model();
    std::lock_guard lock(m.mutex);
    return m.off;
}

}  // namespace StoreFaults
