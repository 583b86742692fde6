/*
 * Builds the errors of the two web view domains and tests for one of them. Each code enum has its
 * own text table, from which the two factories take the description, while the numeric value of
 * the enumerator becomes the error's code.
 */
#include "Platform/WebKit/WKError.h"

namespace {

const char* description(WKErrorCode code) {
    switch (code) {
        case WKErrorCode::unknown:
            return "An unknown error occurred";
        case WKErrorCode::webContentProcessTerminated:
            return "The Web Content process was terminated";
        case WKErrorCode::webViewInvalidated:
            return "The WKWebView was invalidated";
        case WKErrorCode::javaScriptExceptionOccurred:
            return "A JavaScript exception occurred";
        case WKErrorCode::javaScriptResultTypeIsUnsupported:
            return "JavaScript execution returned a result of an unsupported type";
        case WKErrorCode::javaScriptInvalidFrameTarget:
            return "JavaScript execution targeted a frame that could not be found";
    }
    // Reached only by a value that matches no enumerator, such as a cast integer 7; it reads like
    // `unknown`.
    return "An unknown error occurred";
}

const char* description(WebKitErrorCode code) {
    switch (code) {
        case WebKitErrorCode::cannotShowMIMEType:
            return "Content with specified MIME type can't be shown";
        case WebKitErrorCode::cannotShowURL:
            return "The URL can't be shown";
        case WebKitErrorCode::frameLoadInterruptedByPolicyChange:
            return "Frame load interrupted";
    }
    return "Frame load interrupted";
}

}  // namespace

ErrorPtr makeWKError(WKErrorCode code, UserInfo userInfo) {
    // try_emplace leaves an existing entry alone, so a description the caller put into `userInfo`
    // wins over the table's text.
    userInfo.try_emplace(NSLocalizedDescriptionKey, std::string(description(code)));
    return std::make_shared<const Error>(WKErrorDomain, static_cast<std::int64_t>(code),
                                         std::move(userInfo));
}

bool isWebKitError(const Error& error, WebKitErrorCode code) {
    // Both parts must match, since a code is a plain number that has meaning only within its
    // domain.
    return error.domain() == WebKitErrorDomain && error.code() == static_cast<std::int64_t>(code);
}

ErrorPtr makeWebKitError(WebKitErrorCode code) {
    return makeError(WebKitErrorDomain, static_cast<std::int64_t>(code), description(code));
}
