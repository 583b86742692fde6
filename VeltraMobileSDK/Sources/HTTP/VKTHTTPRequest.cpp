/*
 * Converts between the typed request and the platform's URLRequest in both directions.
 * urlRequest() builds a fresh platform request from the stored fields, and request() reads one
 * back, choosing the class by whether a body stream is present. Both directions share one method
 * table.
 */
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPRequest.h"

#include <array>
#include <utility>

#include "VeltraMobileSDK/Sources/Core/VKTURLActionQueryItems.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTBodyStreamRequest.h"

namespace {

// Read by both lookups below, so a new Method value needs its entry here and a larger array size;
// without an entry rawValue would answer "GET".
constexpr std::array<std::pair<VKTHTTPRequest::Method, std::string_view>, 7> methodTexts{{
    {VKTHTTPRequest::Method::delete_, "DELETE"},
    {VKTHTTPRequest::Method::get, "GET"},
    {VKTHTTPRequest::Method::head, "HEAD"},
    {VKTHTTPRequest::Method::options, "OPTIONS"},
    {VKTHTTPRequest::Method::patch, "PATCH"},
    {VKTHTTPRequest::Method::post, "POST"},
    {VKTHTTPRequest::Method::put, "PUT"},
}};

}  // namespace

// The comparison is case-sensitive: "GET" matches, "get" gives nothing.
std::optional<VKTHTTPRequest::Method> VKTHTTPRequest::methodFromRawValue(std::string_view text) {
    for (const auto& [method, raw] : methodTexts) {
        if (raw == text)
            return method;
    }
    return std::nullopt;
}

std::string_view VKTHTTPRequest::rawValue(Method method) {
    for (const auto& [candidate, raw] : methodTexts) {
        if (candidate == method)
            return raw;
    }
    return "GET";
}

VKTHTTPRequest::VKTHTTPRequest(Method method, URL url, double timeoutInterval)
    : method_(method), url_(std::move(url)), timeoutInterval_(timeoutInterval) {}

// With "a" stored, adding "b" gives "a,b". Adding an empty value skips the append and replaces the
// stored text.
void VKTHTTPRequest::addValue(const std::string& value, const std::string& field) {
    auto found = headerFields_.find(field);
    if (found != headerFields_.end() && !value.empty()) {
        found->second.append(",").append(value);
        return;
    }
    headerFields_[field] = value;
}

void VKTHTTPRequest::setValue(std::optional<std::string> value, const std::string& field) {
    if (value) {
        headerFields_[field] = std::move(*value);
    } else {
        headerFields_.erase(field);
    }
}

// Leaves the object unchanged, so later setter calls show up only in the next platform request
// built.
URLRequest VKTHTTPRequest::urlRequest() const {
    URLRequest request(removingActionQueryItems(url_),
                       URLRequest::CachePolicy::useProtocolCachePolicy, timeoutInterval_);
    // An extension method takes precedence over method_, which stays stored but is not sent.
    request.setHTTPMethod(extensionMethod_ ? *extensionMethod_ : std::string(rawValue(method_)));
    request.setHTTPBody(body_);
    HTTPHeaderFields fields;
    for (const auto& [name, value] : headerFields_)
        fields[name] = value;
    request.setAllHTTPHeaderFields(std::move(fields));
    request.setAllowsCellularAccess(allowsCellularAccess_);
    // Replaces the policy given to the constructor above, so cachePolicy_ is the one that counts.
    request.setCachePolicy(cachePolicy_);
    request.setHTTPShouldUsePipelining(false);
    request.setNetworkServiceType(networkServiceType_);
    request.setHTTPShouldHandleCookies(httpShouldHandleCookies_);
    return request;
}

// The settings the platform request has no counterpart for here, such as shouldAuthenticate and
// followsRedirects, are not set by this function.
std::shared_ptr<VKTHTTPRequest> VKTHTTPRequest::request(
    const std::optional<URLRequest>& urlRequest) {
    if (!urlRequest || !urlRequest->url())
        return nullptr;
    const Method method = methodFromRawValue(urlRequest->httpMethod()).value_or(Method::get);
    const URL& url = *urlRequest->url();
    std::shared_ptr<VKTHTTPRequest> result;
    // A stream takes precedence: when one is present, httpBody is not read.
    if (urlRequest->httpBodyStream()) {
        auto streamRequest =
            std::make_shared<VKTBodyStreamRequest>(method, url, urlRequest->timeoutInterval());
        streamRequest->setBodyStream(urlRequest->httpBodyStream());
        result = std::move(streamRequest);
    } else {
        result = std::make_shared<VKTHTTPRequest>(method, url, urlRequest->timeoutInterval());
        result->setBody(urlRequest->httpBody());
    }
    // From here on the settings are common to both kinds and go through the base pointer.
    result->setAllowsCellularAccess(urlRequest->allowsCellularAccess());
    result->setCachePolicy(urlRequest->cachePolicy());
    std::map<std::string, std::string> fields;
    for (const auto& [name, value] : urlRequest->allHTTPHeaderFields())
        fields[name] = value;
    result->setHeaderFields(std::move(fields));
    result->setNetworkServiceType(urlRequest->networkServiceType());
    result->setHTTPShouldHandleCookies(urlRequest->httpShouldHandleCookies());
    return result;
}
