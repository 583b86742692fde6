/*
 * Carries a body stream on the response and leaves the base class's in-memory body absent.
 */
#include "VeltraMobileSDK/Sources/HTTP/VKTBodyStreamResponse.h"

#include "Platform/URLLoading/URLError.h"

namespace {

VKTHTTPResponse::PlatformResponse refused(const VKTHTTPResponse::PlatformResponse&) {
    throw URLError(
        URLError::unknown,
        UserInfo{
            {NSLocalizedDescriptionKey,
             std::string("Creating a body stream response from plain data is not supported.")}});
}

}  // namespace

// refused throws while the base class's argument is being evaluated, so no object comes into
// being; its return type only lets the call stand there.
VKTBodyStreamResponse::VKTBodyStreamResponse(const PlatformResponse& response, std::optional<Bytes>)
    : VKTHTTPResponse(refused(response), std::nullopt) {}

VKTBodyStreamResponse::VKTBodyStreamResponse(const PlatformResponse& response,
                                             std::shared_ptr<InputStream> bodyStream)
    : VKTHTTPResponse(response, std::nullopt), bodyStream_(std::move(bodyStream)) {}
