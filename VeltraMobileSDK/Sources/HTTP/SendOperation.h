#pragma once
// Uploads a stored document to an address as a multipart form - the part "params" (the form
// query, when given) and the part "file" - and keeps the server's status code and body text,
// for error statuses too (their body as far as the HTTP error keeps it). The document is opened
// through the document stores. The bearer token goes along only when the address is the
// configured server's.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Core/VKTAnyCodingValue.h"
#include "VeltraMobileSDK/Sources/Core/VKTResultOperation.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSessionTaskOperation.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTMultiPartRequest.h"

struct SendOperationResponse {
    std::int64_t code = 0;
    // The body as UTF-8 text; empty when it is not UTF-8.
    std::string body;

    // {"code": <code>, "body": "<body>"} for the page.
    VKTAnyCodingValue jsValue() const;
    bool operator==(const SendOperationResponse&) const = default;
};

class SendOperation : public VKTHTTPSessionTaskOperation<VKTMultiPartRequest, VKTHTTPResponse>,
                      public VKTOperationResultReturning<SendOperationResponse> {
  public:
    SendOperation(std::string id, std::string uri, std::shared_ptr<VKTHTTPSession> httpSession);

    // Set before the operation is queued.
    std::optional<std::string> query() const;
    void setQuery(std::optional<std::string> query);
    std::optional<std::string> mimeType() const;
    void setMimeType(std::optional<std::string> mimeType);

    std::optional<Result<SendOperationResponse>> result() const override;
    // Stores the result, then finishes with its error.
    void finish(Result<SendOperationResponse> result) override;
    using VKTOperation::finish;

  protected:
    void execute() override;

  private:
    void upload(const URL& fileURL);

    const std::string id_;
    const std::string uri_;
    const std::shared_ptr<VKTHTTPSession> httpSession_;
    mutable veltra::Mutex mutex_;
    std::optional<std::string> query_ GUARDED_BY(mutex_);
    std::optional<std::string> mimeType_ GUARDED_BY(mutex_);
    std::optional<Result<SendOperationResponse>> result_ GUARDED_BY(mutex_);
};
