/*
 * Sends the phrase to the server and turns the answer into results. find starts on queue_, waits
 * on the main queue and creates the operation there; the operation's completion block then goes
 * back to queue_, where answer builds the results. pendingQuery_ and userInfoByID_ need no lock
 * because, the destructor aside, they are touched on queue_ alone. Results leave without their
 * user info: answer keeps the raw texts by id, and userInfo parses just the one that is asked for.
 */
#include "VeltraMobileClient/VeltraMobileClient/Search/RemoteSearchIndex.h"

#include <boost/json.hpp>

#include <chrono>
#include <cstdio>
#include <utility>

#include <fmt/format.h>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/PropertyListJSON.h"
#include "Platform/URLLoading/URLError.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormTextField.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/RemoteSearchOperation.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchRecords.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"

std::shared_ptr<RemoteSearchIndex> RemoteSearchIndex::make(
    std::shared_ptr<VKTHTTPSession> session) {
    return std::make_shared<RemoteSearchIndex>(
        Token{}, session ? std::move(session) : VKTHTTPSession::shared());
}

RemoteSearchIndex::RemoteSearchIndex(Token, std::shared_ptr<VKTHTTPSession> session)
    : session_(std::move(session)),
      queue_(DispatchQueue::make(queueLabel)),
      operationQueue_(VKTOperationQueue::make()) {
    operationQueue_->setMaxConcurrentOperationCount(1);
}

// The delayed block holds the index weakly, so the index can go while a request still waits. That
// search then never completes.
RemoteSearchIndex::~RemoteSearchIndex() {
    if (pendingQuery_)
        pendingQuery_->cancel();
}

std::string RemoteSearchIndex::description() const {
    char text[64];
    std::snprintf(text, sizeof text, "<RemoteSearchIndex: %p>", static_cast<const void*>(this));
    return text;
}

void RemoteSearchIndex::find(const std::string& phrase,
                             const std::vector<std::shared_ptr<SearchCategory>>& categories,
                             Completion completion) {
    // The block owns the index until it has run. shared_from_this needs an index held by a
    // shared_ptr, as make returns it.
    queue_->async([self = shared_from_this(), phrase, categories,
                   completion = std::move(completion)]() mutable {
        if (self->pendingQuery_)
            self->pendingQuery_->cancel();
        // The delayed block may already have run and queued its operation, which cancelling
        // pendingQuery_ does not reach.
        self->operationQueue_->cancelAllOperations();
        // Length counts graphemes, not bytes, so an accented letter is one. A negative minimum is
        // raised to 0 first; cast directly it would become a huge number and refuse every phrase.
        // With a minimum of 3, "ab" completes with an empty list and "abc" goes on. The earlier
        // search is cancelled in both cases.
        if (graphemeCount(phrase) <
            static_cast<std::size_t>(std::max(0, self->minimumPhraseLength())))
            return completion(std::vector<std::shared_ptr<SearchResult>>(), nullptr);
        // Failure is told by absent results plus an error, unlike the empty list of a phrase that
        // is too short.
        const auto serviceURL = VKTVeltra::shared()->serviceURL();
        if (!serviceURL)
            return completion(std::nullopt, std::make_shared<URLError>(URLError::badURL));
        VKTLogDebug(*self, [] { return "Queueing request for remote results."; });
        // The cast drops any fraction of a millisecond: 0.5 * 100 gives 50, while a startDelay of
        // 0.015 would give 1.
        const auto delay = std::chrono::milliseconds(static_cast<int>(startDelay * 100));
        self->pendingQuery_ = DispatchQueue::main()->asyncAfter(
            delay, [weakSelf = self->weak_from_this(), phrase, categories, url = *serviceURL,
                    completion = std::move(completion)] {
                auto self = weakSelf.lock();
                if (!self)
                    return;
                // The channel is read when the request is made, whereas the service URL was fixed
                // when the search was asked for.
                auto operation = RemoteSearchOperation::make(
                    phrase, categories, url, VKTVeltra::shared()->channelId(), self->session_);
                // The block holds its operation: the queue lets go of a finished one before the
                // block runs. Running once, the block lets go of it in turn.
                operation->setCompletionBlock(
                    [weakSelf, finished = operation, categories, completion]() mutable {
                        auto self = weakSelf.lock();
                        if (!self)
                            return;
                        // answer writes userInfoByID_, so it has to run on queue_, whichever
                        // thread the operation finished on. The strong self keeps the index alive
                        // until then.
                        self->queue_->async(
                            [self, finished = std::move(finished), categories, completion] {
                                self->answer(*finished, categories, completion);
                            });
                    });
                self->operationQueue_->addOperation(operation);
            });
    });
}

