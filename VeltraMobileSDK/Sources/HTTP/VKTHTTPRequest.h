#pragma once
// The typed description of one HTTP exchange that a VKTHTTPSession sends: method, URL, time-out,
// body, the platform's loading settings, whether the session adds the bearer token and the
// channel header, and the header fields. Body kinds derive from it and override urlRequest().
// Owned through std::shared_ptr.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/URL.h"
#include "Platform/URLLoading/URLRequest.h"

class VKTHTTPRequest : public std::enable_shared_from_this<VKTHTTPRequest> {
  public:
    enum class Method { delete_, get, head, options, patch, post, put };

    // Exactly the seven upper-case texts.
    static std::optional<Method> methodFromRawValue(std::string_view text);
    static std::string_view rawValue(Method method);

    VKTHTTPRequest(Method method, URL url, double timeoutInterval);
    virtual ~VKTHTTPRequest() = default;
    VKTHTTPRequest(const VKTHTTPRequest&) = delete;
    VKTHTTPRequest& operator=(const VKTHTTPRequest&) = delete;

    Method method() const { return method_; }
    void setMethod(Method method) { method_ = method; }
    // A method outside the seven (WebDAV's "PROPFIND", say), sent as given instead of method().
    const std::optional<std::string>& extensionMethod() const { return extensionMethod_; }
    void setExtensionMethod(std::optional<std::string> token) {
        extensionMethod_ = std::move(token);
    }
    // Stored as given; action query items are removed only from the platform request.
    const URL& url() const { return url_; }
    void setURL(URL url) { url_ = std::move(url); }
    double timeoutInterval() const { return timeoutInterval_; }
    void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }
    const std::optional<Bytes>& body() const { return body_; }
    void setBody(std::optional<Bytes> body) { body_ = std::move(body); }
    URLRequest::CachePolicy cachePolicy() const { return cachePolicy_; }
    void setCachePolicy(URLRequest::CachePolicy policy) { cachePolicy_ = policy; }
    URLRequest::NetworkServiceType networkServiceType() const { return networkServiceType_; }
    void setNetworkServiceType(URLRequest::NetworkServiceType type) { networkServiceType_ = type; }
    bool allowsCellularAccess() const { return allowsCellularAccess_; }
    void setAllowsCellularAccess(bool allows) { allowsCellularAccess_ = allows; }
    // The session adds "Authorization: Bearer <token>" (to the configured server only).
    bool shouldAuthenticate() const { return shouldAuthenticate_; }
    void setShouldAuthenticate(bool value) { shouldAuthenticate_ = value; }
    // The session adds "Veltra-Channel-Id".
    bool sendChannelIdHeader() const { return sendChannelIdHeader_; }
    void setSendChannelIdHeader(bool value) { sendChannelIdHeader_ = value; }
    // The largest response body that send and upload keep in memory; a larger one fails with
    // the platform's dataLengthExceedsMaximum (-1103). Nothing: the session's
    // VKTHTTPSession::defaultMaximumBodySize. Streams and downloads take bodies of any size.
    std::optional<std::int64_t> maximumBodySize() const { return maximumBodySize_; }
    void setMaximumBodySize(std::optional<std::int64_t> bytes) { maximumBodySize_ = bytes; }
    // Whether the session attaches the cookies it stores and keeps those the answer sets.
    bool httpShouldHandleCookies() const { return httpShouldHandleCookies_; }
    void setHTTPShouldHandleCookies(bool handle) { httpShouldHandleCookies_ = handle; }
    // False: a redirect is not followed; its response is the answer.
    bool followsRedirects() const { return followsRedirects_; }
    void setFollowsRedirects(bool follows) { followsRedirects_ = follows; }

    // Names compare case-sensitively here; the platform request folds them.
    const std::map<std::string, std::string>& headerFields() const { return headerFields_; }
    void setHeaderFields(std::map<std::string, std::string> fields) {
        headerFields_ = std::move(fields);
    }
    // Appends after a "," to an existing field; an empty value, or a new field, is set as is.
    void addValue(const std::string& value, const std::string& field);
    // Nothing removes the field.
    void setValue(std::optional<std::string> value, const std::string& field);

    // The platform request, built anew on every call. Body kinds override it; one whose body
    // cannot be made throws the Error that says why.
    virtual URLRequest urlRequest() const;

    // Rebuilds a request from a platform request: nothing without a request or URL; a method
    // outside the seven gives GET; a body stream gives a VKTBodyStreamRequest.
    static std::shared_ptr<VKTHTTPRequest> request(const std::optional<URLRequest>& urlRequest);

  private:
    Method method_;
    std::optional<std::string> extensionMethod_;
    URL url_;
    double timeoutInterval_;
    std::optional<Bytes> body_;
    URLRequest::CachePolicy cachePolicy_ = URLRequest::CachePolicy::useProtocolCachePolicy;
    URLRequest::NetworkServiceType networkServiceType_ =
        URLRequest::NetworkServiceType::defaultType;
    bool allowsCellularAccess_ = true;
    bool shouldAuthenticate_ = true;
    bool sendChannelIdHeader_ = true;
    std::optional<std::int64_t> maximumBodySize_;
    bool httpShouldHandleCookies_ = true;
    bool followsRedirects_ = true;
    std::map<std::string, std::string> headerFields_;
};
