#include "VeltraMobileSDK/Sources/HTTP/RegisterPushTokenRequest.h"

#include <fmt/format.h>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/URLLoading/URLError.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"

RegisterPushTokenRequest::RegisterPushTokenRequest(const URL& serviceURL, const Bytes& token,
                                                   const Bundle* bundle, const UIDevice& device)
    : VKTHTMLFormRequest(Method::post, serviceURL.appendingPathComponent("mobile/v1/push/tokens"),
                         60) {
    setValue("max-age=0", "Cache-Control");
    setHTMLFormBody(std::vector<URLQueryItem>{
        {"appID", bundle ? bundle->bundleIdentifier() : std::nullopt},
        {"deviceID", device.identifierForVendor()},
        {"platform", "ios"},
        {"pushToken", hexadecimal(token)},
    });
}

std::string RegisterPushTokenRequest::hexadecimal(const Bytes& token) {
    std::string text;
    text.reserve(token.size() * 2);
    for (const auto byte : token)
        text += fmt::format("{:02x}", byte);
    return text;
}

void VKTVeltra::registerPushToken(const std::vector<std::uint8_t>& token,
                                  std::function<void(ErrorPtr)> completion) {
    if (skyrampMode()) {
        if (completion) {
            auto error = std::make_shared<const VKTHTTPError>(
                VKTHTTPError::StatusCode::unknown,
                std::string(VKTVeltra::skyrampAPInotAccessibleErrorMsg));
            DispatchQueue::main()->async([completion, error] { completion(error); });
        }
        return;
    }
    VKTPreconditionIsMainThread();
    const auto serviceURL = this->serviceURL();
    if (!serviceURL) {
        if (completion) {
            completion(std::make_shared<const VKTHTTPError>(
                VKTHTTPError::StatusCode::unknown,
                std::make_shared<const URLError>(URLError::badURL)));
        }
        return;
    }
    // The token itself stays out of the log: it lets anyone holding the push key reach the device.
    VKTLogDebug("VKTVeltra",
                [&] { return fmt::format("Will send push token ({} bytes).", token.size()); });
    auto request = std::make_shared<RegisterPushTokenRequest>(
        *serviceURL, token, Bundle::main().get(), UIDevice::current());
    auto task = VKTHTTPSession::shared()->send<VKTHTTPResponse>(
        request, [completion](Result<std::shared_ptr<VKTHTTPResponse>> result) {
            ErrorPtr error;
            if (result) {
                VKTLogDebug("VKTVeltra", "Push token successfully sent to Veltra instance.");
            } else {
                error = result.error();
                VKTLogDebug("VKTVeltra", [&] {
                    return "Failed to send push token, error: " + error->localizedDescription();
                });
            }
            if (completion)
                DispatchQueue::main()->async([completion, error] { completion(error); });
        });
    task->resume();
}
