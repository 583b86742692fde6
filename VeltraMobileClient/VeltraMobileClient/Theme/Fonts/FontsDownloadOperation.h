#pragma once
// One request for every missing custom font: GET <fonts URL>?ids=a,b, answered with one multipart
// part per font file. Runs on the downloader's queue through a session of its own, so that the
// progress follows every block received; no header of the SDK is added.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/URL.h"
#include "Platform/URLLoading/URLResponse.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/Fonts/FontStorage.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/Fonts/MultipartResponseParser.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"

class URLSession;
class URLSessionDataTask;

class FontsDownloadOperation : public VKTOperation {
  public:
    static constexpr double timeoutSeconds = 60;

    FontsDownloadOperation(const std::vector<VKAFontDefinition>& fonts, const URL& url);

    // The announced sizes added up; a sum past the 64-bit range stops at its largest value.
    static std::int64_t totalSize(const std::vector<VKAFontDefinition>& fonts);

    const URL& requestURL() const { return requestURL_; }
    // After each block received: the bytes so far over the announced sizes (may pass 1 when the
    // server sends more); on the session's queue.
    void setProgressHandler(std::function<void(float)> handler) {
        progressHandler_ = std::move(handler);
    }
    // The files of a 200 multipart answer; nothing after any failure or before the end.
    std::optional<std::vector<DownloadResult>> result() const;

    void cancel() override;

  protected:
    void execute() override;

  private:
    class SessionDelegate;
    void didReceive(const Bytes& block);
    void didComplete(const URLResponsePtr& response, const ErrorPtr& error);
    void complete(std::optional<std::vector<DownloadResult>> result);

    // Set at construction, read-only after: not guarded.
    URL requestURL_;
    // Set at construction, read-only after: not guarded.
    std::int64_t estimatedDataSize_ = 0;
    // Set before the operation is queued, read-only after: not guarded.
    std::function<void(float)> progressHandler_;
    mutable veltra::Mutex mutex_;
    std::optional<std::vector<DownloadResult>> result_ GUARDED_BY(mutex_);
    // The body as it arrives: touched only by the session's delegate calls, which its delegate
    // queue makes one at a time: not guarded.
    std::string dataBuffer_;
    std::shared_ptr<URLSessionDataTask> task_ GUARDED_BY(mutex_);
};

// Owns the queue the downloads run on.
struct FontDownloader {
    std::shared_ptr<VKTOperationQueue> operationQueue = VKTOperationQueue::make();
};
