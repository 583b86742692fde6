#pragma once
// The search index that the server provides as a search cache, used when the client store is
// not: a refresh downloads the cache and indexes it in an encrypted full-text database in the
// caches folder, which a search asks for at most 256 results ranked by relevance. A database
// file deleted while the index lives is made again, empty until the next refresh.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/URL.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchIndex.h"

class DispatchQueue;
class FileDeletionWatch;
class VKTHTTPSession;
class VKTSQLiteConnection;
struct SearchWorkItem;

class LocalSearchIndex final : public SearchIndex,
                               public std::enable_shared_from_this<LocalSearchIndex> {
  public:
    static constexpr const char* queueLabel = "com.veltra.LocalSearchIndex";
    static constexpr const char* cachePath = "mobile/v1/search/cache";
    static constexpr double requestTimeout = 60;
    static constexpr const char* errorDomain = "com.veltra.LocalSearchIndex";
    static constexpr const char* databasePath =
        "com.veltra.VeltraMobileClient/Search/LocalCache.db";
    static constexpr const char* keyName = "__local_search";
    static constexpr int resultLimit = 256;

    static std::shared_ptr<LocalSearchIndex> make(std::shared_ptr<VKTHTTPSession> session);

    struct Token {};
    // Opens the database on the calling thread; make() then watches its file.
    LocalSearchIndex(Token, std::shared_ptr<VKTHTTPSession> session);
    ~LocalSearchIndex();

    // The service URL with the cache's path, and "channelId" when a channel is set.
    static URL cacheURL(const URL& serviceURL, const std::optional<std::string>& channelId);

    // Returns at once. Without a service URL completes with false and sends nothing; otherwise
    // downloads the cache and, when it is a list of items, replaces the table with them in one
    // transaction (a failure keeps the previous table). The completion runs on the index's
    // queue, or on the session's after a failed download.
    void refresh(std::function<void(bool)> completion = nullptr);

    // The number of items the last successful refresh indexed. Never waits for the queue, which
    // waits for the main thread while a download is sent.
    std::size_t downloadedItemCount() const;
    // The database file of every index; removeFiles() deletes its folder.
    static std::filesystem::path databaseURL();
    static void removeFiles();

    void find(const std::string& phrase,
              const std::vector<std::shared_ptr<SearchCategory>>& categories,
              Completion completion) override;
    std::optional<PropertyList> userInfo(const SearchResult& result) override;
    std::string kind() const override { return offlineSessionKind; }

    const std::shared_ptr<VKTHTTPSession>& session() const { return session_; }
    const std::shared_ptr<DispatchQueue>& queue() const { return queue_; }
    // "<LocalSearchIndex: 0x...>", the tag of its log lines.
    std::string description() const;

  private:
    // On the queue; whether the connection is open.
    bool openDatabase();
    void watchDatabaseFile();
    bool reindex(const std::vector<SearchWorkItem>& items);

    // Set at construction, read-only after: not guarded.
    std::shared_ptr<VKTHTTPSession> session_;
    // Set at construction, read-only after: not guarded.
    std::shared_ptr<DispatchQueue> queue_;
    // Queue only (queue_): opened by make(), then used, dropped and opened again there.
    std::shared_ptr<VKTSQLiteConnection> connection_;
    // Set by make() before the index is handed out, read-only after: not guarded.
    std::unique_ptr<FileDeletionWatch> databaseWatch_;
    mutable veltra::Mutex mutex_;
    std::size_t downloadedItemCount_ GUARDED_BY(mutex_) = 0;  // under mutex_
};
