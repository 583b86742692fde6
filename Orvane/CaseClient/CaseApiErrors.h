#pragma once
// What the user sees of a failed case API call: the error body decoded, client errors (4xx) and
// server errors (5xx) mapped to the screen's error, and a form's field-level validation messages.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Orvane/Engine/ScreenState.h"
#include "Orvane/Host/OrvaneException.h"
#include "Orvane/Host/ResponseException.h"
#include "Orvane/Model/Response/ErrorResponse.h"

namespace orvane {

// The screen's error: a processing error the server explained, or an unexpected one.
struct OrvaneError {
    enum class Kind { InvalidInput, ResourceStale, ServerValidation, CaseLocked, Server };

    struct Processing {
        Kind kind = Kind::Server;
        OrvaneExceptionPtr cause;
        std::shared_ptr<Clickable> retry;  // null: no retry
        std::string title;
        std::vector<std::string> details;
        bool dismissible = false;
    };
    struct Unexpected {
        OrvaneExceptionPtr cause;
        std::shared_ptr<Clickable> retry;
    };

    std::variant<Processing, Unexpected> value;

    const Processing* processing() const { return std::get_if<Processing>(&value); }
    const Unexpected* unexpected() const { return std::get_if<Unexpected>(&value); }
};

struct ZTProcessingError {
    struct ValidationError {
        std::string fieldId;  // the form field's name
        std::string message;
        bool operator==(const ValidationError&) const = default;
    };

    OrvaneError error;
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
