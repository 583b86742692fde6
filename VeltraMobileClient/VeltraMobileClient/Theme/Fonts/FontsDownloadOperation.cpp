/*
 * Fetches several fonts with one request and splits the multipart answer into results. execute()
 * starts a session whose delegate passes the blocks to didReceive(), which collects them, and the
 * end of the task to didComplete(), which parses the whole buffer. Both outcomes go through
 * complete(), which stores the result before finishing the operation. The mutex covers the result
 * and the task, which result() and cancel() also use; the buffer is touched by the session's
 * callbacks alone and has no lock.
 */
#include "VeltraMobileClient/VeltraMobileClient/Theme/Fonts/FontsDownloadOperation.h"

#include <limits>

#include "Platform/Foundation/Mutex.h"
#include "Platform/URLLoading/URLRequest.h"
#include "Platform/URLLoading/URLResponse.h"
#include "Platform/URLLoading/URLSession.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "Platform/URLLoading/URLSessionDelegate.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTURLAdditions.h"

namespace {

// Ids "a" and "b" give "a,b"; no fonts give an empty string.
std::string joinedIds(const std::vector<VKAFontDefinition>& fonts) {
    std::string ids;
    for (const auto& font : fonts)
        ids += (ids.empty() ? "" : ",") + font.id;
    return ids;
}

}  // namespace

std::int64_t FontsDownloadOperation::totalSize(const std::vector<VKAFontDefinition>& fonts) {
    std::int64_t total = 0;
    for (const auto& font : fonts) {
        // A negative size counts as 0, so sizes 100, -5 and 200 add up to 300.
        const std::int64_t size = std::max<std::int64_t>(font.size, 0);
        // Compared by subtraction, since adding first could overflow; total is never negative, so
        // the subtraction cannot. A sum too large stays at the maximum.
        total = size > std::numeric_limits<std::int64_t>::max() - total
                    ? std::numeric_limits<std::int64_t>::max()
                    : total + size;
    }
    return total;
}

namespace {

class FontsDownloadError : public Error {
  public:
    FontsDownloadError() : Error("FontsDownloadError", 0) {}
};

}  // namespace

FontsDownloadOperation::FontsDownloadOperation(const std::vector<VKAFontDefinition>& fonts,
                                               const URL& url)
    : requestURL_(appendingQueryItems(url, {{"ids", joinedIds(fonts)}})),
      estimatedDataSize_(totalSize(fonts)) {}

// Empty both before completion and after a failure; an empty vector instead means that the
// download succeeded but no part gave a result.
std::optional<std::vector<DownloadResult>> FontsDownloadOperation::result() const {
    veltra::MutexLock lock(mutex_);
    return result_;
}

// Hands the session's callbacks to the operation while it lives; the session keeps this
// delegate until it has been invalidated after its one task.
class FontsDownloadOperation::SessionDelegate final : public URLSessionDelegate {
  public:
    // Held weakly, so the session does not prolong the operation's life; callbacks arriving after
    // its end are dropped.
    explicit SessionDelegate(std::weak_ptr<FontsDownloadOperation> operation)
        : operation_(std::move(operation)) {}
    void didReceiveData(const SessionPtr&, const DataTaskPtr&, const Bytes& data) override {
        if (auto operation = operation_.lock())
            operation->didReceive(data);
    }
    void didComplete(const SessionPtr&, const TaskPtr& task, const ErrorPtr& error) override {
        if (auto operation = operation_.lock())
            operation->didComplete(task->response(), error);
    }

  private:
    std::weak_ptr<FontsDownloadOperation> operation_;
};

void FontsDownloadOperation::execute() {
    URLRequest request(requestURL_, URLRequest::CachePolicy::useProtocolCachePolicy,
                       timeoutSeconds);
    const auto session =
        URLSession::make(URLSessionConfiguration::defaultConfiguration(),
                         std::make_shared<SessionDelegate>(
                             std::static_pointer_cast<FontsDownloadOperation>(self())));
    auto task = session->dataTask(request);
    {
        // Stored before resume(), so cancel() can find the task as soon as it runs. The lock ends
        // with this block, leaving the mutex free for the callbacks.
        veltra::MutexLock lock(mutex_);
        task_ = task;
    }
    task->resume();
    // Ends the session (and frees its delegate) once the task has completed.
    session->finishTasksAndInvalidate();
}

void FontsDownloadOperation::didReceive(const Bytes& block) {
    dataBuffer_.append(block.begin(), block.end());
    // The test for a positive estimate also prevents a division by zero. The buffer includes the
    // multipart boundaries and headers while the estimate counts font bytes alone, so progress can
    // pass 1: 1100 bytes received against 1000 estimated report 1.1.
    if (progressHandler_ && estimatedDataSize_ > 0)
        progressHandler_(static_cast<float>(dataBuffer_.size()) /
                         static_cast<float>(estimatedDataSize_));
}

void FontsDownloadOperation::didComplete(const URLResponsePtr& response, const ErrorPtr& error) {
    // The cast gives null for a missing response as well as for one that is not HTTP, so the next
    // test covers both.
    const auto* http = dynamic_cast<const HTTPURLResponse*>(response.get());
    if (error || !http || http->statusCode() != 200)
        return complete(std::nullopt);
    const auto boundary =
        MultipartResponseParser::boundary(http->value("Content-Type").value_or(""));
    if (!boundary)
        return complete(std::nullopt);
    std::vector<DownloadResult> results;
    // A part that gives no result is skipped without failing the others.
    for (const auto& part : MultipartResponseParser::parse(dataBuffer_, *boundary)) {
        if (auto result = DownloadResult::make(part))
            results.push_back(std::move(*result));
    }
    dataBuffer_.clear();
    complete(std::move(results));
}

void FontsDownloadOperation::complete(std::optional<std::vector<DownloadResult>> result) {
    const bool failed = !result;
    {
        // The result is in place before finish() is called, so code told of the end can read it.
        // The lock is released first because such code may call result(), which takes the same
        // mutex.
        veltra::MutexLock lock(mutex_);
        result_ = std::move(result);
        task_.reset();
    }
    if (failed)
        finishWithError(std::make_shared<FontsDownloadError>());
    else
        finish();
}

void FontsDownloadOperation::cancel() {
    std::shared_ptr<URLSessionDataTask> task;
    {
        veltra::MutexLock lock(mutex_);
        // Copied under the lock but cancelled outside it, as cancelling may lead to complete(),
        // which locks the mutex too. Before execute() and after completion there is no task, and
        // only the base class's cancel() runs.
        task = task_;
    }
    if (task)
        task->cancel();
    VKTOperation::cancel();
}
