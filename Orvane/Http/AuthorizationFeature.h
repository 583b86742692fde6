#pragma once
// The bearer-token plug-in: puts the host's access token on every request and, when a response
// shows that the token has expired, refreshes it once and sends the request once more. Requests
// of one client refresh one at a time, and one that finds its token already replaced retries with
// the new one without refreshing again, so concurrent requests with one expired token cause one
// refresh.

#include <memory>
#include <mutex>
#include <string>

#include "Orvane/Host/AuthorizationHelper.h"
#include "Orvane/Http/HttpClient.h"

namespace orvane {

class AuthorizationFeature final : public HttpClientPlugin {
  public:
    static constexpr const char* kCallRetried = "CallRetried";
    static constexpr const char* kCallCachedBody = "CallCachedBody";
    static constexpr const char* kExpiredTokenText = "The provided access token is expired";

    explicit AuthorizationFeature(std::shared_ptr<AuthorizationHelper> helper)
        : helper_(std::move(helper)), refreshes_(std::make_shared<std::mutex>()) {}

    Task<HttpResponse> intercept(HttpRequest request, HttpSender next) override;

  private:
    static Task<HttpResponse> run(std::shared_ptr<AuthorizationHelper> helper,
                                  std::shared_ptr<std::mutex> refreshes, HttpRequest request,
                                  HttpSender next);

    std::shared_ptr<AuthorizationHelper> helper_;
    // Held while a refresh runs, so that requests of this client refresh one at a time.
    std::shared_ptr<std::mutex> refreshes_;
};

}  // namespace orvane
