#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPResponse.h"

#include "Platform/Foundation/Precondition.h"
#include "Platform/URLLoading/URLError.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTURLAdditions.h"

namespace {

const URL& requiredURL(const VKTHTTPResponse::PlatformResponse& response) {
    veltra::precondition(response != nullptr, "VKTHTTPResponse made without a platform response");
    if (!response->url())
        throw URLError(URLError::unknown);
    return *response->url();
}

std::string extensionOf(const std::string& fileName) {
    const auto dot = fileName.rfind('.');
    return dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
}

}  // namespace

VKTHTTPResponse::VKTHTTPResponse(const PlatformResponse& response, std::optional<Bytes> body)
    : url_(requiredURL(response)),
      statusCode_(response->statusCode()),
      headerFields_(response->allHeaderFields().begin(), response->allHeaderFields().end()),
      body_(std::move(body)),
      expectedContentLength_(response->expectedContentLength()),
      suggestedFilename_(response->suggestedFilename().value_or("unknown")),
      hasSuggestedFilename_(response->suggestedFilename().has_value()),
      mimeType_(response->mimeType()),
      textEncodingName_(response->textEncodingName()) {
    if (!mimeType_)
        mimeType_ = preferredMIMEType(extensionOf(suggestedFilename_));
}
