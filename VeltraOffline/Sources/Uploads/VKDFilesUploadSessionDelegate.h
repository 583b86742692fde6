#pragma once
// Judges the end of every upload task: a 200 completes the upload, a 422 continues it from the
// offset the server reports, a cancellation keeps what was sent, anything else fails it. It
// reaches the runner without owning it, so an event of a task whose runner was replaced reaches
// nobody.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Foundation/Mutex.h"
#include "VeltraOffline/Sources/Database/VKDActionQueueDAO.h"
#include "VeltraOffline/Sources/Uploads/VKDFilesUploadSession.h"

class VKDFilesUpload;

class VKDFilesUploadSessionDelegate final : public VKDFilesUploadTaskDelegate {
  public:
    static constexpr int clientProtocolVersion = 5;
    // A server that keeps answering 422 without taking more bytes is not asked for ever.
    static constexpr int maximumResendsWithoutProgress = 3;

    explicit VKDFilesUploadSessionDelegate(std::weak_ptr<VKDFilesUpload> filesUpload)
        : filesUpload_(std::move(filesUpload)) {}

    void uploadTaskDidStart(const std::shared_ptr<VKDHTTPSessionUploadTask>& task) override;
    void uploadTaskDidComplete(const std::shared_ptr<VKDHTTPSessionUploadTask>& task,
                               const Result<std::shared_ptr<VKTHTTPResponse>>& result) override;

    // Decides by the status for the upload, after its task ended.
    void handleResponse(const std::shared_ptr<VKDFilesUpload>& filesUpload,
                        VKDDataUploadInfo upload, std::int64_t statusCode,
                        std::optional<std::int64_t> bytesReceived,
                        std::optional<std::int64_t> protocolVersion);

  private:
    void handleCompletion(const std::shared_ptr<VKDFilesUpload>& filesUpload,
                          const std::shared_ptr<VKDHTTPSessionUploadTask>& task,
                          const Result<std::shared_ptr<VKTHTTPResponse>>& result);
    // Whether a 422 reporting `bytesReceived` may send again: it must be more than the last 422
    // of the file reported, or not too many times in a row.
    bool mayResend(const std::string& fileReferenceId, std::int64_t bytesReceived);
    void forget(const std::string& fileReferenceId);

    const std::weak_ptr<VKDFilesUpload> filesUpload_;
    veltra::Mutex mutex_;
    struct Resends {
        std::int64_t bytesReceived = 0;
        int withoutProgress = 0;
    };
    std::map<std::string, Resends> resends_ GUARDED_BY(mutex_);
};
