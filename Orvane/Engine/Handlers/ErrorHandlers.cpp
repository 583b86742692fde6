/*
 * Sorts a failure by its dynamic type to choose what a screen shows, and lets a ready form spread
 * a client error over its fields as well.
 */
#include "Orvane/Engine/Handlers/ErrorHandlers.h"

#include "Orvane/Engine/Handlers/ScreenContext.h"

namespace orvane {

OrvaneError shownError(const ErrorPtr& error, const std::shared_ptr<Clickable>& retry) {
    if (const auto* client = dynamic_cast<const ClientErrorException*>(error.get()))
        return asError(*client).error;
    if (const auto* server = dynamic_cast<const ServerErrorException*>(error.get()))
        return asError(*server, retry).error;
    return orvaneError(error, retry);
}

void FormErrorHandler::handle(const FormState& state, const ErrorPtr& error,
                              const std::shared_ptr<Clickable>& retry) {
    const auto* client = dynamic_cast<const ClientErrorException*>(error.get());
    // Both casts must succeed: without a client error there are no field messages, and without a
    // ready form there are no fields to mark.
    const auto form = std::dynamic_pointer_cast<FormModelReady>(state);
    if (!client || !form) {
        DefaultErrorHandler::handle(state, error, retry);
        return;
    }
    ZTProcessingError processing = asError(*client);
    std::vector<std::string> messages;
    for (const auto& fieldError : processing.fieldErrors) {
        messages.push_back(fieldError.message);
        if (context_)
            context_->setRemoteValidationError(*form, fieldError.fieldId, fieldError.message);
    }
    // The messages are added before the error is moved into the form below. An error of another
    // kind has no details list, so its messages appear on the fields only.
    if (auto* explained = std::get_if<OrvaneError::Processing>(&processing.error.value))
        explained->details.insert(explained->details.end(), messages.begin(), messages.end());
    form->reportError(std::move(processing.error));
    form->setLoading(false);
}

}  // namespace orvane
