#include "Platform/URLLoading/URLCache.h"

#include <boost/json.hpp>

#include <atomic>
#include <fstream>
#include <list>
#include <map>
#include <mutex>
#include <system_error>
#include <unordered_map>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/URLLoading/HTTPHeaderParsing.h"
#include "Platform/URLLoading/Hashing.h"
#include "Platform/URLLoading/RequestCoding.h"
#include "Platform/URLLoading/URLCacheDiskWriter.h"
#include "Platform/URLLoading/URLCacheEntries.h"
#include "Platform/URLLoading/URLSessionTesting.h"

namespace {

using urlcache::cacheKey;
using urlcache::decodeEntry;
using urlcache::DiskEntry;
using urlcache::EncodedEntry;
using urlcache::encodeEntry;
using urlcache::entrySize;
using urlcache::fileMagic;
using urlcache::hashedName;
using urlcache::readFile;
using urlcache::rewriteDate;
using urlcache::sameAnswer;
using urlcache::varyMatches;
using urlcache::VaryValues;
using urlcache::varyValues;
using urlcache::writeEntryFile;

// A response larger than this share of a part's capacity is not kept in that part.
constexpr std::int64_t maximumEntryShareDivisor = 20;

}  // namespace

CachedURLResponse::CachedURLResponse(URLResponsePtr response, Bytes data, UserInfo userInfo,
                                     StoragePolicy storagePolicy, std::optional<Clock::Date> date)
    : response_(std::move(response)),
      data_(std::move(data)),
      userInfo_(std::move(userInfo)),
      storagePolicy_(storagePolicy),
      date_(date.value_or(Clock::current()->date())) {}

struct URLCache::State : std::enable_shared_from_this<URLCache::State> {
    struct MemoryEntry {
        std::string key;
        CachedURLResponsePtr cached;
        VaryValues vary;
        std::int64_t size;
        std::string name;  // of its file, once known; hashed off the storing thread
    };
    struct DiskRecord {
        std::int64_t size;
        std::uint64_t lastUse;
        // Of the file but for its date (see encodeEntry()), and its date; unknown for files
        // found when the folder was read.
        std::string digest;
        std::optional<Clock::Date> fileDate;
        // The date of an equal answer stored since the file was written: lookups take it, and
        // the file gets it at the end (see writeNewerDates()).
        std::optional<Clock::Date> newerDate;
    };

    mutable veltra::Mutex mutex;
    std::int64_t memoryCapacity GUARDED_BY(mutex);
    std::int64_t diskCapacity GUARDED_BY(mutex);
    // Set by the constructor before the cache is shared, read-only after.
    std::optional<std::filesystem::path> directory;

    std::list<MemoryEntry> memory GUARDED_BY(mutex);  // most recently used first
    std::unordered_map<std::string, std::list<MemoryEntry>::iterator> memoryIndex GUARDED_BY(mutex);
    std::int64_t memoryUsage GUARDED_BY(mutex) = 0;

    bool diskLoaded GUARDED_BY(mutex) = false;
    std::unordered_map<std::string, DiskRecord> disk GUARDED_BY(mutex);  // by file name
    std::int64_t diskUsage GUARDED_BY(mutex) = 0;
    std::uint64_t useCounter GUARDED_BY(mutex) = 0;
    // Entries whose file is queued for writing, by file name: lookups take them from here
    // until the file is in place. A queued write whose entry is no longer here is dropped.
    struct PendingWrite {
        std::uint64_t sequence;
        DiskEntry entry;
    };
    std::unordered_map<std::string, PendingWrite> pendingWrites GUARDED_BY(mutex);
    // Entries stored for writing later whose disk part the writer has not taken up yet, by key:
    // the writer does their bookkeeping, so that the store itself costs the caller no hashing,
    // encoding or file system call.
    std::unordered_map<std::string, PendingWrite> pendingStores GUARDED_BY(mutex);
    std::uint64_t writeSequence GUARDED_BY(mutex) = 0;
    bool directoryMade GUARDED_BY(mutex) = false;
    // A writeNewerDates() is kept for the end with the disk writer.
    bool newerDatesQueued GUARDED_BY(mutex) = false;
    // Held while an entry's file is replaced or removed, so that a queued write (made
    // without `mutex`, which lookups need) and a later change of the same file keep their order.
    // Taken after `mutex`, never before it.
    veltra::Mutex fileMutex;

