#pragma once
// Registration of the device's remote-notification token with the server: one HTML-form POST to
// "<service URL>/mobile/v1/push/tokens" with the application's bundle identifier, the device's
// identifier for the vendor, the platform and the token.

#include <functional>
#include <memory>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Error.h"
#include "Platform/UIKit/UIDevice.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTMLFormRequest.h"

class RegisterPushTokenRequest : public VKTHTMLFormRequest {
  public:
    using VKTHTMLFormRequest::VKTHTMLFormRequest;

    // POST, 60 s, "Cache-Control: max-age=0"; items "appID", "deviceID", "platform" ("ios"),
    // "pushToken" (lower-case hexadecimal) in this order, absent values where the bundle or
    // device has none.
    RegisterPushTokenRequest(const URL& serviceURL, const Bytes& token, const Bundle* bundle,
                             const UIDevice& device);

    // Lower-case hexadecimal, two digits per byte.
    static std::string hexadecimal(const Bytes& token);
};

// VKTVeltra::registerPushToken sends it with the shared HTTP session. The callback, if any, gets
// the failure or nothing: on the main queue once the exchange ended, or at once, before the call
// returns, when no service URL is configured. Skyramp mode has no registration endpoint: nothing
// is sent and the callback hears so.
