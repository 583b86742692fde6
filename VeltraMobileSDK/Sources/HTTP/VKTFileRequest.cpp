/*
 * Keeps only the file's URL and makes the stream when the platform request is built, so a changed
 * file URL applies to the next urlRequest call.
 */
#include "VeltraMobileSDK/Sources/HTTP/VKTFileRequest.h"

#include "Platform/URLLoading/Stream.h"

VKTFileRequest::VKTFileRequest(Method method, URL url, URL fileURL, double timeoutInterval)
    : VKTHTTPRequest(method, std::move(url), timeoutInterval), fileURL_(std::move(fileURL)) {}

URLRequest VKTFileRequest::urlRequest() const {
    URLRequest request = VKTHTTPRequest::urlRequest();
    request.setHTTPBody(std::nullopt);
    request.setHTTPBodyStream(InputStream::make(fileURL_));
    return request;
}
