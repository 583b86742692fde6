#pragma once
// A request whose body is the JSON encoding of a value of the caller's type T (see
// VKTJSONCoding.h), sent as "application/json". Without a value the base body stays. A value
// that cannot be encoded makes urlRequest() throw, so the exchange fails instead of going out
// without its body.

#include <optional>
#include <utility>

#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPRequest.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTJSONCoding.h"

template <class T>
class VKTJSONRequest : public VKTHTTPRequest {
  public:
    using VKTHTTPRequest::VKTHTTPRequest;

    const std::optional<T>& jsonBody() const { return jsonBody_; }
    void setJSONBody(std::optional<T> value) { jsonBody_ = std::move(value); }
    const VKTJSONEncoder& encoder() const { return encoder_; }

    URLRequest urlRequest() const override {
        URLRequest request = VKTHTTPRequest::urlRequest();
        request.setValue("application/json", "Content-Type");
        if (jsonBody_)
            request.setHTTPBody(encoder_.encode(*jsonBody_));
        return request;
    }

  private:
    std::optional<T> jsonBody_;
    VKTJSONEncoder encoder_;
};
