#pragma once
// The server's search and the operation that runs it: GET "mobile/v1/search/results" below the
// service URL with the phrase, the ids of the categories and the channel, answered by a list of
// search items. A transport or HTTP failure, or a body that is no such list, finishes the
// operation with that error; otherwise it holds the items.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchRecords.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPRequest.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSessionTaskOperation.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTJSONResponse.h"

class VKTHTTPSession;

class RemoteSearchRequest final : public VKTHTTPRequest {
  public:
    static constexpr const char* resultsPath = "mobile/v1/search/results";
    static constexpr double timeout = 60;

    // "phrase", "categories" (the ids of those that have one, joined with ",", present even when
    // empty) and "channelId" when there is one, in that order.
    RemoteSearchRequest(const std::string& phrase,
                        const std::vector<std::shared_ptr<SearchCategory>>& categories,
                        const URL& serviceURL, const std::optional<std::string>& channelID);
    static URL resultsURL(const std::string& phrase,
                          const std::vector<std::shared_ptr<SearchCategory>>& categories,
                          const URL& serviceURL, const std::optional<std::string>& channelID);
};

// The answer's body: the items in the server's order.
struct RemoteSearchItems {
    std::vector<SearchWorkItem> items;
    // Throws the reading error of a body that is no list of items.
    static RemoteSearchItems decode(const boost::json::value& json);
};

class RemoteSearchOperation final
    : public VKTHTTPSessionTaskOperation<RemoteSearchRequest, VKTJSONResponse<RemoteSearchItems>> {
  public:
    // The request is sent through `session` when the operation runs; the operation waits for no
    // cancelled or failed dependency.
    static std::shared_ptr<RemoteSearchOperation> make(
        const std::string& phrase, const std::vector<std::shared_ptr<SearchCategory>>& categories,
        const URL& serviceURL, const std::optional<std::string>& channelID,
        const std::shared_ptr<VKTHTTPSession>& session);
    RemoteSearchOperation() = default;
    ~RemoteSearchOperation() override;

    // None until the operation succeeded.
    std::optional<std::vector<SearchWorkItem>> items() const;

  private:
    void complete(Result<std::shared_ptr<VKTJSONResponse<RemoteSearchItems>>> response);

    mutable veltra::Mutex mutex_;
    std::optional<std::vector<SearchWorkItem>> items_ GUARDED_BY(mutex_);
};
