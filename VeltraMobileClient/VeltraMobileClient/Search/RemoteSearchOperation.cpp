/*
 * Builds the search request, sends it and keeps the decoded items for the index to read. make
 * links the session's answer to complete, which either finishes the operation with an error or
 * stores the items and then finishes it. The items may be read on another thread than the one that
 * stores them, so mutex_ guards them.
 */
#include "VeltraMobileClient/VeltraMobileClient/Search/RemoteSearchOperation.h"

#include <utility>

#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationConditions.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"

URL RemoteSearchRequest::resultsURL(const std::string& phrase,
                                    const std::vector<std::shared_ptr<SearchCategory>>& categories,
                                    const URL& serviceURL,
                                    const std::optional<std::string>& channelID) {
    const URL url = serviceURL.appendingPathComponent(resultsPath);
    std::string ids;
    for (const auto& category : categories) {
        if (!category->id)
            continue;
        // The comma goes in front of each id but the first: the categories "a", one without an id,
        // and "b" give "a,b".
        ids += (ids.empty() ? "" : ",") + *category->id;
    }
    std::vector<URLQueryItem> items{{"phrase", phrase}, {"categories", ids}};
    if (channelID)
        items.push_back({"channelId", *channelID});
    URLComponents components(url);
    components.setQueryItems(std::move(items));
    // If the components form no URL, the request goes to the bare path without its query.
    return components.url().value_or(url);
}

RemoteSearchRequest::RemoteSearchRequest(
    const std::string& phrase, const std::vector<std::shared_ptr<SearchCategory>>& categories,
    const URL& serviceURL, const std::optional<std::string>& channelID)
    : VKTHTTPRequest(Method::get, resultsURL(phrase, categories, serviceURL, channelID), timeout) {}

RemoteSearchItems RemoteSearchItems::decode(const boost::json::value& json) {
    auto items = SearchWorkItem::listFromJSON(json);
    // The reader returns its failure as a value; it is thrown here because decode returns plain
    // items.
    if (!items)
        throw Error(*items.error());
    return {std::move(items.value())};
}

std::shared_ptr<RemoteSearchOperation> RemoteSearchOperation::make(
    const std::string& phrase, const std::vector<std::shared_ptr<SearchCategory>>& categories,
    const URL& serviceURL, const std::optional<std::string>& channelID,
    const std::shared_ptr<VKTHTTPSession>& session) {
    auto operation = std::make_shared<RemoteSearchOperation>();
    // The operation comes first because the response handler refers to it. The handler holds it
    // weakly: the operation keeps the task, so a strong reference could make the two keep each
    // other alive. An answer for an operation that is gone is dropped.
    std::weak_ptr<RemoteSearchOperation> weak = operation;
    operation->setTask(session->send<VKTJSONResponse<RemoteSearchItems>>(
        std::make_shared<RemoteSearchRequest>(phrase, categories, serviceURL, channelID),
        [weak](Result<std::shared_ptr<VKTJSONResponse<RemoteSearchItems>>> response) {
            if (auto self = weak.lock())
                self->complete(std::move(response));
        }));
    operation->addCondition(std::make_shared<VKTNoCancelledDependencies>());
    operation->addCondition(std::make_shared<VKTNoFailedDependencies>());
    return operation;
}

RemoteSearchOperation::~RemoteSearchOperation() {
    VKTLogVerbose(description(), "Deinitializing");
}

// Returns a copy made under the lock, so the caller can go on using it without holding mutex_.
std::optional<std::vector<SearchWorkItem>> RemoteSearchOperation::items() const {
    veltra::MutexLock lock(mutex_);
    return items_;
}

void RemoteSearchOperation::complete(
    Result<std::shared_ptr<VKTJSONResponse<RemoteSearchItems>>> response) {
    // Two failures are told apart: no usable response at all, and a response whose body could not
    // be decoded. Both leave items_ empty.
    if (!response)
        return finishWithError(response.error());
    const auto& body = response.value()->jsonBody();
    if (!body)
        return finishWithError(body.error());
    {
        // The items are stored before finish, so whoever reacts to the end finds them. The inner
        // scope releases mutex_ first, so that code run by finish can call items() without
        // deadlock.
        veltra::MutexLock lock(mutex_);
        items_ = body.value().items;
    }
    finish();
}
