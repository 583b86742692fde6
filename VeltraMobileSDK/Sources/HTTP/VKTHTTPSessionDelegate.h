#pragma once
// What the owner of a VKTHTTPSession hears from it: that it became invalid, that a background
// session delivered all its events; and how it restores typed tasks for platform tasks of a
// background session that outlived the process. Every call runs on the session's delegate
// queue. The session holds its delegate strongly until it becomes invalid.

#include <memory>

#include "Platform/Foundation/Error.h"
#include "Platform/URLLoading/URLSessionTask.h"

class VKTAnyHTTPSessionTask;
class VKTHTTPRequest;
class VKTHTTPSession;

class VKTHTTPSessionDelegate {
  public:
    virtual ~VKTHTTPSessionDelegate() = default;

    // The last call; a platform URL error comes with its extended description.
    virtual void httpSessionDidBecomeInvalid(const std::shared_ptr<VKTHTTPSession>& /*session*/,
                                             const ErrorPtr& /*error*/) {}
    virtual void httpSessionDidFinishEvents(const std::shared_ptr<VKTHTTPSession>& /*session*/) {}

    // A restoring delegate makes the task with VKTHTTPSession::upload / download taking the
    // platform task, typed VKTHTTPSessionUploadTask<VKTHTTPRequest, VKTHTTPResponse> or
    // VKTHTTPSessionDownloadTask<VKTHTTPRequest, VKTFileResponse> (or subclasses), wrapping the
    // very task given.
    virtual std::shared_ptr<VKTAnyHTTPSessionTask> httpSessionRestoreTask(
        const std::shared_ptr<VKTHTTPSession>& /*session*/,
        const std::shared_ptr<URLSessionUploadTask>& /*task*/,
        const std::shared_ptr<VKTHTTPRequest>& /*proposedRequest*/) {
        return nullptr;
    }
    virtual std::shared_ptr<VKTAnyHTTPSessionTask> httpSessionRestoreTask(
        const std::shared_ptr<VKTHTTPSession>& /*session*/,
        const std::shared_ptr<URLSessionDownloadTask>& /*task*/,
        const std::shared_ptr<VKTHTTPRequest>& /*proposedRequest*/) {
        return nullptr;
    }
};
