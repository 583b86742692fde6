#pragma once
// The search index that the server provides as a search cache, used when the client store is
// not: a refresh downloads the cache again and keeps it. Searching the kept cache is not part of
// this form yet: a search fails with an error.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Foundation/URL.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchIndex.h"

class DispatchQueue;
class VKTHTTPSession;

class LocalSearchIndex final : public SearchIndex,
                               public std::enable_shared_from_this<LocalSearchIndex> {
  public:
    static constexpr const char* queueLabel = "com.veltra.LocalSearchIndex";
    static constexpr const char* cachePath = "mobile/v1/search/cache";
    static constexpr double requestTimeout = 60;
    static constexpr const char* errorDomain = "com.veltra.LocalSearchIndex";

    static std::shared_ptr<LocalSearchIndex> make(std::shared_ptr<VKTHTTPSession> session);

    struct Token {};
    LocalSearchIndex(Token, std::shared_ptr<VKTHTTPSession> session);

    // The service URL with the cache's path, and "channelId" when a channel is set.
    static URL cacheURL(const URL& serviceURL, const std::optional<std::string>& channelId);

    // Returns at once. Without a service URL completes with false and sends nothing; otherwise
    // downloads the cache and keeps it when it is a list of items. The completion runs on the
    // index's queue, or on the session's after a failed download.
    void refresh(std::function<void(bool)> completion = nullptr);

    // The kept cache (the server's JSON text) and its number of items. They never wait for the
    // queue, which waits for the main thread while a download is sent.
    std::optional<std::string> downloadedCache() const;
    std::size_t downloadedItemCount() const;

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
    std::shared_ptr<VKTHTTPSession> session_;
    std::shared_ptr<DispatchQueue> queue_;
    mutable std::mutex mutex_;
    std::optional<std::string> downloadedCache_;  // under mutex_
    std::size_t downloadedItemCount_ = 0;         // under mutex_
};
