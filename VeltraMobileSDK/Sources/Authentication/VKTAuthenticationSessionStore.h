#pragma once
// What survives a restart of the authentication session: the configuration, the tokens, the
// claims and the anonymous operator, each a JSON generic-password item of the service
// "__veltra_auth", accessible after the first unlock and on this device only. No state, no lock.

#include <boost/json/value.hpp>

#include <optional>
#include <string>

#include "Platform/Security/Keychain.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationTokens.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTJSONCoding.h"

class VKTAuthenticationSessionStore {
  public:
    static constexpr const char* service = "__veltra_auth";
    static constexpr const char* configurationAccount = "__auth_config";
    static constexpr const char* tokensAccount = "__auth_tokens";
    static constexpr const char* claimsAccount = "__auth_userInfo";
    static constexpr const char* anonymousUserAccount = "__auth_anonymousUser";

    // Replaces the item; nothing only deletes it. A failing write is logged (without the
    // value) and thrown as a VKTKeychainError.
    template <class T>
    static void save(const T* value, const std::string& account) {
        saveData(
            value ? std::optional<Bytes>(VKTJSONEncoder::write(value->encode())) : std::nullopt,
            account);
    }
    // Throws VKTKeychainError itemNotFound when absent, or the decoding error.
    template <class T>
    static auto load(const std::string& account) {
        return T::decode(VKTJSONDecoder::parse(loadData(account)));
    }
    // Deletes every item of the service, then puts the anonymous operator back when asked.
    static void clear(bool keepingAnonymousUser);

    // The stored operator; a failed read counts as none.
    static std::optional<AnonymousUser> anonymousUser();

  private:
    static void saveData(std::optional<Bytes> data, const std::string& account);
    static Bytes loadData(const std::string& account);
};
