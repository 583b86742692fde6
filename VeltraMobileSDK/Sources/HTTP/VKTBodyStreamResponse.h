#pragma once
// A response whose body arrives through a stream while the exchange still runs. The reader
// opens and reads it on a thread of its own, never on the thread that delivered the response.
// A failure of the exchange after the response shows as the stream's error.

#include <memory>
#include <optional>

#include "Platform/URLLoading/Stream.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPResponse.h"

class VKTBodyStreamResponse : public VKTHTTPResponse {
  public:
    // Always throws: a body stream response is not made from a body in memory.
    VKTBodyStreamResponse(const PlatformResponse& response, std::optional<Bytes> body);
    VKTBodyStreamResponse(const PlatformResponse& response,
                          std::shared_ptr<InputStream> bodyStream);

    const std::shared_ptr<InputStream>& bodyStream() const { return bodyStream_; }

  private:
    std::shared_ptr<InputStream> bodyStream_;
};
