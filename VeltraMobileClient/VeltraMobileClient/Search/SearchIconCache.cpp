/*
 * Serves icons by id from memory or the server, with its bookkeeping confined to one dispatch
 * queue. A request is answered from the cache, joins the waiters of a running download, or starts
 * one. The response arrives on the session's side and hops back to the queue, where the image is
 * stored and the waiters are called.
 */
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchIconCache.h"

#include <utility>

#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/URLLoading/URLError.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPRequest.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPResponse.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"

const std::shared_ptr<SearchIconCache>& SearchIconCache::shared() {
    static const NoDestructor<std::shared_ptr<SearchIconCache>> cache(
        make(VKTHTTPSession::shared()));
    return *cache;
}

std::shared_ptr<SearchIconCache> SearchIconCache::make(std::shared_ptr<VKTHTTPSession> session,
                                                       std::size_t totalCostLimit) {
    return std::make_shared<SearchIconCache>(Token{}, std::move(session), totalCostLimit);
}

SearchIconCache::SearchIconCache(Token, std::shared_ptr<VKTHTTPSession> session,
                                 std::size_t totalCostLimit)
    : session_(std::move(session)),
      queue_(DispatchQueue::make(queueLabel)),
      totalCostLimit_(totalCostLimit) {}

// The id is encoded byte by byte: "abc" becomes "YWJj" at the end of the icons path.
URL SearchIconCache::iconURL(const URL& serviceURL, const std::string& iconID) {
    const std::vector<std::uint8_t> bytes(iconID.begin(), iconID.end());
    return serviceURL.appendingPathComponent(std::string(iconsPath) + base64Encode(bytes));
}

void SearchIconCache::icon(const std::string& iconID, Completion completion) {
    queue_->async([self = shared_from_this(), iconID, completion = std::move(completion)] {
        if (const auto it = self->cache_.find(iconID); it != self->cache_.end()) {
            // Splicing moves the id to the front without invalidating the iterator kept in its
            // entry.
            self->uses_.splice(self->uses_.begin(), self->uses_, it->second.use);
            return completion(it->second.image, nullptr);
        }
        if (const auto it = self->waiting_.find(iconID); it != self->waiting_.end())
            return it->second.push_back(completion);
        const auto serviceURL = VKTVeltra::shared()->serviceURL();
        if (!serviceURL)
            return completion(nullptr, std::make_shared<URLError>(URLError::badURL));
        // Registered before the download starts, so that the next request for this id finds the
        // entry and joins it.
        self->waiting_[iconID].push_back(completion);
        self->download(iconID, iconURL(*serviceURL, iconID));
    });
}

// Sends one request and reduces its outcome to an image with its cost, an error, or neither. It
// holds the cache weakly while waiting; if the cache is gone, the response is dropped.
void SearchIconCache::download(const std::string& iconID, const URL& url) {
    auto request =
        std::make_shared<VKTHTTPRequest>(VKTHTTPRequest::Method::get, url, requestTimeout);
    auto task = session_->send<VKTHTTPResponse>(
        request,
        [weakSelf = weak_from_this(), iconID](Result<std::shared_ptr<VKTHTTPResponse>> response) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            std::shared_ptr<UIImage> image;
            std::size_t cost = 0;
            ErrorPtr error;
            if (!response) {
                error = response.error();
            } else if (response.value()->statusCode() >= 400) {
                error = std::make_shared<URLError>(URLError::fileDoesNotExist);
            } else if (const auto& body = response.value()->body(); body && !body->empty()) {
                image = UIImage::imageWithData(*body);
                cost = body->size();
            }
            self->queue_->async(
                [self, iconID, image = std::move(image), cost, error = std::move(error)]() mutable {
                    self->finish(iconID, std::move(image), cost, std::move(error));
                });
        });
    task->resume();
}

// Runs on queue_. The waiters are taken out first, so the id no longer counts as downloading and a
// later request after a failure starts afresh.
void SearchIconCache::finish(const std::string& iconID, std::shared_ptr<UIImage> image,
                             std::size_t cost, ErrorPtr error) {
    auto waiting = std::move(waiting_[iconID]);
    waiting_.erase(iconID);
    if (image)
        store(iconID, image, cost);
    for (const auto& completion : waiting)
        completion(image, error);
}

// The id is never already cached here, because a download starts only for an id that is neither
// cached nor awaited.
void SearchIconCache::store(const std::string& iconID, std::shared_ptr<UIImage> image,
                            std::size_t cost) {
    // An icon larger than the whole limit is handed out but never kept.
    if (cost > totalCostLimit_)
        return;
    // Evicts from the least recently used end until the newcomer fits. With a limit of 100, icons
    // of 60 (oldest) and 30 and a new one of 20, 110 is too much; dropping the 60 leaves 30, and
    // the total becomes 50.
    while (totalCost_ + cost > totalCostLimit_ && !uses_.empty()) {
        const auto oldest = cache_.find(uses_.back());
        totalCost_ -= oldest->second.cost;
        cache_.erase(oldest);
        uses_.pop_back();
    }
    uses_.push_front(iconID);
    cache_[iconID] = {std::move(image), cost, uses_.begin()};
    totalCost_ += cost;
}

// Must not be called on queue_, for instance from a completion running there, as it would wait for
// itself.
std::size_t SearchIconCache::totalCost() const {
    std::size_t cost = 0;
    queue_->sync([&] { cost = totalCost_; });
    return cost;
}

// Running downloads keep their waiters and still store their icons when they finish, so the cache
// may fill again afterwards.
void SearchIconCache::removeAll() {
    queue_->sync([&] {
        cache_.clear();
        uses_.clear();
        totalCost_ = 0;
    });
}