    void removeFromMemory(std::string key) REQUIRES(mutex) {
        auto found = memoryIndex.find(key);
        if (found == memoryIndex.end())
            return;
        memoryUsage -= found->second->size;
        memory.erase(found->second);
        memoryIndex.erase(found);
    }

    void trimMemory() REQUIRES(mutex) {
        while (memoryUsage > memoryCapacity && !memory.empty())
            removeFromMemory(memory.back().key);
    }

    void storeInMemory(const std::string& key, CachedURLResponsePtr cached, VaryValues vary,
                       std::string name = {}) REQUIRES(mutex) {
        if (auto found = memoryIndex.find(key); found != memoryIndex.end() && name.empty())
            name = std::move(found->second->name);  // it depends on the key alone
        removeFromMemory(key);
        const std::int64_t size = entrySize(*cached);
        if (size > memoryCapacity / maximumEntryShareDivisor)
            return;
        memory.push_front(
            MemoryEntry{key, std::move(cached), std::move(vary), size, std::move(name)});
        memoryIndex[key] = memory.begin();
        memoryUsage += size;
        trimMemory();
    }

    // Reads the folder once: sizes, and the order of use from the files' modification times.
    void loadDisk() REQUIRES(mutex) {
        if (diskLoaded || !directory)
            return;
        diskLoaded = true;
        // Before this cache queues any write of its own: the writes waited for belong to other
        // caches and never need this cache's lock.
        DiskWriter::shared().waitForWrites(*directory);
        std::error_code ec;
        std::vector<std::pair<std::filesystem::file_time_type, std::string>> found;
        for (const auto& entry : std::filesystem::directory_iterator(*directory, ec)) {
            if (!entry.is_regular_file(ec))
                continue;
            const std::string name = entry.path().filename().string();
            if (name.size() != 64)
                continue;
            const auto size = static_cast<std::int64_t>(entry.file_size(ec));
            found.emplace_back(entry.last_write_time(ec), name);
            disk[name] = DiskRecord{size, 0};
            diskUsage += size;
        }
        std::sort(found.begin(), found.end());
        for (const auto& [time, name] : found)
            disk[name].lastUse = ++useCounter;
    }

    // Forgets the entry; its file stays until it is replaced or removed.
    bool forgetOnDisk(const std::string& name) REQUIRES(mutex) {
        pendingWrites.erase(name);
        auto found = disk.find(name);
        if (found == disk.end())
            return false;
        diskUsage -= found->second.size;
        disk.erase(found);
        return true;
    }

    void removeFromDisk(std::string name) REQUIRES(mutex) {
        if (!forgetOnDisk(name))
            return;
        veltra::MutexLock files(fileMutex);
        std::error_code ec;
        std::filesystem::remove(*directory / name, ec);
    }

