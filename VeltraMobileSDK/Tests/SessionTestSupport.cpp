/*
 * Saves tokens holding the given access token, or a null in their place, and then restores a
 * session; the save has to come first for the restored session to find it.
 */
#include "VeltraMobileSDK/Tests/SessionTestSupport.h"

#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSessionStore.h"

std::shared_ptr<VKTAuthenticationSession> restoredSession(std::optional<std::string> accessToken) {
    using Store = VKTAuthenticationSessionStore;
    if (accessToken) {
        const VKTAuthenticationTokens tokens(
            TokenResponse{std::nullopt, std::move(*accessToken), std::nullopt});
        Store::save(&tokens, Store::tokensAccount);
    } else {
        Store::save<VKTAuthenticationTokens>(nullptr, Store::tokensAccount);
    }
    return VKTAuthenticationSession::restored();
}
