#pragma once
// The bearer-token plug-in: puts the host's access token on every request and, when a response
// shows that the token has expired, refreshes it once and sends the request once more.

#include <memory>

#include "Orvane/Host/AuthorizationHelper.h"
#include "Orvane/Http/HttpClient.h"

namespace orvane {

class AuthorizationFeature final : public HttpClientPlugin {
  public:
    static constexpr const char* kCallRetried = "CallRetried";
    static constexpr const char* kCallCachedBody = "CallCachedBody";
    static constexpr const char* kExpiredTokenText = "The provided access token is expired";

    explicit AuthorizationFeature(std::shared_ptr<AuthorizationHelper> helper)
        : helper_(std::move(helper)) {}

    Task<HttpResponse> intercept(HttpRequest request, HttpSender next) override;

  private:
    static Task<HttpResponse> run(std::shared_ptr<AuthorizationHelper> helper, HttpRequest request,
                                  HttpSender next);

    std::shared_ptr<AuthorizationHelper> helper_;
};

}  // namespace orvane
