/*
 * Spells an HTTP method as its upper-case word and puts that word before path and query template
 * to form an endpoint's text.
 */
#include "Orvane/CaseAPI/ApiTransport.h"

namespace orvane {

std::string_view methodName(HttpMethod method) {
    switch (method) {
        case HttpMethod::GET:
            return "GET";
        case HttpMethod::POST:
            return "POST";
        case HttpMethod::PUT:
            return "PUT";
        case HttpMethod::PATCH:
            return "PATCH";
        case HttpMethod::DELETE:
            return "DELETE";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

std::string Endpoint::text() const {
    return std::string(methodName(method)) + " " + path + query;
}

}  // namespace orvane
