#pragma once
// A cache of responses to URL loads: a memory part and a disk part (under the application's
// Caches folder), each bounded, least recently used first out. The lookup is virtual so that a
// subclass can answer some requests itself. Freshness is judged by the session that consults
// it, not here. Thread-safe.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Error.h"
#include "Platform/URLLoading/URLRequest.h"
#include "Platform/URLLoading/URLResponse.h"

class CachedURLResponse {
  public:
    enum class StoragePolicy : unsigned { allowed = 0, allowedInMemoryOnly = 1, notAllowed = 2 };

    // `date` is when the response arrived; it ages the response. Now when not given.
    CachedURLResponse(URLResponsePtr response, Bytes data, UserInfo userInfo = {},
                      StoragePolicy storagePolicy = StoragePolicy::allowed,
                      std::optional<Clock::Date> date = std::nullopt);

    const URLResponsePtr& response() const { return response_; }
    const Bytes& data() const { return data_; }
    const UserInfo& userInfo() const { return userInfo_; }
    StoragePolicy storagePolicy() const { return storagePolicy_; }
    Clock::Date date() const { return date_; }

  private:
    URLResponsePtr response_;
    Bytes data_;
    UserInfo userInfo_;
    StoragePolicy storagePolicy_;
    Clock::Date date_;
};

using CachedURLResponsePtr = std::shared_ptr<const CachedURLResponse>;

class URLCache {
  public:
    // 512,000 bytes of memory and 10,000,000 bytes of disk under Caches/"URLCache".
    static std::shared_ptr<URLCache> shared();
    static void setShared(std::shared_ptr<URLCache> cache);

    // `diskPath` is a folder name under the application's Caches folder (or an absolute path);
    // nothing, or a disk capacity of 0, keeps the cache in memory only.
    URLCache(std::int64_t memoryCapacity, std::int64_t diskCapacity,
             std::optional<std::string> diskPath);
    virtual ~URLCache();
    URLCache(const URLCache&) = delete;
    URLCache& operator=(const URLCache&) = delete;

    // The stored response for the request's URL (without its fragment), when the request's
    // header fields match those the response varies on. Any method may be asked; only GET
    // responses are stored by sessions.
    virtual CachedURLResponsePtr cachedResponse(const URLRequest& request);
    // The answer of cachedResponse() when it can be given without reading a file: the response
    // held in memory, or none when the disk holds none for the request either. Nothing when only
    // the disk can tell. Sessions ask this on their loading thread before they ask
    // cachedResponse() on another; a subclass that answers otherwise than the memory and disk
    // parts overrides both.
    virtual std::optional<CachedURLResponsePtr> responseAtHand(const URLRequest& request);
    virtual void storeCachedResponse(CachedURLResponsePtr cachedResponse,
                                     const URLRequest& request);
    // What sessions store through: the response is found at once, as after
    // storeCachedResponse(), but its file is written (in the same atomic way) on the cache's own
    // queue afterwards, so that the load it came from does not wait for the disk. A later
    // store, removal or synchronous store of the same response wins over a write still queued.
    // An answer equal to the stored one but for its date (status, header lines and body) queues
    // no write: lookups take its date at once, its file when the process ends through its end
    // steps, when the cache goes or when another cache reads the folder.
    virtual void storeCachedResponseWritingLater(CachedURLResponsePtr cachedResponse,
                                                 const URLRequest& request);
    virtual void removeCachedResponse(const URLRequest& request);
    virtual void removeAllCachedResponses();
    virtual void removeCachedResponses(Clock::Date since);

    std::int64_t memoryCapacity() const;
    void setMemoryCapacity(std::int64_t capacity);
    std::int64_t diskCapacity() const;
    void setDiskCapacity(std::int64_t capacity);
    std::int64_t currentMemoryUsage() const;
    std::int64_t currentDiskUsage() const;
    // The folder of the disk part, if any.
    std::optional<std::filesystem::path> diskDirectory() const;

  private:
    struct State;
    void store(CachedURLResponsePtr cachedResponse, const URLRequest& request, bool later);

    std::shared_ptr<State> state_;  // shared with the writes still queued
};
