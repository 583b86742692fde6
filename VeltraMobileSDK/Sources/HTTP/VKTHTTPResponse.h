#pragma once
// The typed result of one HTTP exchange: the platform response as plain values, with the body
// in memory. Subclasses hold the body differently (decoded JSON, a file, a stream); the session
// makes them through their constructor (response, body), which every subclass provides and
// which throws the Error that prevents it. Owned through std::shared_ptr; immutable.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/URL.h"
#include "Platform/URLLoading/URLResponse.h"

class VKTHTTPResponse : public std::enable_shared_from_this<VKTHTTPResponse> {
  public:
    using PlatformResponse = std::shared_ptr<const HTTPURLResponse>;

    // Throws URLError unknown when the response has no URL.
    VKTHTTPResponse(const PlatformResponse& response, std::optional<Bytes> body);
    virtual ~VKTHTTPResponse() = default;
    VKTHTTPResponse(const VKTHTTPResponse&) = delete;
    VKTHTTPResponse& operator=(const VKTHTTPResponse&) = delete;

    const URL& url() const { return url_; }
    std::int64_t statusCode() const { return statusCode_; }
    // Names as the platform delivers them.
    const std::map<std::string, std::string>& headerFields() const { return headerFields_; }
    const std::optional<Bytes>& body() const { return body_; }
    // -1 when unknown.
    std::int64_t expectedContentLength() const { return expectedContentLength_; }
    // The platform's (sanitised) suggestion, or "unknown".
    const std::string& suggestedFilename() const { return suggestedFilename_; }
    // False when the platform suggested no name ("unknown" stands in for it).
    bool hasSuggestedFilename() const { return hasSuggestedFilename_; }
    // The reported type, else the one registered for the suggested file name's extension.
    virtual std::optional<std::string> mimeType() const { return mimeType_; }
    const std::optional<std::string>& textEncodingName() const { return textEncodingName_; }

  private:
    URL url_;
    std::int64_t statusCode_;
    std::map<std::string, std::string> headerFields_;
    std::optional<Bytes> body_;
    std::int64_t expectedContentLength_;
    std::string suggestedFilename_;
    bool hasSuggestedFilename_;
    std::optional<std::string> mimeType_;
    std::optional<std::string> textEncodingName_;
};
