#pragma once
// The case API tree that serves no endpoint: every operation ends at once, without a request,
// with InternalFailure "Not implemented path: " followed by the endpoint's method and path. A
// tree that does not serve a subtree answers from here (the online client's stage endpoints).

#include <any>
#include <memory>
#include <string>

#include "Orvane/CaseAPI/ApiTransport.h"
#include "Orvane/CaseAPI/Response.h"
#include "Orvane/CaseAPI/ZT.h"

namespace orvane {

class TODOZT {
  public:
    class ParameterContainer;

    // Made on first use, kept for the life of the process.
    static const std::shared_ptr<ZT>& shared();
};

// The arguments of one call that was not served, kept as the failure's exception.
class TODOZT::ParameterContainer final : public ThrowableKind<ParameterContainer, Throwable> {
  public:
    static constexpr const char* kName = "ParameterContainer";

    ParameterContainer(std::string endpoint, std::shared_ptr<const URLParameters> urlParameters,
                       std::shared_ptr<const HeadersContainer> headers, std::any body)
        : endpoint_(std::move(endpoint)),
          urlParameters_(std::move(urlParameters)),
          headers_(std::move(headers)),
          body_(std::move(body)) {}

    // The endpoint's text: "GET /cases/{ID}/stages".
    const std::string& endpoint() const { return endpoint_; }
    const std::shared_ptr<const URLParameters>& urlParameters() const { return urlParameters_; }
    const std::shared_ptr<const HeadersContainer>& headers() const { return headers_; }
    // The body the operation received; empty for GET, DELETE and the upload.
    const std::any& body() const { return body_; }

  private:
    std::string endpoint_;
    std::shared_ptr<const URLParameters> urlParameters_;
    std::shared_ptr<const HeadersContainer> headers_;
    std::any body_;
};

// The failure of a call to an endpoint that is not served.
InternalFailure unservedFailure(const Endpoint& endpoint,
                                std::shared_ptr<const URLParameters> urlParameters,
                                std::shared_ptr<const HeadersContainer> headers,
                                std::any body = {});

}  // namespace orvane
