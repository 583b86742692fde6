#pragma once
// Downloads a document from a web address through an HTTP session and adds the file to the
// document stores, answering with its new identifier. The file is saved under the name the
// server suggests (made safe; "download" without one) in a folder of its own, so a server cannot
// place it elsewhere nor make an older file of the same name stand in for it; nothing stays behind
// when a step fails. The download task, and so its response, stays reachable as task().

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Core/VKTResultOperation.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTFileResponse.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPRequest.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSessionTaskOperation.h"

class VKTHTTPSession;

class CacheRemoteDocumentOperation
    : public VKTHTTPSessionTaskOperation<VKTHTTPRequest, VKTFileResponse>,
      public VKTOperationResultReturning<std::string> {
  public:
    static std::shared_ptr<CacheRemoteDocumentOperation> make(
        const URL& url, const std::shared_ptr<VKTHTTPSession>& httpSession);

    std::optional<Result<std::string>> result() const override;
    // Stores the result, then finishes with its error.
    void finish(Result<std::string> result) override;
    using VKTOperation::finish;

    struct Token {};
    explicit CacheRemoteDocumentOperation(Token) {}

  private:
    void downloaded(Result<std::shared_ptr<VKTFileResponse>> response);

    mutable veltra::Mutex mutex_;
    std::optional<Result<std::string>> result_ GUARDED_BY(mutex_);
};
