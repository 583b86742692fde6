#pragma once
// What the user sees of a failed case API call: the error body decoded, client errors (4xx) and
// server errors (5xx) mapped to the screen's error, and a form's field-level validation messages.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Orvane/Engine/Contract/OrvaneError.h"
#include "Orvane/Host/OrvaneException.h"
#include "Orvane/Host/ResponseException.h"
#include "Orvane/Model/Response/ErrorResponse.h"

namespace orvane {

// A failed call as the screen shows it, with the kind of failure and the messages of its fields.
struct ZTProcessingError {
    enum class Kind {
        InvalidInput,
        ResourceStale,
        ServerValidation,
        CaseLocked,
        Server,
        Unexpected
    };

    struct ValidationError {
        std::string fieldId;  // the form field's name
        std::string message;
        bool operator==(const ValidationError&) const = default;
    };

    OrvaneError error;
    Kind kind = Kind::Unexpected;
    std::vector<ValidationError> fieldErrors;
};

// The error record of a failure body, or none when it does not decode as one.
std::optional<ZTErrorResponse> toZTErrorResponse(const JsonElement& body);

ZTProcessingError asError(const ClientErrorException& exception);
ZTProcessingError asError(const ServerErrorException& exception, std::shared_ptr<Clickable> retry);

// The field id of a detail: the field in page, followed by the identifier unless that is
// "content"; "null" stands for each absent part.
std::optional<std::string> fieldID(const ZTErrorDetails& detail);
// The messages of details whose field id is present and does not start with ".", one per line.
std::vector<std::string> pageErrors(const std::vector<ZTErrorDetails>& details);
// A validation error for every detail whose field id starts with ".".
std::vector<ZTProcessingError::ValidationError> fieldErrors(
    const std::vector<ZTErrorDetails>& details);

// The success check of every parsed response: the value and headers of a Success, else the
// ResponseException for the failure (4xx client, 5xx server, other statuses, internal).
[[noreturn]] void throwResponseException(const Failure& failure);

template <class T, class H>
const Success<T, H>& checkSuccess(const Response<T, H>& response) {
    if (const auto* success = response.success())
        return *success;
    throwResponseException(*response.failure());
}

}  // namespace orvane
