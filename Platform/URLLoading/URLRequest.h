#pragma once
// The description of one URL load: address, method, header fields, body and the loading policy.
// A value: copies are independent, except that they share a body stream.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/URL.h"
#include "Platform/URLLoading/HTTPHeaderFields.h"

class InputStream;

class URLRequest {
  public:
    enum class CachePolicy : unsigned {
        useProtocolCachePolicy = 0,
        reloadIgnoringLocalCacheData = 1,
        returnCacheDataElseLoad = 2,
        returnCacheDataDontLoad = 3,
        reloadIgnoringLocalAndRemoteCacheData = 4,
        reloadRevalidatingCacheData = 5,
    };
    // Stored and copied only; loading does not depend on it.
    enum class NetworkServiceType : unsigned {
        defaultType = 0,
        voip = 1,
        video = 2,
        background = 3,
        voice = 4,
        responsiveData = 6,
        avStreaming = 8,
        responsiveAV = 9,
        callSignaling = 11,
    };

    static constexpr double defaultTimeoutInterval = 60.0;

    URLRequest() = default;
    explicit URLRequest(std::optional<URL> url,
                        CachePolicy cachePolicy = CachePolicy::useProtocolCachePolicy,
                        double timeoutInterval = defaultTimeoutInterval);

    const std::optional<URL>& url() const { return url_; }
    void setURL(std::optional<URL> url) { url_ = std::move(url); }

    // "GET" unless set.
    const std::string& httpMethod() const { return httpMethod_; }
    // An empty method restores "GET".
    void setHTTPMethod(std::string method);

    // A request has at most one of a body and a body stream: setting one clears the other.
    const std::optional<Bytes>& httpBody() const { return httpBody_; }
    void setHTTPBody(std::optional<Bytes> body);
    const std::shared_ptr<InputStream>& httpBodyStream() const { return httpBodyStream_; }
    void setHTTPBodyStream(std::shared_ptr<InputStream> stream);

    const HTTPHeaderFields& allHTTPHeaderFields() const { return headerFields_; }
    void setAllHTTPHeaderFields(HTTPHeaderFields fields) { headerFields_ = std::move(fields); }
    // Names match without regard to letter case.
    std::optional<std::string> value(std::string_view field) const;
    // Replaces the value; nothing removes the field.
    void setValue(std::optional<std::string> value, std::string_view field);
    // Appends to an existing value after a ",".
    void addValue(std::string_view value, std::string_view field);

    // Seconds without any data in either direction before the load fails with timedOut.
    double timeoutInterval() const { return timeoutInterval_; }
    void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }
    CachePolicy cachePolicy() const { return cachePolicy_; }
    void setCachePolicy(CachePolicy policy) { cachePolicy_ = policy; }
    NetworkServiceType networkServiceType() const { return networkServiceType_; }
    void setNetworkServiceType(NetworkServiceType type) { networkServiceType_ = type; }
    bool allowsCellularAccess() const { return allowsCellularAccess_; }
    void setAllowsCellularAccess(bool allows) { allowsCellularAccess_ = allows; }
    bool httpShouldUsePipelining() const { return httpShouldUsePipelining_; }
    void setHTTPShouldUsePipelining(bool use) { httpShouldUsePipelining_ = use; }
    // When false, the session neither sends stored cookies nor stores received ones.
    bool httpShouldHandleCookies() const { return httpShouldHandleCookies_; }
    void setHTTPShouldHandleCookies(bool handle) { httpShouldHandleCookies_ = handle; }
    // The most body bytes a data or upload task takes in; a larger body fails the task with
    // dataLengthExceedsMaximum. Nothing: no bound. Downloads write to a file and ignore it.
    std::optional<std::int64_t> maximumBodySize() const { return maximumBodySize_; }
    void setMaximumBodySize(std::optional<std::int64_t> bytes) { maximumBodySize_ = bytes; }
    // The page on whose behalf the request is made (set by web views).
    const std::optional<URL>& mainDocumentURL() const { return mainDocumentURL_; }
    void setMainDocumentURL(std::optional<URL> url) { mainDocumentURL_ = std::move(url); }

    // Body streams compare by identity.
    bool operator==(const URLRequest&) const = default;

  private:
    std::optional<URL> url_;
    std::string httpMethod_ = "GET";
    std::optional<Bytes> httpBody_;
    std::shared_ptr<InputStream> httpBodyStream_;
    HTTPHeaderFields headerFields_;
    double timeoutInterval_ = defaultTimeoutInterval;
    CachePolicy cachePolicy_ = CachePolicy::useProtocolCachePolicy;
    NetworkServiceType networkServiceType_ = NetworkServiceType::defaultType;
    bool allowsCellularAccess_ = true;
    bool httpShouldUsePipelining_ = false;
    bool httpShouldHandleCookies_ = true;
    std::optional<URL> mainDocumentURL_;
    std::optional<std::int64_t> maximumBodySize_;
};
