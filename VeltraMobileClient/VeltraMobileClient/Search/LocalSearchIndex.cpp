#include "VeltraMobileClient/VeltraMobileClient/Search/LocalSearchIndex.h"

#include <boost/json.hpp>

#include <cstdio>
#include <utility>

#include "Platform/Foundation/Dispatch.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPRequest.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPResponse.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"

namespace {

// The body when it is a JSON array of objects, as the cache's items are.
Result<std::size_t> itemCount(const std::string& body) {
    boost::system::error_code error;
    const auto json = boost::json::parse(body, error);
    if (error || !json.is_array())
        return makeError(LocalSearchIndex::errorDomain, 2,
                         "The search cache is not a list of items.");
    for (const auto& item : json.get_array()) {
        if (!item.is_object())
            return makeError(LocalSearchIndex::errorDomain, 2,
                             "The search cache is not a list of items.");
    }
    return json.get_array().size();
}

}  // namespace

std::shared_ptr<LocalSearchIndex> LocalSearchIndex::make(std::shared_ptr<VKTHTTPSession> session) {
    return std::make_shared<LocalSearchIndex>(Token{}, std::move(session));
}

LocalSearchIndex::LocalSearchIndex(Token, std::shared_ptr<VKTHTTPSession> session)
    : session_(std::move(session)), queue_(DispatchQueue::make(queueLabel)) {}

std::string LocalSearchIndex::description() const {
    char text[64];
    std::snprintf(text, sizeof text, "<LocalSearchIndex: %p>", static_cast<const void*>(this));
    return text;
}

URL LocalSearchIndex::cacheURL(const URL& serviceURL, const std::optional<std::string>& channelId) {
    const URL url = serviceURL.appendingPathComponent(cachePath);
    if (!channelId)
        return url;
    URLComponents components(url);
    components.setQueryItems(std::vector<URLQueryItem>{{"channelId", *channelId}});
    return components.url().value_or(url);
}

void LocalSearchIndex::refresh(std::function<void(bool)> completion) {
    const auto finish = [completion](bool success) {
        if (completion)
            completion(success);
    };
    queue_->async([self = shared_from_this(), finish] {
        const auto& veltra = VKTVeltra::shared();
        const auto serviceURL = veltra->serviceURL();
        if (!serviceURL)
            return finish(false);
        auto request = std::make_shared<VKTHTTPRequest>(VKTHTTPRequest::Method::get,
                                                        cacheURL(*serviceURL, veltra->channelId()),
                                                        requestTimeout);
        auto task = self->session_->send<VKTHTTPResponse>(
            request, [self, finish](Result<std::shared_ptr<VKTHTTPResponse>> response) {
                std::string body;
                if (response) {
                    if (const auto& bytes = response.value()->body())
                        body.assign(reinterpret_cast<const char*>(bytes->data()), bytes->size());
                }
                auto count = response ? itemCount(body) : Result<std::size_t>(response.error());
                if (!count) {
                    VKTLogError(*self, [&] {
                        return "Fetching cache failed with error: " +
                               count.error()->localizedDescription() + ".";
                    });
                    return finish(false);
                }
                self->queue_->async(
                    [self, finish, body = std::move(body), count = count.value()]() mutable {
                        std::lock_guard lock(self->mutex_);
                        self->downloadedCache_ = std::move(body);
                        self->downloadedItemCount_ = count;
                        finish(true);
                    });
            });
        task->resume();
    });
}

std::optional<std::string> LocalSearchIndex::downloadedCache() const {
    std::lock_guard lock(mutex_);
    return downloadedCache_;
}

std::size_t LocalSearchIndex::downloadedItemCount() const {
    std::lock_guard lock(mutex_);
    return downloadedItemCount_;
}

void LocalSearchIndex::find(const std::string&, const std::vector<std::shared_ptr<SearchCategory>>&,
                            Completion completion) {
    queue_->async([completion = std::move(completion)] {
        if (completion)
            completion(std::nullopt, makeError(errorDomain, 1,
                                               "The downloaded search index cannot be searched."));
    });
}

std::optional<PropertyList> LocalSearchIndex::userInfo(const SearchResult&) {
    return std::nullopt;
}
