#pragma once
// A request whose body is read from a stream. A stream can be read once, so such a request is
// never sent a second time (not after a re-authentication either).

#include <memory>

#include "Platform/URLLoading/Stream.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPRequest.h"

class VKTBodyStreamRequest : public VKTHTTPRequest {
  public:
    using VKTHTTPRequest::VKTHTTPRequest;

    const std::shared_ptr<InputStream>& bodyStream() const { return bodyStream_; }
    void setBodyStream(std::shared_ptr<InputStream> stream) { bodyStream_ = std::move(stream); }

    URLRequest urlRequest() const override;

  private:
    std::shared_ptr<InputStream> bodyStream_;
};
