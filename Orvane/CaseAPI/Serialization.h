#pragma once
// The description of one endpoint method: how its URL parameters, body, response value and
// headers are built and read. A tree holds one per leaf class and method, shared by every node
// of that class; descriptors are compared by identity.

#include <optional>

#include "Orvane/CaseAPI/HeadersContainer.h"
#include "Orvane/CaseAPI/Serializer.h"
#include "Orvane/CaseAPI/URLParameters.h"

namespace orvane {

template <class P, class B, class R, class RH, class RespH>
class Serialization {
  public:
    using URLParametersType = P;
    using BodyType = B;
    using ResponseType = R;
    using RequestHeadersType = RH;
    using ResponseHeadersType = RespH;

    // `body` is none when the body value is already the request's wire content.
    Serialization(const URLParametersFactory<P>& urlParameter, std::optional<Serializer<B>> body,
                  Serializer<R> response, const HeadersContainerFactory<RH>& requestHeaders,
                  const HeadersContainerFactory<RespH>& responseHeaders)
        : urlParameter_(urlParameter),
          body_(body),
          response_(response),
          requestHeaders_(requestHeaders),
          responseHeaders_(responseHeaders) {}
    Serialization(const Serialization&) = delete;
    Serialization& operator=(const Serialization&) = delete;

    const URLParametersFactory<P>& urlParameter() const { return urlParameter_; }
    const std::optional<Serializer<B>>& body() const { return body_; }
    const Serializer<R>& response() const { return response_; }
    const HeadersContainerFactory<RH>& requestHeaders() const { return requestHeaders_; }
    const HeadersContainerFactory<RespH>& responseHeaders() const { return responseHeaders_; }

  private:
    const URLParametersFactory<P>& urlParameter_;
    std::optional<Serializer<B>> body_;
    Serializer<R> response_;
    const HeadersContainerFactory<RH>& requestHeaders_;
    const HeadersContainerFactory<RespH>& responseHeaders_;
};

}  // namespace orvane
