/*
 * Builds the stock session configurations, and gathers the certificate authority files that a
 * session's tasks trust. A background configuration is the default one plus its identifier, so it
 * uses the same process-wide cookies and cache.
 */
#include "Platform/URLLoading/URLSessionConfiguration.h"

#include <cstdlib>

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

// Memberwise: numbers, flags and headers become independent, but the cookie storage and the cache
// are shared pointers, so the copy goes on using the same two objects.
std::shared_ptr<URLSessionConfiguration> URLSessionConfiguration::copy() const {
    return std::make_shared<URLSessionConfiguration>(*this);
}

std::vector<std::filesystem::path> URLSessionConfiguration::trustedCertificateAuthorities() const {
    auto files = additionalCertificateAuthorities_;
    // Read at each task's start, so that a process (or a test) that names its authorities after
    // the session was made is heard.
    const char* processFile = std::getenv(processCertificateAuthoritiesVariable);
    // An empty variable counts as unset, which keeps an empty path out of the list. With a.pem
    // configured and b.pem in the variable, the result is a.pem, b.pem.
    if (processFile && *processFile)
        files.emplace_back(processFile);
    return files;
}
