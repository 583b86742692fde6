#pragma once
// Failures of the engine's HTTP client: the platform engine's request failure (carrying the URL
// session's error), the client's time-outs, and the strict status check's response failures.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Orvane/Runtime/Exceptions.h"

namespace orvane {

// The URL session failed the request; `origin` is its error (NSURLErrorDomain for transport
// failures).
class HttpRequestFailure : public ThrowableKind<HttpRequestFailure, Throwable> {
  public:
    static constexpr const char* kName = "HttpRequestFailure";
    explicit HttpRequestFailure(ErrorPtr origin);
    const ErrorPtr& origin() const { return origin_; }

  private:
    ErrorPtr origin_;
};

ORVANE_THROWABLE_KIND(SocketTimeoutException, Throwable);
ORVANE_THROWABLE_KIND(ConnectTimeoutException, Throwable);

// What the strict status check keeps of a failed response.
struct HttpResponseData {
    std::string method;
    std::string url;
    std::int32_t status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// A response with a status of 300 or more.
class HttpResponseException : public ThrowableKind<HttpResponseException, Throwable> {
  public:
    static constexpr const char* kName = "ResponseException";
    explicit HttpResponseException(std::shared_ptr<const HttpResponseData> response,
                                   const char* kind = "Unhandled response");
    const std::shared_ptr<const HttpResponseData>& response() const { return response_; }
    std::int32_t status() const { return response_->status; }

  private:
    std::shared_ptr<const HttpResponseData> response_;
};

#define ORVANE_HTTP_RESPONSE_EXCEPTION(Kind, Text)                      \
    class Kind : public ThrowableKind<Kind, HttpResponseException> {    \
      public:                                                           \
        static constexpr const char* kName = #Kind;                     \
        explicit Kind(std::shared_ptr<const HttpResponseData> response) \
            : ThrowableKind(std::move(response), Text) {}               \
    }

ORVANE_HTTP_RESPONSE_EXCEPTION(RedirectResponseException, "Unhandled redirect");
ORVANE_HTTP_RESPONSE_EXCEPTION(ClientRequestException, "Client request");
ORVANE_HTTP_RESPONSE_EXCEPTION(ServerResponseException, "Server error");

#undef ORVANE_HTTP_RESPONSE_EXCEPTION

// The response failure for `response`'s status (300 and above), thrown.
[[noreturn]] void throwResponseFailure(std::shared_ptr<const HttpResponseData> response);

}  // namespace orvane
