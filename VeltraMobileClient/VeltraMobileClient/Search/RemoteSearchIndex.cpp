#include "VeltraMobileClient/VeltraMobileClient/Search/RemoteSearchIndex.h"

#include <boost/json.hpp>

#include <chrono>
#include <cstdio>
#include <utility>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/PropertyListJSON.h"
#include "Platform/URLLoading/URLError.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormTextField.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchRecords.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPRequest.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPResponse.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"

std::shared_ptr<RemoteSearchIndex> RemoteSearchIndex::make(
    std::shared_ptr<VKTHTTPSession> session) {
    return std::make_shared<RemoteSearchIndex>(
        Token{}, session ? std::move(session) : VKTHTTPSession::shared());
}

RemoteSearchIndex::RemoteSearchIndex(Token, std::shared_ptr<VKTHTTPSession> session)
    : session_(std::move(session)), queue_(DispatchQueue::make(queueLabel)) {}

RemoteSearchIndex::~RemoteSearchIndex() {
    if (pendingQuery_)
        pendingQuery_->cancel();
}

std::string RemoteSearchIndex::description() const {
    char text[64];
    std::snprintf(text, sizeof text, "<RemoteSearchIndex: %p>", static_cast<const void*>(this));
    return text;
}

URL RemoteSearchIndex::resultsURL(const URL& serviceURL, const std::string& phrase,
                                  const std::vector<std::shared_ptr<SearchCategory>>& categories,
                                  const std::optional<std::string>& channelId) {
    const URL url = serviceURL.appendingPathComponent(resultsPath);
    std::string ids;
    for (const auto& category : categories) {
        if (!category->id)
            continue;
        ids += (ids.empty() ? "" : ",") + *category->id;
    }
    std::vector<URLQueryItem> items{{"phrase", phrase}, {"categories", ids}};
    if (channelId)
        items.push_back({"channelId", *channelId});
    URLComponents components(url);
    components.setQueryItems(std::move(items));
    return components.url().value_or(url);
}

void RemoteSearchIndex::find(const std::string& phrase,
                             const std::vector<std::shared_ptr<SearchCategory>>& categories,
                             Completion completion) {
    queue_->async([self = shared_from_this(), phrase, categories,
                   completion = std::move(completion)]() mutable {
        ++self->generation_;
        if (self->pendingQuery_)
            self->pendingQuery_->cancel();
        if (self->task_)
            std::exchange(self->task_, nullptr)->cancel();
        if (graphemeCount(phrase) <
            static_cast<std::size_t>(std::max(0, self->minimumPhraseLength())))
            return completion(std::vector<std::shared_ptr<SearchResult>>(), nullptr);
        const auto& veltra = VKTVeltra::shared();
        const auto serviceURL = veltra->serviceURL();
        if (!serviceURL)
            return completion(std::nullopt, std::make_shared<URLError>(URLError::badURL));
        VKTLogDebug(*self, [] { return "Queueing request for remote results."; });
        const auto delay = std::chrono::milliseconds(static_cast<int>(startDelay * 100));
        self->pendingQuery_ = DispatchQueue::main()->asyncAfter(
            delay, [weakSelf = self->weak_from_this(), generation = self->generation_,
                    url = resultsURL(*serviceURL, phrase, categories, veltra->channelId()),
                    categories, completion = std::move(completion)]() mutable {
                if (auto self = weakSelf.lock())
                    self->send(generation, url, categories, std::move(completion));
            });
    });
}

void RemoteSearchIndex::send(std::uint64_t generation, const URL& url,
                             const std::vector<std::shared_ptr<SearchCategory>>& categories,
                             Completion completion) {
    auto request =
        std::make_shared<VKTHTTPRequest>(VKTHTTPRequest::Method::get, url, requestTimeout);
    auto task = session_->send<VKTHTTPResponse>(
        request, [weakSelf = weak_from_this(), categories,
                  completion](Result<std::shared_ptr<VKTHTTPResponse>> response) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            Result<std::string> body = std::string();
            if (!response) {
                body = response.error();
            } else if (response.value()->statusCode() >= 400) {
                body = ErrorPtr(std::make_shared<URLError>(URLError::badServerResponse));
            } else if (const auto& bytes = response.value()->body()) {
                body = std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
            }
            self->queue_->async([self, body = std::move(body), categories, completion] {
                self->answer(body, categories, completion);
            });
        });
    // A search that came after this one was queued keeps it from leaving.
    queue_->async([self = shared_from_this(), generation, task = std::move(task)] {
        if (generation != self->generation_)
            return task->cancel();
        self->task_ = task;
        task->resume();
    });
}

void RemoteSearchIndex::answer(Result<std::string> body,
                               const std::vector<std::shared_ptr<SearchCategory>>& categories,
                               const Completion& completion) {
    if (!body)
        return completion(std::nullopt, body.error());
    boost::system::error_code parseError;
    const auto json = boost::json::parse(body.value(), parseError);
    auto items = parseError ? Result<std::vector<SearchWorkItem>>(ErrorPtr(
                                  std::make_shared<URLError>(URLError::cannotParseResponse)))
                            : SearchWorkItem::listFromJSON(json);
    if (!items)
        return completion(std::nullopt, items.error());
    VKTLogDebug(*this,
                [&] { return "Found " + std::to_string(items.value().size()) + " results."; });
    std::map<std::string, std::shared_ptr<SearchCategory>> byID;
    for (const auto& category : categories) {
        if (category->id)
            byID[*category->id] = category;
    }
    std::vector<std::shared_ptr<SearchResult>> results;
    for (auto& item : items.value()) {
        std::shared_ptr<SearchCategory> category;
        if (item.categoryID) {
            if (const auto it = byID.find(*item.categoryID); it != byID.end())
                category = it->second;
        }
        if (!category)
            category = std::make_shared<SearchCategory>(std::nullopt, "", item.iconID);
        results.push_back(std::make_shared<SearchResult>(item.id, std::move(category), item.title,
                                                         item.subtitle));
        userInfoByID_[item.id] = std::move(item.userInfo);
    }
    completion(std::move(results), nullptr);
}

std::optional<PropertyList> RemoteSearchIndex::userInfo(const SearchResult& result) {
    std::optional<PropertyList> info;
    queue_->sync([&] {
        const auto it = userInfoByID_.find(result.id);
        const std::string text = it == userInfoByID_.end() ? std::string() : it->second;
        userInfoByID_.clear();
        boost::system::error_code parseError;
        const auto json = boost::json::parse(text, parseError);
        if (parseError || !(json.is_object() || json.is_array())) {
            VKTLogError(*this, [&] {
                return "Fetch failed with error: " +
                       (parseError ? parseError.message() : std::string("not a JSON container")) +
                       ".";
            });
            return;
        }
        info = propertyListFromJSON(json);
    });
    return info;
}
