#pragma once
// Turning a failed request into the error a screen shows: a client error (4xx) as the server
// explained it and without a retry, a server error (5xx) as explained and with the retry, any
// other failure as an unexpected error with the retry.

#include <memory>

#include "Orvane/CaseClient/CaseApiErrors.h"
#include "Orvane/Engine/Engine.h"

namespace orvane {

OrvaneError shownError(const ErrorPtr& error, const std::shared_ptr<Clickable>& retry);

// Shows the error on the state and clears its loading flag.
template <class S>
class DefaultErrorHandler : public ErrorHandler<S> {
  public:
    void handle(const S& state, const ErrorPtr& error,
                const std::shared_ptr<Clickable>& retry) override {
        state->reportError(shownError(error, retry));
        state->setLoading(false);
    }
};

}  // namespace orvane
