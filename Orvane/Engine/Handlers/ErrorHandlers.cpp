#include "Orvane/Engine/Handlers/ErrorHandlers.h"

namespace orvane {

OrvaneError shownError(const ErrorPtr& error, const std::shared_ptr<Clickable>& retry) {
    if (const auto* client = dynamic_cast<const ClientErrorException*>(error.get()))
        return asError(*client).error;
    if (const auto* server = dynamic_cast<const ServerErrorException*>(error.get()))
        return asError(*server, retry).error;
    return OrvaneError{OrvaneError::Unexpected{orvaneException(error), retry}};
}

}  // namespace orvane
