/*
 * Builds the platform request with the stream as its body in place of bytes.
 */
#include "VeltraMobileSDK/Sources/HTTP/VKTBodyStreamRequest.h"

URLRequest VKTBodyStreamRequest::urlRequest() const {
    URLRequest request = VKTHTTPRequest::urlRequest();
    request.setHTTPBody(std::nullopt);
    request.setHTTPBodyStream(bodyStream_);
    return request;
}
