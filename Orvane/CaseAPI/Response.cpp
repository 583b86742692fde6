#include "Orvane/CaseAPI/Response.h"

namespace orvane {

InternalFailure toFailure(const ErrorPtr& exception) {
    std::optional<std::string> message;
    if (const auto* throwable = dynamic_cast<const Throwable*>(exception.get())) {
        message = throwable->message();
    } else if (exception) {
        message = exception->localizedDescription();
    }
    return InternalFailure(std::move(message), exception);
}

InternalFailure toFailure(const std::exception_ptr& exception) {
    return toFailure(capture(exception));
}

}  // namespace orvane