void RemoteSearchIndex::answer(const RemoteSearchOperation& operation,
                               const std::vector<std::shared_ptr<SearchCategory>>& categories,
                               const Completion& completion) {
    // Just the first error is reported, and the texts of earlier answers stay as they are.
    if (const auto errors = operation.errors(); !errors.empty())
        return completion(std::nullopt, errors.front());
    auto items = operation.items().value_or(std::vector<SearchWorkItem>{});
    VKTLogDebug(*this, [&] {
        const auto task = operation.task();
        const double seconds =
            task ? std::chrono::duration<double>(task->metrics().taskInterval.duration).count() : 0;
        return fmt::format("Found {} results in {:.3f}s.", items.size(), seconds);
    });
    // Categories without an id cannot be matched and are left out. If two share an id, the later
    // one wins. Results point to the caller's own category objects, not to copies.
    std::map<std::string, std::shared_ptr<SearchCategory>> byID;
    for (const auto& category : categories) {
        if (category->id)
            byID[*category->id] = category;
    }
    std::vector<std::shared_ptr<SearchResult>> results;
    for (auto& item : items) {
        std::shared_ptr<SearchCategory> category;
        if (item.categoryID) {
            if (const auto it = byID.find(*item.categoryID); it != byID.end())
                category = it->second;
        }
        // An item with no category id, or with one the caller did not pass, gets a category of its
        // own that has no id and carries the item's icon.
        if (!category)
            category = std::make_shared<SearchCategory>(std::nullopt, "", item.iconID);
        results.push_back(std::make_shared<SearchResult>(item.id, std::move(category), item.title,
                                                         item.subtitle));
        // Moved last, once the result has taken what it needs from the item. Answers add to the
        // map until userInfo empties it; for a repeated id the latest text replaces the earlier
        // one.
        userInfoByID_[item.id] = std::move(item.userInfo);
    }
    completion(std::move(results), nullptr);
}

// Blocks the caller until queue_ has done the lookup, so it must not be called on queue_ itself,
// where find's completions run.
std::optional<PropertyList> RemoteSearchIndex::userInfo(const SearchResult& result) {
    std::optional<PropertyList> info;
    queue_->sync([&] {
        const double begin = VKTTimeBegin();
        const auto it = userInfoByID_.find(result.id);
        // The text is copied out before the map is cleared, since clearing invalidates the
        // iterator. An unknown id gives an empty text, which does not parse and so ends as a
        // logged error with no info.
        const std::string text = it == userInfoByID_.end() ? std::string() : it->second;
        userInfoByID_.clear();
        boost::system::error_code parseError;
        const auto json = boost::json::parse(text, parseError);
        // A bare value such as 5 is valid JSON but no container, so it is refused without a parse
        // error to quote. The return below leaves just the block; info stays empty.
        if (parseError || !(json.is_object() || json.is_array())) {
            VKTLogError(*this, [&] {
                return "Fetch failed with error: " +
                       (parseError ? parseError.message() : std::string("not a JSON container")) +
                       ".";
            });
            return;
        }
        info = propertyListFromJSON(json);
        VKTTimeEnd(begin, VKTDiagnosticLevel::debug,
                   [&] { return description() + ": Fetched userInfo in"; });
    });
    return info;
}
