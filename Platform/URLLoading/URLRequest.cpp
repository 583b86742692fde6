#include "Platform/URLLoading/URLRequest.h"

#include <atomic>

#include "Platform/Foundation/NoDestructor.h"
#include "Platform/URLLoading/Stream.h"

URLRequest::URLRequest(std::optional<URL> url, CachePolicy cachePolicy, double timeoutInterval)
    : fields_(std::make_shared<Fields>()) {
    fields_->url = std::move(url);
    fields_->timeoutInterval = timeoutInterval;
    fields_->cachePolicy = cachePolicy;
}

const URLRequest::Fields& URLRequest::defaultFields() {
    static const NoDestructor<Fields> defaults;
    return *defaults;
}

URLRequest::Fields& URLRequest::edit() {
    if (!fields_) {
        fields_ = std::make_shared<Fields>();
    } else if (fields_.use_count() > 1) {
        fields_ = std::make_shared<Fields>(*fields_);
    } else {
#if defined(__SANITIZE_THREAD__)
        // ThreadSanitizer does not model fences: a copy needs no ordering with the last other
        // owner's reads.
        fields_ = std::make_shared<Fields>(*fields_);
#else
        // The last other owner let go on another thread: its reads come before these writes.
        std::atomic_thread_fence(std::memory_order_acquire);
#endif
    }
    return *fields_;
}

bool URLRequest::operator==(const URLRequest& other) const {
    return fields_ == other.fields_ || fields() == other.fields();
}

void URLRequest::setHTTPMethod(std::string method) {
    edit().httpMethod = method.empty() ? "GET" : std::move(method);
}

void URLRequest::setHTTPBody(std::optional<Bytes> body) {
    auto& fields = edit();
    fields.httpBody = std::move(body);
    if (fields.httpBody)
        fields.httpBodyStream.reset();
}

void URLRequest::setHTTPBodyStream(std::shared_ptr<InputStream> stream) {
    auto& fields = edit();
    fields.httpBodyStream = std::move(stream);
    if (fields.httpBodyStream)
        fields.httpBody.reset();
}

const std::string* URLRequest::valueIfPresent(std::string_view field) const {
    const auto& headerFields = fields().headerFields;
    auto found = headerFields.find(field);
    return found == headerFields.end() ? nullptr : &found->second;
}

std::optional<std::string> URLRequest::value(std::string_view field) const {
    if (const std::string* found = valueIfPresent(field))
        return *found;
    return std::nullopt;
}

void URLRequest::setValue(std::optional<std::string> value, std::string_view field) {
    if (!value && !valueIfPresent(field))
        return;
    auto& headerFields = edit().headerFields;
    auto found = headerFields.find(field);
    if (!value) {
        headerFields.erase(found);
        return;
    }
    if (found != headerFields.end()) {
        found->second = std::move(*value);
    } else {
        headerFields.emplace(std::string(field), std::move(*value));
    }
}

void URLRequest::addValue(std::string_view value, std::string_view field) {
    auto& headerFields = edit().headerFields;
    auto found = headerFields.find(field);
    if (found == headerFields.end()) {
        headerFields.emplace(std::string(field), std::string(value));
    } else {
        found->second.append(",").append(value);
    }
}
