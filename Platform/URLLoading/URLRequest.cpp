#include "Platform/URLLoading/URLRequest.h"

#include "Platform/URLLoading/Stream.h"

URLRequest::URLRequest(std::optional<URL> url, CachePolicy cachePolicy, double timeoutInterval)
    : url_(std::move(url)), timeoutInterval_(timeoutInterval), cachePolicy_(cachePolicy) {}

void URLRequest::setHTTPMethod(std::string method) {
    httpMethod_ = method.empty() ? "GET" : std::move(method);
}

void URLRequest::setHTTPBody(std::optional<Bytes> body) {
    httpBody_ = std::move(body);
    if (httpBody_)
        httpBodyStream_.reset();
}

void URLRequest::setHTTPBodyStream(std::shared_ptr<InputStream> stream) {
    httpBodyStream_ = std::move(stream);
    if (httpBodyStream_)
        httpBody_.reset();
}

std::optional<std::string> URLRequest::value(std::string_view field) const {
    auto found = headerFields_.find(field);
    if (found == headerFields_.end())
        return std::nullopt;
    return found->second;
}

void URLRequest::setValue(std::optional<std::string> value, std::string_view field) {
    auto found = headerFields_.find(field);
    if (!value) {
        if (found != headerFields_.end())
            headerFields_.erase(found);
        return;
    }
    if (found != headerFields_.end()) {
        found->second = std::move(*value);
    } else {
        headerFields_.emplace(std::string(field), std::move(*value));
    }
}

void URLRequest::addValue(std::string_view value, std::string_view field) {
    auto found = headerFields_.find(field);
    if (found == headerFields_.end()) {
        headerFields_.emplace(std::string(field), std::string(value));
    } else {
        found->second.append(",").append(value);
    }
}
