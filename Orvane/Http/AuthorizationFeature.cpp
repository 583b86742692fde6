#include "Orvane/Http/AuthorizationFeature.h"

#include "Orvane/Host/Logger.h"
#include "Orvane/Runtime/Executor.h"

namespace orvane {
namespace {

void authorize(AuthorizationHelper& helper, HttpRequest& request) {
    if (auto token = helper.getAccessToken())
        request.headers.insert_or_assign("Authorization", "Bearer " + *token);
    else
        request.headers.erase("Authorization");
}

bool needsBody(std::int32_t status) {
    return status == 403 || status == 500;
}

bool tokenExpired(const HttpResponse& response, const std::string& body) {
    switch (response.status) {
        case 401:
            return true;
        case 303: {
            const std::string location = response.header("Location").value_or("");
            return location.find("/oauth/refresh") != std::string::npos ||
                   location.find("/oauth/authorize") != std::string::npos;
        }
        case 403:
        case 500:
            return body.find(AuthorizationFeature::kExpiredTokenText) != std::string::npos;
        default:
            return false;
    }
}

}  // namespace

Task<HttpResponse> AuthorizationFeature::intercept(HttpRequest request, HttpSender next) {
    return run(helper_, std::move(request), std::move(next));
}

Task<HttpResponse> AuthorizationFeature::run(std::shared_ptr<AuthorizationHelper> helper,
                                             HttpRequest request, HttpSender next) {
    authorize(*helper, request);
    HttpResponse response = co_await next(request);
    if (response.status < 300 || request.attributes.contains(kCallRetried))
        co_return response;

    std::string body;
    if (needsBody(response.status)) {
        body = co_await response.body->readText();
        // Whoever reads the response next still gets its body.
        response.body = ByteChannel::closedWith(ByteChannel::Bytes(body.begin(), body.end()));
        request.attributes[kCallCachedBody] = body;
    }
    if (!tokenExpired(response, body))
        co_return response;

    // The host's refresh blocks: never on the main thread or the handler thread.
    co_await on(io());
    const AuthorizationResult result = helper->refresh();
    if (const auto* failure = std::get_if<AuthorizationResultFailure>(&result)) {
        Logger::companion().error("AuthorizationFeature",
                                  "Failed to refresh token: " + std::string(name(failure->reason)));
        co_return response;
    }
    authorize(*helper, request);
    request.attributes[kCallRetried] = "true";
    co_return co_await next(std::move(request));
}

}  // namespace orvane
