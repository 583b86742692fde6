#pragma once
// The icons of search categories and results, downloaded from the server once per id: requests
// for an id being downloaded share that download, and the images stay in a memory cache bounded
// by the total size of their downloaded bytes (least recently used go first). A failed or
// non-image download keeps nothing, so the next request tries again.

#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/URL.h"

class DispatchQueue;
class UIImage;
class VKTHTTPSession;

class SearchIconCache final : public std::enable_shared_from_this<SearchIconCache> {
  public:
    static constexpr const char* queueLabel = "com.veltra.VeltraMobileClient.SearchIconCache";
    static constexpr const char* iconsPath = "mobile/v1/search/icons/";
    static constexpr double requestTimeout = 60;
    static constexpr std::size_t defaultTotalCostLimit = 8 * 1024 * 1024;
    using Completion = std::function<void(std::shared_ptr<UIImage> icon, ErrorPtr error)>;

    // Made on first use, over the shared HTTP session.
    static const std::shared_ptr<SearchIconCache>& shared();
    static std::shared_ptr<SearchIconCache> make(
        std::shared_ptr<VKTHTTPSession> session,
        std::size_t totalCostLimit = defaultTotalCostLimit);
    struct Token {};
    SearchIconCache(Token, std::shared_ptr<VKTHTTPSession> session, std::size_t totalCostLimit);

    // The service URL with the icons path and the standard Base64 of the id (its "/" separate
    // path segments).
    static URL iconURL(const URL& serviceURL, const std::string& iconID);

    // Returns at once. Completes on the cache's queue or the session's; no service URL gives
    // the bad-URL error, a body that is no image neither icon nor error.
    void icon(const std::string& iconID, Completion completion);

    // The bytes the cached images were downloaded from; waits for the queue.
    std::size_t totalCost() const;
    // Empties the memory cache; waits for the queue.
    void removeAll();

  private:
    struct Entry {
        std::shared_ptr<UIImage> image;
        std::size_t cost = 0;
        std::list<std::string>::iterator use;
    };
    void download(const std::string& iconID, const URL& url);
    void finish(const std::string& iconID, std::shared_ptr<UIImage> image, std::size_t cost,
                ErrorPtr error);
    void store(const std::string& iconID, std::shared_ptr<UIImage> image, std::size_t cost);

    std::shared_ptr<VKTHTTPSession> session_;
    std::shared_ptr<DispatchQueue> queue_;
    std::size_t totalCostLimit_;
    // On queue_.
    std::map<std::string, Entry> cache_;
    std::list<std::string> uses_;  // most recent first
    std::size_t totalCost_ = 0;
    std::map<std::string, std::vector<Completion>> waiting_;
};
