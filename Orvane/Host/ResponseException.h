#pragma once
// The repository's errors for a failed case API call: each carries the HTTP-kit failure, which
// the engine's error mapping reads.

#include "Orvane/CaseAPI/Response.h"
#include "Orvane/Runtime/Exceptions.h"

namespace orvane {

class ResponseException : public ThrowableKind<ResponseException, Throwable> {
  public:
    static constexpr const char* kName = "ResponseException";
    explicit ResponseException(Failure failure);
    const Failure& failure() const { return failure_; }

  private:
    Failure failure_;
};

#define ORVANE_RESPONSE_EXCEPTION(Kind, FailureType)                              \
    class Kind : public ThrowableKind<Kind, ResponseException> {                  \
      public:                                                                     \
        static constexpr const char* kName = #Kind;                               \
        explicit Kind(FailureType failure) : ThrowableKind(std::move(failure)) {} \
    }

ORVANE_RESPONSE_EXCEPTION(FailureResponseException, Failure);
ORVANE_RESPONSE_EXCEPTION(InternalFailureResponseException, InternalFailure);
ORVANE_RESPONSE_EXCEPTION(HttpFailureResponseException, HttpFailure);
// HTTP 400 to 499.
ORVANE_RESPONSE_EXCEPTION(ClientErrorException, HttpFailure);
// HTTP 500 to 599.
ORVANE_RESPONSE_EXCEPTION(ServerErrorException, HttpFailure);

#undef ORVANE_RESPONSE_EXCEPTION

}  // namespace orvane
