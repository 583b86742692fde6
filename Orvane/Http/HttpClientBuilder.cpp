#include "Orvane/Http/HttpClientBuilder.h"

#include "Orvane/Http/AuthorizationFeature.h"
#include "Platform/URLLoading/HTTPCookieStorage.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"

namespace orvane {

std::shared_ptr<HttpClient> nativeHttpClientBuilder(
    bool skyramp, const std::function<void(HttpClient::Configuration&)>& configure) {
    auto session = URLSessionConfiguration::defaultConfiguration();
    if (skyramp)
        session->setHTTPAdditionalHeaders({{"Connection", "close"}});
    session->setHTTPCookieStorage(HTTPCookieStorage::shared());
    HttpClient::Configuration configuration;
    configure(configuration);
    return std::make_shared<HttpClient>(session, std::move(configuration));
}

std::shared_ptr<HttpClient> HttpClientBuilderImpl::invoke() const {
    return nativeHttpClientBuilder(skyramp_, [this](HttpClient::Configuration& configuration) {
        configuration.plugins.push_back(
            std::make_shared<AuthorizationFeature>(authorizationHelper_));
        configuration.userAgent = authorizationHelper_->getUserAgent();
        configuration.defaultHeaders = {{"x-origin-channel", "Mobile"},
                                        {"Accept-Language", "en-us"}};
        if (channelId_)
            configuration.defaultHeaders.emplace_back("Veltra-Channel-Id", *channelId_);
        configuration.expectSuccess = true;
    });
}

}  // namespace orvane
