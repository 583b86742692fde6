#pragma once
// The search index that asks the server. Typing sends one request per pause: every search
// cancels the one before (its delayed request, and its operation when one runs), and a request
// leaves only after a short delay on the main queue, one operation at a time. Phrases shorter than
// the minimum length answer at once with no results. The answer's user-info texts stay until the
// next lookup of a chosen result.

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/URL.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchIndex.h"

class DispatchQueue;
class DispatchWorkItem;
class RemoteSearchOperation;
class VKTHTTPSession;
class VKTOperationQueue;

class RemoteSearchIndex final : public SearchIndex,
                                public std::enable_shared_from_this<RemoteSearchIndex> {
  public:
    static constexpr const char* queueLabel = "com.veltra.VeltraMobileClient.RemoteSearchIndex";
    // The wait before a request is this × 100 ms: 50 ms.
    static constexpr double startDelay = 0.5;

    // Over the shared HTTP session unless one is given.
    static std::shared_ptr<RemoteSearchIndex> make(std::shared_ptr<VKTHTTPSession> session = {});
    struct Token {};
    RemoteSearchIndex(Token, std::shared_ptr<VKTHTTPSession> session);
    ~RemoteSearchIndex() override;

    int minimumPhraseLength() const { return minimumPhraseLength_; }
    void setMinimumPhraseLength(int length) { minimumPhraseLength_ = length; }

    // A search superseded before its request leaves never completes; one whose operation exists
    // completes with that operation's outcome (its cancellation, when it was sent).
    void find(const std::string& phrase,
              const std::vector<std::shared_ptr<SearchCategory>>& categories,
              Completion completion) override;
    // Parses the stored text of the result's id; empties the stored texts either way.
    std::optional<PropertyList> userInfo(const SearchResult& result) override;

    const std::shared_ptr<DispatchQueue>& queue() const { return queue_; }
    std::string description() const;

  private:
    void answer(const RemoteSearchOperation& operation,
                const std::vector<std::shared_ptr<SearchCategory>>& categories,
                const Completion& completion);

    std::shared_ptr<VKTHTTPSession> session_;
    std::shared_ptr<DispatchQueue> queue_;
    std::shared_ptr<VKTOperationQueue> operationQueue_;
    std::atomic<int> minimumPhraseLength_{0};
    // On queue_: the delayed request of the latest search, and the texts of the answers.
    std::shared_ptr<DispatchWorkItem> pendingQuery_;
    std::map<std::string, std::string> userInfoByID_;
};
