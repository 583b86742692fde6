#pragma once
// Errors of the web view: "WKErrorDomain" for evaluation and process failures, and the frame-load
// errors of "WebKitErrorDomain" (a navigation stopped by a policy decision).

#include <cstdint>
#include <string>

#include "Platform/Foundation/Error.h"

inline constexpr const char* WKErrorDomain = "WKErrorDomain";
inline constexpr const char* WebKitErrorDomain = "WebKitErrorDomain";

// User-info keys of a JavaScript exception.
inline constexpr const char* WKJavaScriptExceptionMessage = "WKJavaScriptExceptionMessage";
inline constexpr const char* WKJavaScriptExceptionLineNumber = "WKJavaScriptExceptionLineNumber";
inline constexpr const char* WKJavaScriptExceptionColumnNumber =
    "WKJavaScriptExceptionColumnNumber";
inline constexpr const char* WKJavaScriptExceptionSourceURL = "WKJavaScriptExceptionSourceURL";

enum class WKErrorCode : std::int64_t {
    unknown = 1,
    webContentProcessTerminated = 2,
    webViewInvalidated = 3,
    javaScriptExceptionOccurred = 4,
    javaScriptResultTypeIsUnsupported = 5,
    javaScriptInvalidFrameTarget = 11,
};

enum class WebKitErrorCode : std::int64_t {
    cannotShowMIMEType = 100,
    cannotShowURL = 101,
    frameLoadInterruptedByPolicyChange = 102,
};

// An error of WKErrorDomain with the platform's description; `userInfo` adds to it.
ErrorPtr makeWKError(WKErrorCode code, UserInfo userInfo = {});
ErrorPtr makeWebKitError(WebKitErrorCode code);
// True for a WebKitErrorDomain error of `code`: frameLoadInterruptedByPolicyChange ends a
// navigation whose response became a download, which is no failure of the page.
bool isWebKitError(const Error& error, WebKitErrorCode code);
