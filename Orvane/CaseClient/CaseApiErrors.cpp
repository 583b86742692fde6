/*
 * Maps failed case API calls to what the screen shows. throwResponseException sorts a failure into
 * an exception type by its status, and the asError overloads turn client and server exceptions
 * into a ZTProcessingError. Without a body that decodes, the result is Unexpected; otherwise the
 * status picks the kind, the title and the details. For a 422, fieldID decides whether a detail
 * becomes a page message or a field error. Localized texts are HTML-unescaped on the way.
 */
#include "Orvane/CaseClient/CaseApiErrors.h"

#include "Orvane/Utils/TextUtils.h"

namespace orvane {
namespace {

using Processing = OrvaneError::Processing;
using Kind = ZTProcessingError::Kind;

std::optional<std::string> messageOf(const std::optional<std::string>& localizedValue) {
    if (!localizedValue)
        return std::nullopt;
    return unescapeHTML(*localizedValue);
}

bool isBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

// The blank test looks at the raw text, before unescaping, so a detail holding just "&nbsp;" is
// kept.
std::vector<std::string> detailMessages(const ZTErrorResponse& body) {
    std::vector<std::string> details;
    for (const auto& detail : body.errorDetails) {
        if (detail.localizedValue && !isBlank(*detail.localizedValue))
            details.push_back(unescapeHTML(*detail.localizedValue));
    }
    return details;
}

// Copies the exception into shared storage, so the resulting error can outlive the object passed
// in.
template <class E>
OrvaneExceptionPtr causeOf(const E& exception) {
    return orvaneException(std::make_shared<const E>(exception));
}

template <class E>
ZTProcessingError processing(const E& exception, Kind kind, std::string title,
                             std::vector<std::string> details,
                             std::shared_ptr<Clickable> retry = nullptr) {
    return {OrvaneError{Processing{causeOf(exception), std::move(retry), std::move(title),
                                   std::move(details), false, nullptr}},
            kind,
            {}};
}

template <class E>
ZTProcessingError unexpected(const E& exception, std::shared_ptr<Clickable> retry = nullptr) {
    return {OrvaneError{OrvaneError::Unexpected{causeOf(exception), std::move(retry)}},
            Kind::Unexpected,
            {}};
}

// A missing body and one that does not decode both give none, so callers have a single case to
// handle.
std::optional<ZTErrorResponse> bodyOf(const HttpFailure& failure) {
    if (!failure.failureResponse)
        return std::nullopt;
    return toZTErrorResponse(*failure.failureResponse);
}

// An absent or empty id counts as not dotted; pageErrors therefore tests for an absent id
// separately.
bool startsWithDot(const std::optional<std::string>& id) {
    return id && !id->empty() && id->front() == '.';
}

}  // namespace

std::optional<ZTErrorResponse> toZTErrorResponse(const JsonElement& body) {
    try {
        return decodeJson<ZTErrorResponse>(body);
    } catch (const std::exception&) {
        // Swallowing the decoding error keeps it from replacing the HTTP failure that is being
        // reported.
        return std::nullopt;
    }
}

// None comes back only for identifier "content" with no field. Field ".City" with "content" gives
// ".City", while an absent field with identifier "ID" gives "nullID".
std::optional<std::string> fieldID(const ZTErrorDetails& detail) {
    if (detail.erroneousInputOutputIdentifier == "content")
        return detail.erroneousInputOutputFieldInPage;
    return detail.erroneousInputOutputFieldInPage.value_or("null") +
           detail.erroneousInputOutputIdentifier.value_or("null");
}

std::vector<std::string> pageErrors(const std::vector<ZTErrorDetails>& details) {
    std::vector<std::string> errors;
    for (const auto& detail : details) {
        const auto id = fieldID(detail);
        if (!id || startsWithDot(id) || !detail.localizedValue)
            continue;
        const std::string message = unescapeHTML(*detail.localizedValue);
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = message.find('\n', start);
            // Empty lines are kept: "A\n\nB" gives "A", "" and "B". On the last piece end is npos,
            // and substr cuts the oversized length down to the rest of the text.
            errors.push_back(message.substr(start, end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    return errors;
}

std::vector<ZTProcessingError::ValidationError> fieldErrors(
    const std::vector<ZTErrorDetails>& details) {
    std::vector<ZTProcessingError::ValidationError> errors;
    for (const auto& detail : details) {
        const auto id = fieldID(detail);
        // The dot is dropped, so ".City" is reported for field "City". A detail without text still
        // makes an entry, with an empty message, whereas pageErrors skips such a detail.
        if (startsWithDot(id))
            errors.push_back({id->substr(1), messageOf(detail.localizedValue).value_or("")});
    }
    return errors;
}

ZTProcessingError asError(const ClientErrorException& exception) {
    // Relies on the exception holding an HttpFailure, as throwResponseException builds it;
    // std::get would throw for another alternative.
    const auto& failure = std::get<HttpFailure>(exception.failure());
    const auto body = bodyOf(failure);
    if (!body)
        return unexpected(exception);
    const std::string message = messageOf(body->localizedValue).value_or("");
    switch (failure.code) {
        case 400:
            return processing(exception, Kind::InvalidInput, message, detailMessages(*body));
        case 404:
            return processing(exception, Kind::Server, message, detailMessages(*body));
        // Here the title is the error classification, and the localized message moves down to be
        // the only detail. The body's errorDetails are not used.
        case 409: {
            std::vector<std::string> details;
            if (body->localizedValue)
                details.push_back(message);
            return processing(exception, Kind::ResourceStale,
                              body->errorClassification.value_or(""), std::move(details));
        }
        case 422: {
            ZTProcessingError error = processing(exception, Kind::ServerValidation, message,
                                                 pageErrors(body->errorDetails));
            error.fieldErrors = fieldErrors(body->errorDetails);
            return error;
        }
        case 423:
            return processing(exception, Kind::CaseLocked, message, detailMessages(*body));
        // Other client statuses, such as 403, become Unexpected even when the body did decode, and
        // its message is not shown.
        default:
            return unexpected(exception);
    }
}

// The retry action is attached whether or not the body decodes; the overload for client errors
// attaches none.
ZTProcessingError asError(const ServerErrorException& exception, std::shared_ptr<Clickable> retry) {
    const auto body = bodyOf(std::get<HttpFailure>(exception.failure()));
    if (!body)
        return unexpected(exception, std::move(retry));
    return processing(exception, Kind::Server, messageOf(body->localizedValue).value_or(""),
                      detailMessages(*body), std::move(retry));
}

// 404 gives a client exception, 503 a server one, and a status outside both ranges, such as 302,
// the general HTTP one. Every path must throw, because checkSuccess has no return after this call.
void throwResponseException(const Failure& failure) {
    if (const auto* http = std::get_if<HttpFailure>(&failure)) {
        if (http->code >= 400 && http->code <= 499)
            throw ClientErrorException(*http);
        if (http->code >= 500 && http->code <= 599)
            throw ServerErrorException(*http);
        throw HttpFailureResponseException(*http);
    }
    throw InternalFailureResponseException(std::get<InternalFailure>(failure));
}

}  // namespace orvane
