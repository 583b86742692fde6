#pragma once
// Turning a failed request into the error a screen shows: a client error (4xx) as the server
// explained it and without a retry, a server error (5xx) as explained and with the retry, any
// other failure as an unexpected error with the retry.

#include <memory>

#include "Orvane/CaseClient/CaseApiErrors.h"
#include "Orvane/Engine/Contract/ScreenKinds.h"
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

class ScreenContext;

// The form's error handler: a client error of a ready form also puts the server's field
// messages on the fields of that name and at the end of the shown error's details.
class FormErrorHandler final : public DefaultErrorHandler<FormState> {
  public:
    explicit FormErrorHandler(std::shared_ptr<ScreenContext> context)
        : context_(std::move(context)) {}
    void handle(const FormState& state, const ErrorPtr& error,
                const std::shared_ptr<Clickable>& retry) override;

  private:
    const std::shared_ptr<ScreenContext> context_;
};

}  // namespace orvane
