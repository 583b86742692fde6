#pragma once
// The background upload session of one installation ("FilesUpload_<installation>"): it makes the
// upload task of each file, ties the task to its request and watches its progress, and takes up
// again, by their request headers, the tasks that a previous process left running. It only
// makes tasks and forwards their two events (first bytes sent, finished) to its task delegate;
// the runner decides what to send and what an answer means.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Observation.h"
#include "Platform/Foundation/Result.h"
#include "Platform/Foundation/URL.h"
#include "VeltraOffline/Sources/Database/VKDActionQueueDAO.h"

class URLSessionConfiguration;
class VKDFileRequest;
class VKDHTTPSessionUploadTask;
class VKTAnyHTTPSessionTask;
class VKTHTTPResponse;
class VKTHTTPSession;

// What hears of upload tasks.
class VKDFilesUploadTaskDelegate {
  public:
    virtual ~VKDFilesUploadTaskDelegate() = default;
    // The task sent its first bytes (on the thread that moved its progress).
    virtual void uploadTaskDidStart(const std::shared_ptr<VKDHTTPSessionUploadTask>& task) = 0;
    // The task ended with a 2xx response or an error (on the session's delegate queue).
    virtual void uploadTaskDidComplete(const std::shared_ptr<VKDHTTPSessionUploadTask>& task,
                                       const Result<std::shared_ptr<VKTHTTPResponse>>& result) = 0;
};

// The runner's handle on one upload in flight.
class VKDHTTPSessionUploadTaskProtocol {
  public:
    virtual ~VKDHTTPSessionUploadTaskProtocol() = default;
    virtual std::shared_ptr<VKTAnyHTTPSessionTask> task() const = 0;
};

class VKDHTTPSessionUploadTask final
    : public VKDHTTPSessionUploadTaskProtocol,
      public std::enable_shared_from_this<VKDHTTPSessionUploadTask> {
  public:
    VKDHTTPSessionUploadTask(std::shared_ptr<VKDFileRequest> request,
                             std::shared_ptr<VKDFilesUploadTaskDelegate> taskDelegate);

    std::shared_ptr<VKTAnyHTTPSessionTask> task() const override { return task_; }
    const std::shared_ptr<VKDFileRequest>& request() const { return request_; }
    const std::shared_ptr<VKDFilesUploadTaskDelegate>& taskDelegate() const {
        return taskDelegate_;
    }
    // The task's identifier and the file reference, for log lines.
    std::string description() const;

    // Sets the task, names its platform task after the file reference and watches its progress:
    // the change from nothing sent to something sent is the upload's start.
    void adopt(std::shared_ptr<VKTAnyHTTPSessionTask> task);

  private:
    void progressChanged(double oldValue, double newValue);

    std::shared_ptr<VKTAnyHTTPSessionTask> task_;
    std::shared_ptr<VKDFilesUploadTaskDelegate> taskDelegate_;
    std::shared_ptr<VKDFileRequest> request_;
    ObservationToken progressObservation_;
};

// The background session as the runner sees it.
class VKDUploadsMessaging {
  public:
    virtual ~VKDUploadsMessaging() = default;
    virtual const std::shared_ptr<VKTHTTPSession>& session() const = 0;
    // A suspended task that sends `fileURL` as the bytes from the record's transferred bytes on.
    // Throws.
    virtual std::shared_ptr<VKDHTTPSessionUploadTask> createUploadTask(
        const VKDDataUploadInfo& record, const URL& fileURL) = 0;
    virtual std::string description() const = 0;
};

class VKDFilesUploadSession final : public VKDUploadsMessaging {
  public:
    static constexpr const char* identifierPrefix = "FilesUpload_";

    // Makes the background session (one connection per host) and lists, in the log, the tasks
    // a previous process left to it.
    VKDFilesUploadSession(URL url, std::string installationId,
                          std::shared_ptr<VKDFilesUploadTaskDelegate> taskDelegate);
    // Lets the session's tasks end without anyone hearing of them: a replaced session's events
    // reach nobody.
    ~VKDFilesUploadSession() override;
    VKDFilesUploadSession(const VKDFilesUploadSession&) = delete;
    VKDFilesUploadSession& operator=(const VKDFilesUploadSession&) = delete;

    const URL& url() const { return url_; }
    const std::string& identifier() const { return identifier_; }
    const std::string& installationId() const { return installationId_; }
    const std::shared_ptr<URLSessionConfiguration>& configuration() const { return configuration_; }

    const std::shared_ptr<VKTHTTPSession>& session() const override { return session_; }
    std::shared_ptr<VKDHTTPSessionUploadTask> createUploadTask(const VKDDataUploadInfo& record,
                                                               const URL& fileURL) override;
    // The SDK session's identity and the identifier in double quotes.
    std::string description() const override;

  private:
    URL url_;
    std::string identifier_;
    std::shared_ptr<URLSessionConfiguration> configuration_;
    std::shared_ptr<VKTHTTPSession> session_;
    std::string installationId_;
    std::shared_ptr<VKDFilesUploadTaskDelegate> taskDelegate_;
};
