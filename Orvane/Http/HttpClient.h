#pragma once
// The engine's HTTP client over the platform URL session: default headers and user agent,
// plug-ins that wrap each sending (the bearer token), redirects of GET and HEAD followed, and
// optionally strict status checking. Response bodies arrive as a channel, so a download streams.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Orvane/Http/ByteChannel.h"
#include "Orvane/Http/HttpContent.h"
#include "Orvane/Http/HttpErrors.h"
#include "Orvane/Runtime/Task.h"
#include "Platform/Foundation/URL.h"
#include "Platform/URLLoading/HTTPHeaderFields.h"

class URLSession;
class URLSessionConfiguration;

namespace orvane {

struct HttpRequest {
    HttpRequest(std::string method, URL url) : method(std::move(method)), url(std::move(url)) {}

    std::string method;
    URL url;
    HTTPHeaderFields headers;
    std::shared_ptr<const OutgoingContent> body;
    // Marks that plug-ins leave on a call ("CallRetried", "CallCachedBody").
    std::map<std::string, std::string> attributes;
};

struct HttpResponse {
    std::shared_ptr<const HttpRequest> request;
    std::int32_t status = 0;
    HTTPHeaderFields headers;
    // -1 when the response names no length.
    std::int64_t contentLength = -1;
    std::shared_ptr<ByteChannel> body;
    // Cancels the load when the last copy of the response goes away before its body is read.
    std::shared_ptr<void> call;

    std::optional<std::string> header(std::string_view name) const;
};

using HttpSender = std::function<Task<HttpResponse>(HttpRequest)>;

// Wraps each sending of a request (redirects are sent anew through the plug-ins).
class HttpClientPlugin {
  public:
    virtual ~HttpClientPlugin() = default;
    // Prepares `request`, sends it through `next` (any number of times) and returns the response
    // the caller gets.
    virtual Task<HttpResponse> intercept(HttpRequest request, HttpSender next) = 0;
};

class HttpClient {
  public:
    struct Configuration {
        std::vector<std::shared_ptr<HttpClientPlugin>> plugins;  // outermost first
        std::optional<std::string> userAgent;
        // Added to every request that does not set the same header itself.
        std::vector<std::pair<std::string, std::string>> defaultHeaders;
        // A response of 300 or more fails the call with its response failure.
        bool expectSuccess = false;
        bool followRedirects = true;
        // The largest body the client reads whole (failed responses, executeText).
        std::size_t maximumBodySize = 32 * 1024 * 1024;
    };

    // A client on a new URL session with `sessionConfiguration`.
    HttpClient(const std::shared_ptr<URLSessionConfiguration>& sessionConfiguration,
               Configuration configuration);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    const Configuration& configuration() const;

    // The response with its body still arriving. Cancelling the task cancels the load.
    Task<HttpResponse> execute(HttpRequest request) const;
    // The response with its whole body as text.
    Task<HttpResponseData> executeText(HttpRequest request) const;

    struct Core;

  private:
    std::shared_ptr<Core> core_;
};

}  // namespace orvane
