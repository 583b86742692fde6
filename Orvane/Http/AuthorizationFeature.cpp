#include "Orvane/Http/AuthorizationFeature.h"

#include "Orvane/Host/Logger.h"
#include "Orvane/Runtime/Executor.h"

namespace orvane {
namespace {

// Without a token the request keeps whatever Authorization it carries (a caller's own, or the
// first attempt's on a retry).
void authorize(AuthorizationHelper& helper, HttpRequest& request) {
    if (auto token = helper.getAccessToken())
        request.headers.insert_or_assign("Authorization", "Bearer " + *token);
}

// A failed response's body read to look for the expiry text.
constexpr std::size_t kMaximumCachedBody = 32 * 1024 * 1024;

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
    return run(helper_, refreshes_, std::move(request), std::move(next));
}

Task<HttpResponse> AuthorizationFeature::run(std::shared_ptr<AuthorizationHelper> helper,
                                             std::shared_ptr<std::mutex> refreshes,
                                             HttpRequest request, HttpSender next) {
    authorize(*helper, request);
    const auto sent = request.headers.find("Authorization");
    const std::string sentAuthorization = sent != request.headers.end() ? sent->second : "";
    HttpResponse response = co_await next(request);
    if (response.status < 300 || request.attributes.contains(kCallRetried))
        co_return response;

    std::string body;
    if (needsBody(response.status)) {
        body = co_await response.body->readText(kMaximumCachedBody);
        // Whoever reads the response next still gets its body.
        response.body = ByteChannel::closedWith(ByteChannel::Bytes(body.begin(), body.end()));
        request.attributes[kCallCachedBody] = body;
    }
    if (!tokenExpired(response, body))
        co_return response;

    // The host's refresh blocks: never on the main thread or the handler thread.
    co_await on(io());
    AuthorizationResult result = AuthorizationResultSuccess{};
    {
        // A request that finds its token already replaced retries with the new one.
        std::lock_guard lock(*refreshes);
        const auto current = helper->getAccessToken();
        if (!current || "Bearer " + *current == sentAuthorization)
            result = helper->refresh();
    }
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
