#pragma once
// The repository's errors for a failed case API call: each carries the HTTP-kit failure, which
// the engine's error mapping reads.

#include "Orvane/CaseAPI/Response.h"
#include "Orvane/Runtime/Exceptions.h"

namespace orvane {

class ResponseException : public ThrowableKind<ResponseException, Throwable> {
  public:
    static constexpr const char* kName = "ResponseException";
    // The message says what failed: "general failure", "internal failure: <message>" or
    // "http failure: <status>, <error body as JSON>".
    ResponseException(Failure failure, bool general);
    const Failure& failure() const { return failure_; }

  private:
    Failure failure_;
};

#define ORVANE_RESPONSE_EXCEPTION(Kind, Base, FailureType, General)                         \
    class Kind : public ThrowableKind<Kind, Base> {                                         \
      public:                                                                               \
        static constexpr const char* kName = #Kind;                                         \
        explicit Kind(FailureType failure) : ThrowableKind(std::move(failure), General) {}  \
                                                                                            \
      protected:                                                                            \
        Kind(Failure failure, bool general) : ThrowableKind(std::move(failure), general) {} \
    }

ORVANE_RESPONSE_EXCEPTION(FailureResponseException, ResponseException, Failure, true);
ORVANE_RESPONSE_EXCEPTION(InternalFailureResponseException, ResponseException, InternalFailure,
                          false);
ORVANE_RESPONSE_EXCEPTION(HttpFailureResponseException, ResponseException, HttpFailure, false);
// HTTP 400 to 499.
ORVANE_RESPONSE_EXCEPTION(ClientErrorException, HttpFailureResponseException, HttpFailure, false);
// HTTP 500 to 599.
ORVANE_RESPONSE_EXCEPTION(ServerErrorException, HttpFailureResponseException, HttpFailure, false);

#undef ORVANE_RESPONSE_EXCEPTION

}  // namespace orvane
