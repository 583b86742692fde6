#include "Orvane/OfflineAPI/OfflineFailures.h"

#include "Orvane/Model/Response/ErrorResponse.h"

namespace orvane {
namespace {

HttpFailure errorBodyFailure(std::int32_t code, ZTErrorResponse body) {
    return HttpFailure(code, encodeJsonElement(body));
}

std::optional<std::string> offlineErrorMessage(const ErrorPtr& error) {
    if (!error)
        return std::nullopt;
    if (const auto* throwable = dynamic_cast<const Throwable*>(error.get()))
        return throwable->message();
    return error->localizedDescription();
}

// The error's kind and message, then each cause's, one a line.
std::string offlineStackTrace(const ErrorPtr& error) {
    std::string trace;
    for (ErrorPtr at = error; at; at = at->underlyingError()) {
        if (!trace.empty())
            trace += "\nCaused by: ";
        if (const auto* throwable = dynamic_cast<const Throwable*>(at.get())) {
            trace += throwable->toString();
        } else {
            trace +=
                at->domain() + " " + std::to_string(at->code()) + ": " + at->localizedDescription();
        }
    }
    return trace;
}

}  // namespace

HttpFailure unsupportedOperationFailure(const std::string& message) {
    ZTErrorResponse body;
    body.localizedValue = message;
    return errorBodyFailure(405, std::move(body));
}

HttpFailure ruleNotFoundFailure(const std::string& message) {
    ZTErrorResponse body;
    body.localizedValue = message;
    return errorBodyFailure(404, std::move(body));
}

HttpFailure ruleFetchFailure(const std::string& message,
                             const NZTIOClientStoreFailurePtr& storeFailure) {
    ZTErrorResponse body;
    body.localizedValue = message;
    if (storeFailure) {
        ZTErrorDetails details;
        details.localizedValue = storeFailure->message();
        body.errorDetails.push_back(std::move(details));
    }
    return errorBodyFailure(500, std::move(body));
}

HttpFailure internalFailure(const std::string& message, const ErrorPtr& exception) {
    ZTErrorResponse body;
    body.localizedValue = message;
    ZTErrorDetails details;
    details.localizedValue = offlineErrorMessage(exception);
    body.errorDetails.push_back(std::move(details));
    body.stackTrace = offlineStackTrace(exception);
    return errorBodyFailure(500, std::move(body));
}

}  // namespace orvane
