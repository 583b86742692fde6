#include "VeltraMobileClient/VeltraMobileClient/Login/LastKnownUser.h"

#include "Platform/Foundation/UTF8.h"
#include "Platform/Foundation/UserDefaults.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/DeviceKeychainItem.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTKeychain.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

namespace {

constexpr const char* service = "__lastKnownUserToken";
constexpr const char* account = "__current";
constexpr const char* legacyDefaultsKey = "VKAUserToken";

VKTKeychainQuery query() {
    return deviceKeychainQuery(service, account);
}

}  // namespace

std::optional<std::string> lastKnownUserToken() {
    UserDefaults::standard()->removeObject(legacyDefaultsKey);
    std::vector<VKTKeychainItem> items;
    try {
        items = VKTKeychain::find(query());
    } catch (const VKTKeychainError&) {
        return std::nullopt;
    }
    if (items.empty() || !items.front().value())
        return std::nullopt;
    const auto& bytes = *items.front().value();
    std::string text(bytes.begin(), bytes.end());
    if (!isValidUTF8(text))
        return std::nullopt;
    return text;
}

void setLastKnownUserToken(const std::optional<std::string>& token) {
    try {
        VKTKeychain::remove(query());
    } catch (const VKTKeychainError& error) {
        if (error != VKTKeychainError::Code::itemNotFound)
            VKTLogError("VKTKeychain", [&] {
                return "Removing lastKnownUserToken in keychain failed with error: " +
                       error.localizedDescription();
            });
    }
    if (!token)
        return;
    const auto item = deviceKeychainItem(service, account, *token);
    try {
        VKTKeychain::add(item);
    } catch (const VKTKeychainError& error) {
        VKTLogError("VKTKeychain", [&] {
            return "Setting lastKnownUserToken in keychain failed with error: " +
                   error.localizedDescription();
        });
    }
}
