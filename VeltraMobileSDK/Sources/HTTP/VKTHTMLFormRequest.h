#pragma once
// A request whose body is an HTML form ("application/x-www-form-urlencoded"). Without form items
// there is no body at all, whatever `body` holds.

#include <optional>
#include <vector>

#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPRequest.h"

class VKTHTMLFormRequest : public VKTHTTPRequest {
  public:
    using VKTHTTPRequest::VKTHTTPRequest;

    const std::optional<std::vector<URLQueryItem>>& htmlFormBody() const { return htmlFormBody_; }
    void setHTMLFormBody(std::optional<std::vector<URLQueryItem>> items) {
        htmlFormBody_ = std::move(items);
    }

    URLRequest urlRequest() const override;

  private:
    std::optional<std::vector<URLQueryItem>> htmlFormBody_;
};
