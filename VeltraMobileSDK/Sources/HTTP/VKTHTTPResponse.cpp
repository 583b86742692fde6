/*
 * Copies one platform response into plain members at construction, so that the getters never go
 * back to the platform object. The helpers run in the initializer list, and requiredURL comes
 * first because url_ is the first member declared: a null response or one without a URL is caught
 * before any other initializer reads it.
 */
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPResponse.h"

#include <algorithm>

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

// The response's fields as allHeaderFields() joins them (a field's lines under its first
// spelling), made from its lines without making that table as well.
std::map<std::string, std::string> headerFieldsOf(const HTTPURLResponse& response) {
    std::map<std::string, std::string> fields;
    for (const auto& [name, value] : response.headerLines()) {
        auto same = fields.find(name);
        // The exact lookup comes first; only a miss scans every key for another spelling. The
        // lines "Vary: A" and "vary: B" end as one entry "Vary" with the value "A, B".
        if (same == fields.end()) {
            same = std::find_if(fields.begin(), fields.end(), [&name](const auto& field) {
                return equalsIgnoringCase(field.first, name);
            });
        }
        if (same == fields.end())
            fields.emplace(name, value);
        else
            same->second.append(", ").append(value);
    }
    return fields;
}

std::string extensionOf(const std::string& fileName) {
    // "a.tar.gz" gives "gz"; a name without a dot, or ending in one, gives an empty string.
    const auto dot = fileName.rfind('.');
    return dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
}

}  // namespace

VKTHTTPResponse::VKTHTTPResponse(const PlatformResponse& response, std::optional<Bytes> body)
    : url_(requiredURL(response)),
      statusCode_(response->statusCode()),
      headerFields_(headerFieldsOf(*response)),
      body_(std::move(body)),
      expectedContentLength_(response->expectedContentLength()),
      hasSuggestedFilename_(false),
      mimeType_(response->mimeType()),
      textEncodingName_(response->textEncodingName()) {
    auto suggested = response->suggestedFilename();
    hasSuggestedFilename_ = suggested.has_value();
    suggestedFilename_ = suggested ? std::move(*suggested) : "unknown";
    // Has to follow the file name, which the fallback is derived from.
    if (!mimeType_)
        mimeType_ = preferredMIMEType(extensionOf(suggestedFilename_));
}
