#include "Platform/URLLoading/URLSessionConfiguration.h"

std::shared_ptr<URLSessionConfiguration> URLSessionConfiguration::defaultConfiguration() {
    auto configuration = std::make_shared<URLSessionConfiguration>();
    configuration->httpCookieStorage_ = HTTPCookieStorage::shared();
    configuration->urlCache_ = URLCache::shared();
    return configuration;
}

std::shared_ptr<URLSessionConfiguration> URLSessionConfiguration::ephemeralConfiguration() {
    auto configuration = std::make_shared<URLSessionConfiguration>();
    configuration->httpCookieStorage_ = HTTPCookieStorage::make();
    configuration->urlCache_ = std::make_shared<URLCache>(4'000'000, 0, std::nullopt);
    return configuration;
}

std::shared_ptr<URLSessionConfiguration> URLSessionConfiguration::background(
    std::string identifier) {
    auto configuration = defaultConfiguration();
    configuration->identifier_ = std::move(identifier);
    return configuration;
}

std::shared_ptr<URLSessionConfiguration> URLSessionConfiguration::copy() const {
    return std::make_shared<URLSessionConfiguration>(*this);
}
