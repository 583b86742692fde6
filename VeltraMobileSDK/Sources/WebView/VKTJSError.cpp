/*
 * Packs an error's name and message into the nested arrays the page receives, and supplies the
 * message texts, falling back to a localised one without a native error.
 */
#include "VeltraMobileSDK/Sources/WebView/VKTJSError.h"

#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"

VKTJSValue VKTJSError::serialized() const {
    return VKTJSValue::Array{"Error", name_, VKTJSValue::Array{message_}};
}

std::string VKTJSError::messageFor(const ErrorPtr& error) {
    return error ? error->localizedDescription() : VKTLocalizedString("Unknown error occurred.");
}

std::shared_ptr<VKTJSCancelledError> VKTJSCancelledError::cancelled() {
    return std::make_shared<VKTJSCancelledError>(
        "CancelledError", VKTLocalizedString("The operation was cancelled."));
}
