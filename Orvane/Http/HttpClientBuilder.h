#pragma once
// How the case API client gets its HTTP client: a new, configured client on each call.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Orvane/Host/AuthorizationHelper.h"
#include "Orvane/Http/HttpClient.h"

namespace orvane {

class HttpClientBuilder {
  public:
    virtual ~HttpClientBuilder() = default;
    virtual std::shared_ptr<HttpClient> invoke() const = 0;
};

// The bearer-token plug-in, the helper's user agent, the engine's default headers and strict
// status checking.
class HttpClientBuilderImpl final : public HttpClientBuilder {
  public:
    HttpClientBuilderImpl(std::shared_ptr<AuthorizationHelper> authorizationHelper,
                          std::optional<std::string> channelId, bool skyramp)
        : authorizationHelper_(std::move(authorizationHelper)),
          channelId_(std::move(channelId)),
          skyramp_(skyramp) {}

    std::shared_ptr<HttpClient> invoke() const override;

  private:
    std::shared_ptr<AuthorizationHelper> authorizationHelper_;
    std::optional<std::string> channelId_;
    bool skyramp_;
};

// A client on a new URL session that shares the process's cookies; in the cloud mode every
// request also carries "Connection: close".
std::shared_ptr<HttpClient> nativeHttpClientBuilder(
    bool skyramp, const std::function<void(HttpClient::Configuration&)>& configure);

}  // namespace orvane
