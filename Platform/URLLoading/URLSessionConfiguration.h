#pragma once
// The settings of a URL session. A reference type: a session takes a copy when it is made, so
// later changes to the caller's object do not reach a session that exists.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/URLLoading/HTTPCookieStorage.h"
#include "Platform/URLLoading/HTTPHeaderFields.h"
#include "Platform/URLLoading/URLCache.h"
#include "Platform/URLLoading/URLRequest.h"

class URLSessionConfiguration {
  public:
    // The shared cookie storage and the shared URL cache.
    static std::shared_ptr<URLSessionConfiguration> defaultConfiguration();
    // A private cookie storage and a memory-only cache, both new.
    static std::shared_ptr<URLSessionConfiguration> ephemeralConfiguration();
    // Upload and download tasks of a session with this identifier outlive the session object
    // and the process: a new session with the same identifier takes them up again.
    static std::shared_ptr<URLSessionConfiguration> background(std::string identifier);

    std::shared_ptr<URLSessionConfiguration> copy() const;

    const std::optional<std::string>& identifier() const { return identifier_; }

    URLRequest::CachePolicy requestCachePolicy() const { return requestCachePolicy_; }
    void setRequestCachePolicy(URLRequest::CachePolicy policy) { requestCachePolicy_ = policy; }
    // Idle time-out of requests whose own time-out is not positive.
    double timeoutIntervalForRequest() const { return timeoutIntervalForRequest_; }
    void setTimeoutIntervalForRequest(double seconds) { timeoutIntervalForRequest_ = seconds; }
    // The longest a task may take, all hops together.
    double timeoutIntervalForResource() const { return timeoutIntervalForResource_; }
    void setTimeoutIntervalForResource(double seconds) { timeoutIntervalForResource_ = seconds; }
    // Added to each request that does not set the same field itself.
    const HTTPHeaderFields& httpAdditionalHeaders() const { return httpAdditionalHeaders_; }
    void setHTTPAdditionalHeaders(HTTPHeaderFields headers) {
        httpAdditionalHeaders_ = std::move(headers);
    }
    int httpMaximumConnectionsPerHost() const { return httpMaximumConnectionsPerHost_; }
    void setHTTPMaximumConnectionsPerHost(int count) { httpMaximumConnectionsPerHost_ = count; }

    bool httpShouldSetCookies() const { return httpShouldSetCookies_; }
    void setHTTPShouldSetCookies(bool set) { httpShouldSetCookies_ = set; }
    HTTPCookieAcceptPolicy httpCookieAcceptPolicy() const { return httpCookieAcceptPolicy_; }
    void setHTTPCookieAcceptPolicy(HTTPCookieAcceptPolicy policy) {
        httpCookieAcceptPolicy_ = policy;
    }
    // Nothing: no cookies are sent or stored.
    const std::shared_ptr<HTTPCookieStorage>& httpCookieStorage() const {
        return httpCookieStorage_;
    }
    void setHTTPCookieStorage(std::shared_ptr<HTTPCookieStorage> storage) {
        httpCookieStorage_ = std::move(storage);
    }
    // Nothing: responses are neither looked up nor stored.
    const std::shared_ptr<URLCache>& urlCache() const { return urlCache_; }
    void setURLCache(std::shared_ptr<URLCache> cache) { urlCache_ = std::move(cache); }

    // Stored only.
    bool allowsCellularAccess() const { return allowsCellularAccess_; }
    void setAllowsCellularAccess(bool allows) { allowsCellularAccess_ = allows; }
    URLRequest::NetworkServiceType networkServiceType() const { return networkServiceType_; }
    void setNetworkServiceType(URLRequest::NetworkServiceType type) { networkServiceType_ = type; }
    bool isDiscretionary() const { return isDiscretionary_; }
    void setDiscretionary(bool discretionary) { isDiscretionary_ = discretionary; }
    bool sessionSendsLaunchEvents() const { return sessionSendsLaunchEvents_; }
    void setSessionSendsLaunchEvents(bool sends) { sessionSendsLaunchEvents_ = sends; }
    bool waitsForConnectivity() const { return waitsForConnectivity_; }
    void setWaitsForConnectivity(bool waits) { waitsForConnectivity_ = waits; }
    bool httpShouldUsePipelining() const { return httpShouldUsePipelining_; }
    void setHTTPShouldUsePipelining(bool use) { httpShouldUsePipelining_ = use; }

    // PEM files of certificate authorities trusted besides the system's, by this session's tasks
    // and, named by $VELTRA_EXTRA_CA_CERTS (one PEM file, which may hold several authorities, as
    // $SSL_CERT_FILE), by every session of the process, the shared one included. Peer and host
    // name verification stay on whatever is set here.
    const std::vector<std::filesystem::path>& additionalCertificateAuthorities() const {
        return additionalCertificateAuthorities_;
    }
    void setAdditionalCertificateAuthorities(std::vector<std::filesystem::path> files) {
        additionalCertificateAuthorities_ = std::move(files);
    }

    // This configuration's authorities, then the process's.
    std::vector<std::filesystem::path> trustedCertificateAuthorities() const;
    static constexpr const char* processCertificateAuthoritiesVariable = "VELTRA_EXTRA_CA_CERTS";

    URLSessionConfiguration() = default;

  private:
    std::optional<std::string> identifier_;
    URLRequest::CachePolicy requestCachePolicy_ = URLRequest::CachePolicy::useProtocolCachePolicy;
    double timeoutIntervalForRequest_ = 60;
    double timeoutIntervalForResource_ = 7 * 24 * 3600;
    HTTPHeaderFields httpAdditionalHeaders_;
    int httpMaximumConnectionsPerHost_ = 6;
    bool httpShouldSetCookies_ = true;
    HTTPCookieAcceptPolicy httpCookieAcceptPolicy_ =
        HTTPCookieAcceptPolicy::onlyFromMainDocumentDomain;
    std::shared_ptr<HTTPCookieStorage> httpCookieStorage_;
    std::shared_ptr<URLCache> urlCache_;
    bool allowsCellularAccess_ = true;
    URLRequest::NetworkServiceType networkServiceType_ =
        URLRequest::NetworkServiceType::defaultType;
    bool isDiscretionary_ = false;
    bool sessionSendsLaunchEvents_ = true;
    bool waitsForConnectivity_ = false;
    bool httpShouldUsePipelining_ = false;
    std::vector<std::filesystem::path> additionalCertificateAuthorities_;
};