    void trimDisk() REQUIRES(mutex) {
        while (diskUsage > diskCapacity && !disk.empty()) {
            auto oldest = std::min_element(
                disk.begin(), disk.end(),
                [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
            removeFromDisk(oldest->first);
        }
    }

    void makeDirectory() REQUIRES(mutex) {
        if (std::exchange(directoryMade, true))
            return;
        std::error_code ec;
        std::filesystem::create_directories(*directory, ec);
    }

    // The disk part of a store. With a `sequence` (on the disk writer's queue), the file is
    // written by writeQueued() afterwards; the entry is found in `pendingWrites` meanwhile, and
    // the rename there replaces the old file at once. False when no file is to be written.
    bool storeOnDisk(const std::string& key, const CachedURLResponsePtr& cached,
                     const VaryValues& vary, std::optional<std::uint64_t> sequence,
                     std::string* metaOut = nullptr) REQUIRES(mutex) {
        if (!directory)
            return false;
        loadDisk();
        const std::string name = hashedName(key);
        nameInMemory(key, name);
        EncodedEntry encoded = encodeEntry(key, *cached, vary);
        std::string& meta = encoded.meta;
        const auto size =
            static_cast<std::int64_t>(fileMagic.size() + meta.size() + 1 + cached->data().size());
        const bool fits = size <= diskCapacity / maximumEntryShareDivisor;
        if (auto record = disk.find(name);
            fits && record != disk.end() && record->second.digest == encoded.digest) {
            takeSameAnswer(record, cached, std::nullopt);
            return false;
        }
        const bool hadFile = forgetOnDisk(name);
        std::error_code ec;
        if (!fits) {
            veltra::MutexLock files(fileMutex);
            if (hadFile)
                std::filesystem::remove(*directory / name, ec);
            return false;
        }
        if (sequence) {
            pendingWrites.insert_or_assign(name,
                                           PendingWrite{*sequence, DiskEntry{cached, vary, key}});
            *metaOut = std::move(meta);
        } else {
            makeDirectory();
            veltra::MutexLock files(fileMutex);
            if (!writeEntryFile(*directory / name, meta, cached->data())) {
                directoryMade = false;
                if (hadFile)
                    std::filesystem::remove(*directory / name, ec);
                return false;
            }
        }
        disk[name] =
            DiskRecord{size, ++useCounter, std::move(encoded.digest), cached->date(), std::nullopt};
        diskUsage += size;
        trimDisk();
        return pendingWrites.contains(name);
    }

    // Stores an answer equal to the one in memory, if any, in its place: the same size, the
    // newest date and user info.
    void refreshInMemory(const std::string& key, CachedURLResponsePtr cached, VaryValues vary)
        REQUIRES(mutex) {
        auto found = memoryIndex.find(key);
        if (found == memoryIndex.end() || found->second->vary != vary ||
            !sameAnswer(*found->second->cached, *cached))
            return storeInMemory(key, std::move(cached), std::move(vary));
        found->second->cached = std::move(cached);
        memory.splice(memory.begin(), memory, found->second);
    }

    void nameInMemory(const std::string& key, const std::string& name) REQUIRES(mutex) {
        if (auto found = memoryIndex.find(key); found != memoryIndex.end())
            found->second->name = name;
    }

    // `cached` is the answer the file under `record` holds already (or is being written with),
    // but for its date: lookups take it, and its date goes to the file at the end. `fileDate`
    // is the file's date when the record does not know it.
    void takeSameAnswer(std::unordered_map<std::string, DiskRecord>::iterator record,
                        const CachedURLResponsePtr& cached, std::optional<Clock::Date> fileDate)
        REQUIRES(mutex) {
        record->second.lastUse = ++useCounter;
        if (auto pending = pendingWrites.find(record->first); pending != pendingWrites.end())
            pending->second.entry.cached = cached;
        const auto current = record->second.newerDate  ? record->second.newerDate
                             : record->second.fileDate ? record->second.fileDate
                                                       : fileDate;
        if (current == cached->date())
            return;
        record->second.newerDate = cached->date();
        if (std::exchange(newerDatesQueued, true))
            return;
        DiskWriter::shared().writeAtEnd(*directory, [state = weak_from_this()] {
            if (auto alive = state.lock())
                alive->writeNewerDates();
        });
    }

    // A store that needs no disk write: the entry under `key` is queued, or on disk, with this
    // very answer but for its date. Told from what is at hand, without hashing or a file read.
    bool storesSameAnswer(const std::string& key, const CachedURLResponsePtr& cached,
                          const VaryValues& vary) REQUIRES(mutex) {
        if (auto pending = pendingStores.find(key); pending != pendingStores.end()) {
            DiskEntry& entry = pending->second.entry;
            if (entry.vary != vary || !sameAnswer(*entry.cached, *cached))
                return false;
            entry.cached = cached;  // the queued store takes the newest
            return true;
        }
        auto found = memoryIndex.find(key);
        if (found == memoryIndex.end() || found->second->name.empty())
            return false;
        const MemoryEntry& entry = *found->second;
        auto record = disk.find(entry.name);
        if (record == disk.end() ||
            entry.cached->storagePolicy() != CachedURLResponse::StoragePolicy::allowed ||
            entry.vary != vary || !sameAnswer(*entry.cached, *cached))
            return false;
        // Without a newer date, the file holds the memory's answer, date and all.
        takeSameAnswer(record, cached, entry.cached->date());
        return true;
    }

    // On the disk writer's queue, at the end: the files of equal answers stored again get the
    // newest date.
    void writeNewerDates() {
        veltra::MutexLock lock(mutex);
        newerDatesQueued = false;
        std::vector<std::string> names;
        for (const auto& [name, record] : disk) {
            if (record.newerDate)
                names.push_back(name);
        }
        for (const auto& name : names) {
            auto record = disk.find(name);
            if (record == disk.end() || !record->second.newerDate)
                continue;
            const Clock::Date date = *record->second.newerDate;
            veltra::MutexLock files(fileMutex);
            lock.unlock();
            auto text = readFile(*directory / name);
            const bool written = text && rewriteDate(*directory / name, *text, date);
            files.unlock();
            lock.lock();
            record = disk.find(name);
            if (written && record != disk.end() && record->second.newerDate == date) {
                record->second.newerDate.reset();
                record->second.fileDate = date;
            }
        }
    }

    // The cache goes: the dates kept for the end are written with the next batch instead.
    void handOverNewerDates() {
        veltra::MutexLock lock(mutex);
        if (!newerDatesQueued)
            return;
        DiskWriter::shared().write(*directory,
                                   [state = shared_from_this()] { state->writeNewerDates(); });
    }

    // Memory and the queue only: the disk part follows on the disk writer's queue.
    void storeLater(const std::string& key, const CachedURLResponsePtr& cached,
                    const VaryValues& vary) REQUIRES(mutex) {
        if (!directory)
            return;
        // Read now, before anything of this cache is queued (see loadDisk()); the folder is
        // made here too, never by the writer, which could make it again after it was deleted.
        loadDisk();
        makeDirectory();
        const std::uint64_t sequence = ++writeSequence;
        pendingStores.insert_or_assign(key, PendingWrite{sequence, DiskEntry{cached, vary, key}});
        DiskWriter::shared().write(*directory, [state = shared_from_this(), key, sequence] {
            state->storeQueued(key, sequence);
        });
    }

    // On the disk writer's queue: the disk part of a store made with storeLater(), unless a
    // later change of the entry replaced or removed it meanwhile.
    void storeQueued(const std::string& key, std::uint64_t sequence) {
        std::string meta;
        CachedURLResponsePtr cached;
        {
            veltra::MutexLock lock(mutex);
            auto found = pendingStores.find(key);
            if (found == pendingStores.end() || found->second.sequence != sequence)
                return;
            DiskEntry entry = std::move(found->second.entry);
            pendingStores.erase(found);
            cached = entry.cached;
            if (!storeOnDisk(key, cached, entry.vary, sequence, &meta))
                return;
        }
        writeQueued(hashedName(key), sequence, meta, cached->data());
    }

    // Before any other change of the entry under `key`: a store still queued for it is dropped.
    void dropPendingStore(const std::string& key) REQUIRES(mutex) { pendingStores.erase(key); }

    // On the disk writer's queue: the file of a queued write, unless a later change of the
    // entry replaced or removed it meanwhile. Lookups keep finding the entry in `pendingWrites`
    // until the file is in place.
    void writeQueued(const std::string& name, std::uint64_t sequence, const std::string& meta,
                     const Bytes& body) {
        auto isCurrent = [&]() REQUIRES(mutex) {
            auto found = pendingWrites.find(name);
            return found != pendingWrites.end() && found->second.sequence == sequence;
        };
        veltra::MutexLock lock(mutex);
        if (!isCurrent())
            return;
        // Written under the file lock alone: lookups go on meanwhile, and a later change of the
        // same file waits for this one.
        veltra::MutexLock files(fileMutex);
        lock.unlock();
        const bool written = writeEntryFile(*directory / name, meta, body);
        files.unlock();
        lock.lock();
        if (!isCurrent())
            return;
        if (!written) {
            directoryMade = false;  // made again by the next store, should it have gone
            return removeFromDisk(name);
        }
        pendingWrites.erase(name);
    }

    std::optional<DiskEntry> readFromDisk(const std::string& key) REQUIRES(mutex) {
        if (!directory)
            return std::nullopt;
        if (auto pending = pendingStores.find(key); pending != pendingStores.end())
            return pending->second.entry;
        loadDisk();
        const std::string name = hashedName(key);
        auto record = disk.find(name);
        if (record == disk.end())
            return std::nullopt;
        if (auto pending = pendingWrites.find(name); pending != pendingWrites.end()) {
            record->second.lastUse = ++useCounter;
            return pending->second.entry;
        }
        auto text = readFile(*directory / name);
        auto entry = text ? decodeEntry(*text, record->second.newerDate) : std::nullopt;
        if (!entry || entry->key != key) {
            removeFromDisk(name);
            return std::nullopt;
        }
        record->second.lastUse = ++useCounter;
        return entry;
    }
};

URLCache::URLCache(std::int64_t memoryCapacity, std::int64_t diskCapacity,
                   std::optional<std::string> diskPath)
    : state_(std::make_shared<State>()) {
    state_->memoryCapacity = std::max<std::int64_t>(memoryCapacity, 0);
    state_->diskCapacity = std::max<std::int64_t>(diskCapacity, 0);
    if (diskPath && !diskPath->empty() && diskCapacity > 0) {
        std::filesystem::path path(*diskPath);
        state_->directory = path.is_absolute() ? path : ApplicationHome::cachesDirectory() / path;
    }
}

URLCache::~URLCache() {
    state_->handOverNewerDates();
}

namespace {

// Both outlive static destruction: a load-loop thread may still consult the cache while exit runs.
veltra::Mutex& sharedMutex() {
    static NoDestructor<veltra::Mutex> mutex;
    return *mutex;
}
std::shared_ptr<URLCache>& sharedCache() {
    static NoDestructor<std::shared_ptr<URLCache>> cache;
    return *cache;
}

}  // namespace

std::shared_ptr<URLCache> URLCache::shared() {
    veltra::MutexLock lock(sharedMutex());
    auto& cache = sharedCache();
    if (!cache)
        cache = std::make_shared<URLCache>(512'000, 10'000'000, "URLCache");
    return cache;
}

void URLCache::setShared(std::shared_ptr<URLCache> cache) {
    veltra::MutexLock lock(sharedMutex());
    sharedCache() = std::move(cache);
}

std::optional<CachedURLResponsePtr> URLCache::responseAtHand(const URLRequest& request) {
    const std::string key = cacheKey(request);
    if (key.empty())
        return CachedURLResponsePtr{};
    veltra::MutexLock lock(state_->mutex);
    if (auto found = state_->memoryIndex.find(key); found != state_->memoryIndex.end()) {
        state_->memory.splice(state_->memory.begin(), state_->memory, found->second);
        const auto& entry = *found->second;
        return varyMatches(entry.vary, request) ? entry.cached : nullptr;
    }
    if (auto found = state_->pendingStores.find(key); found != state_->pendingStores.end()) {
        const auto& entry = found->second.entry;
        return varyMatches(entry.vary, request) ? entry.cached : nullptr;
    }
    if (!state_->directory || (state_->diskLoaded && !state_->disk.contains(hashedName(key))))
        return CachedURLResponsePtr{};
    return std::nullopt;
}

CachedURLResponsePtr URLCache::cachedResponse(const URLRequest& request) {
    if (auto atHand = URLCache::responseAtHand(request))
        return *atHand;
    const std::string key = cacheKey(request);
    veltra::MutexLock lock(state_->mutex);
    auto entry = state_->readFromDisk(key);
    if (!entry)
        return nullptr;
    auto cached = entry->cached;
    const bool matches = varyMatches(entry->vary, request);
    state_->storeInMemory(key, cached, std::move(entry->vary), hashedName(key));
    return matches ? cached : nullptr;
}

void URLCache::storeCachedResponse(CachedURLResponsePtr cachedResponse, const URLRequest& request) {
    store(std::move(cachedResponse), request, false);
}

void URLCache::storeCachedResponseWritingLater(CachedURLResponsePtr cachedResponse,
                                               const URLRequest& request) {
    store(std::move(cachedResponse), request, true);
}

void URLCache::store(CachedURLResponsePtr cachedResponse, const URLRequest& request, bool later) {
    const std::string key = cacheKey(request);
    if (!cachedResponse || !cachedResponse->response() || key.empty())
        return;
    auto vary = varyValues(*cachedResponse, request);
    veltra::MutexLock lock(state_->mutex);
    if (later && vary &&
        cachedResponse->storagePolicy() == CachedURLResponse::StoragePolicy::allowed &&
        state_->storesSameAnswer(key, cachedResponse, *vary)) {
        state_->refreshInMemory(key, std::move(cachedResponse), std::move(*vary));
        return;
    }
    state_->dropPendingStore(key);
    if (!vary || cachedResponse->storagePolicy() == CachedURLResponse::StoragePolicy::notAllowed) {
        state_->removeFromMemory(key);
        if (state_->directory) {
            state_->loadDisk();
            state_->removeFromDisk(hashedName(key));
        }
        return;
    }
    if (cachedResponse->storagePolicy() == CachedURLResponse::StoragePolicy::allowed) {
        // In memory first: the disk part tells the memory entry its file's name.
        state_->storeInMemory(key, cachedResponse, *vary);
        if (later)
            state_->storeLater(key, cachedResponse, *vary);
        else
            state_->storeOnDisk(key, cachedResponse, *vary, std::nullopt);
        return;
    }
    if (state_->directory) {
        state_->loadDisk();
        state_->removeFromDisk(hashedName(key));
    }
    state_->storeInMemory(key, std::move(cachedResponse), std::move(*vary));
}

void URLCache::removeCachedResponse(const URLRequest& request) {
    const std::string key = cacheKey(request);
    veltra::MutexLock lock(state_->mutex);
    state_->dropPendingStore(key);
    state_->removeFromMemory(key);
    if (state_->directory) {
        state_->loadDisk();
        state_->removeFromDisk(hashedName(key));
    }
}

void URLCache::removeAllCachedResponses() {
    veltra::MutexLock lock(state_->mutex);
    state_->pendingStores.clear();
    state_->memory.clear();
    state_->memoryIndex.clear();
    state_->memoryUsage = 0;
    if (state_->directory) {
        state_->loadDisk();
        while (!state_->disk.empty())
            state_->removeFromDisk(state_->disk.begin()->first);
    }
}

void URLCache::removeCachedResponses(Clock::Date since) {
    veltra::MutexLock lock(state_->mutex);
    std::vector<std::string> keys;
    for (const auto& entry : state_->memory) {
        if (entry.cached->date() >= since)
            keys.push_back(entry.key);
    }
    for (const auto& key : keys)
        state_->removeFromMemory(key);
    std::erase_if(state_->pendingStores,
                  [&](const auto& item) { return item.second.entry.cached->date() >= since; });
    if (!state_->directory)
        return;
    state_->loadDisk();
    std::vector<std::string> names;
    for (const auto& [name, record] : state_->disk) {
        if (auto pending = state_->pendingWrites.find(name);
            pending != state_->pendingWrites.end()) {
            if (pending->second.entry.cached->date() >= since)
                names.push_back(name);
            continue;
        }
        auto text = readFile(*state_->directory / name);
        auto entry = text ? decodeEntry(*text, record.newerDate) : std::nullopt;
        if (!entry || entry->cached->date() >= since)
            names.push_back(name);
    }
    for (const auto& name : names)
        state_->removeFromDisk(name);
}

std::int64_t URLCache::memoryCapacity() const {
    veltra::MutexLock lock(state_->mutex);
    return state_->memoryCapacity;
}

void URLCache::setMemoryCapacity(std::int64_t capacity) {
    veltra::MutexLock lock(state_->mutex);
    state_->memoryCapacity = std::max<std::int64_t>(capacity, 0);
    state_->trimMemory();
}

std::int64_t URLCache::diskCapacity() const {
    veltra::MutexLock lock(state_->mutex);
    return state_->diskCapacity;
}

void URLCache::setDiskCapacity(std::int64_t capacity) {
    veltra::MutexLock lock(state_->mutex);
    state_->diskCapacity = std::max<std::int64_t>(capacity, 0);
    if (state_->directory) {
        state_->loadDisk();
        state_->trimDisk();
    }
}

std::int64_t URLCache::currentMemoryUsage() const {
    veltra::MutexLock lock(state_->mutex);
    return state_->memoryUsage;
}

std::int64_t URLCache::currentDiskUsage() const {
    veltra::MutexLock lock(state_->mutex);
    if (state_->directory)
        state_->loadDisk();
    return state_->diskUsage;
}

std::optional<std::filesystem::path> URLCache::diskDirectory() const {
    return state_->directory;
}

std::size_t urlCacheFilesWrittenForTesting() {
    return urlcache::filesWrittenCount().load(std::memory_order_relaxed);
}

void waitForURLCacheBatchesForTesting() {
    DiskWriter::shared().waitForBatches();
}
