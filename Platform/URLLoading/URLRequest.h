#pragma once
// The description of one URL load: address, method, header fields, body and the loading policy.
// A value: copies are independent, except that they share a body stream. A copy shares its
// fields with the original until either changes (copy on write), so that the copies URL loading
// keeps of a request (as sent, as current, in the metrics) cost no allocation.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/URL.h"
#include "Platform/URLLoading/HTTPHeaderFields.h"
#include "Platform/URLLoading/SiteForCookies.h"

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

    const std::optional<URL>& url() const { return fields().url; }
    void setURL(std::optional<URL> url) { edit().url = std::move(url); }

    // "GET" unless set.
    const std::string& httpMethod() const { return fields().httpMethod; }
    // An empty method restores "GET".
    void setHTTPMethod(std::string method);

    // A request has at most one of a body and a body stream: setting one clears the other.
    const std::optional<Bytes>& httpBody() const { return fields().httpBody; }
    void setHTTPBody(std::optional<Bytes> body);
    const std::shared_ptr<InputStream>& httpBodyStream() const { return fields().httpBodyStream; }
    void setHTTPBodyStream(std::shared_ptr<InputStream> stream);

    const HTTPHeaderFields& allHTTPHeaderFields() const { return fields().headerFields; }
    void setAllHTTPHeaderFields(HTTPHeaderFields fields) {
        edit().headerFields = std::move(fields);
    }
    // Names match without regard to letter case.
    std::optional<std::string> value(std::string_view field) const;
    // The same, in place: valid until the request changes; null when the field is absent.
    const std::string* valueIfPresent(std::string_view field) const;
    // Replaces the value; nothing removes the field.
    void setValue(std::optional<std::string> value, std::string_view field);
    // Appends to an existing value after a ",".
    void addValue(std::string_view value, std::string_view field);

    // Seconds without any data in either direction before the load fails with timedOut.
    double timeoutInterval() const { return fields().timeoutInterval; }
    void setTimeoutInterval(double seconds) { edit().timeoutInterval = seconds; }
    CachePolicy cachePolicy() const { return fields().cachePolicy; }
    void setCachePolicy(CachePolicy policy) { edit().cachePolicy = policy; }
    NetworkServiceType networkServiceType() const { return fields().networkServiceType; }
    void setNetworkServiceType(NetworkServiceType type) { edit().networkServiceType = type; }
    bool allowsCellularAccess() const { return fields().allowsCellularAccess; }
    void setAllowsCellularAccess(bool allows) { edit().allowsCellularAccess = allows; }
    bool httpShouldUsePipelining() const { return fields().httpShouldUsePipelining; }
    void setHTTPShouldUsePipelining(bool use) { edit().httpShouldUsePipelining = use; }
    // When false, the session neither sends stored cookies nor stores received ones.
    bool httpShouldHandleCookies() const { return fields().httpShouldHandleCookies; }
    void setHTTPShouldHandleCookies(bool handle) { edit().httpShouldHandleCookies = handle; }
    // The most body bytes a data or upload task takes in; a larger body fails the task with
    // dataLengthExceedsMaximum. Nothing: no bound. Downloads write to a file and ignore it.
    std::optional<std::int64_t> maximumBodySize() const { return fields().maximumBodySize; }
    void setMaximumBodySize(std::optional<std::int64_t> bytes) { edit().maximumBodySize = bytes; }
    // The page on whose behalf the request is made (set by web views).
    const std::optional<URL>& mainDocumentURL() const { return fields().mainDocumentURL; }
    void setMainDocumentURL(std::optional<URL> url) { edit().mainDocumentURL = std::move(url); }
    // A browser's request: the site for cookies by which its answer's SameSite cookies are kept
    // or dropped (set by web views). Nothing for other requests, whose answers set any cookie.
    const std::optional<SiteForCookies>& siteForCookies() const { return fields().siteForCookies; }
    void setSiteForCookies(std::optional<SiteForCookies> site) {
        edit().siteForCookies = std::move(site);
    }

    // Body streams compare by identity.
    bool operator==(const URLRequest& other) const;

  private:
    struct Fields {
        std::optional<URL> url;
        std::string httpMethod = "GET";
        std::optional<Bytes> httpBody;
        std::shared_ptr<InputStream> httpBodyStream;
        HTTPHeaderFields headerFields;
        double timeoutInterval = defaultTimeoutInterval;
        CachePolicy cachePolicy = CachePolicy::useProtocolCachePolicy;
        NetworkServiceType networkServiceType = NetworkServiceType::defaultType;
        bool allowsCellularAccess = true;
        bool httpShouldUsePipelining = false;
        bool httpShouldHandleCookies = true;
        std::optional<URL> mainDocumentURL;
        std::optional<SiteForCookies> siteForCookies;
        std::optional<std::int64_t> maximumBodySize;

        bool operator==(const Fields&) const = default;
    };

    static const Fields& defaultFields();
    const Fields& fields() const { return fields_ ? *fields_ : defaultFields(); }
    // The fields, made this request's own first when a copy shares them.
    Fields& edit();

    // Null: every field at its default.
    std::shared_ptr<Fields> fields_;
};
