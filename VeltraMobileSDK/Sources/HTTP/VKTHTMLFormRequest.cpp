/*
 * Replaces the base request's body with the form items, encoded as a query string.
 */
#include "VeltraMobileSDK/Sources/HTTP/VKTHTMLFormRequest.h"

#include "VeltraMobileSDK/Sources/HTTP/VKTURLAdditions.h"

URLRequest VKTHTMLFormRequest::urlRequest() const {
    URLRequest request = VKTHTTPRequest::urlRequest();
    request.setValue("application/x-www-form-urlencoded", "Content-Type");
    std::optional<Bytes> body;
    if (htmlFormBody_) {
        URLComponents components;
        components.setQueryItems(htmlFormBody_);
        // Items that yield no query give a body of zero bytes, which differs from the absent body
        // sent without items.
        const std::string query = htmlFormEncodedQuery(components).value_or(std::string());
        body = Bytes(query.begin(), query.end());
    }
    request.setHTTPBody(std::move(body));
    return request;
}
