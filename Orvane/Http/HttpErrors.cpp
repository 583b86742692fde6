/*
 * Builds the HTTP failures and chooses which one to throw for a response. throwResponseFailure
 * picks the exception type from the status range, and the exception shares ownership of the
 * response data that its message quotes.
 */
#include "Orvane/Http/HttpErrors.h"

#include <fmt/format.h>

namespace orvane {

// A null origin leaves the failure without a message.
HttpRequestFailure::HttpRequestFailure(ErrorPtr origin)
    : ThrowableKind(
          origin ? std::optional<std::string>(origin->localizedDescription()) : std::nullopt,
          origin),
      origin_(std::move(origin)) {}

// The base, and so the message, is built before response_ takes the pointer, so the move has to
// stay last.
HttpResponseException::HttpResponseException(std::shared_ptr<const HttpResponseData> response,
                                             const char* kind)
    : ThrowableKind(fmt::format("{}({} {}) invalid: {}. Text: \"{}\"", kind, response->method,
                                response->url, response->status, response->body)),
      response_(std::move(response)) {}

void throwResponseFailure(std::shared_ptr<const HttpResponseData> response) {
    const std::int32_t status = response->status;
    if (status >= 300 && status <= 399)
        throw RedirectResponseException(std::move(response));
    if (status >= 400 && status <= 499)
        throw ClientRequestException(std::move(response));
    if (status >= 500 && status <= 599)
        throw ServerResponseException(std::move(response));
    // Reached by a status outside 300 to 599, such as 600.
    throw HttpResponseException(std::move(response));
}

}  // namespace orvane
