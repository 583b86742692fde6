#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSessionStore.h"

#include "VeltraMobileSDK/Sources/Authentication/VKTKeychain.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"

namespace {

constexpr const char* sessionStoreLogTag = "VKTAuthenticationSessionStore";

VKTKeychainQuery query(std::optional<std::string> account) {
    VKTKeychainItem::Attributes attributes{
        {VKTKeychainItem::Attribute::service, VKTAuthenticationSessionStore::service}};
    if (account)
        attributes[VKTKeychainItem::Attribute::account] = std::move(*account);
    return VKTKeychainQuery(VKTKeychainItem::Class::genericPassword, std::move(attributes));
}

}  // namespace

void VKTAuthenticationSessionStore::saveData(std::optional<Bytes> data,
                                             const std::string& account) {
    try {
        VKTKeychain::remove(query(account));
    } catch (const Error&) {
        // Nothing stored yet for the account.
    }
    if (!data)
        return;
    VKTKeychainItem item(VKTKeychainItem::Class::genericPassword,
                         {{VKTKeychainItem::Attribute::service, service},
                          {VKTKeychainItem::Attribute::account, account},
                          {VKTKeychainItem::Attribute::accessible,
                           kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly}});
    item.setValue(std::move(data));
    try {
        VKTKeychain::add(item);
    } catch (const VKTKeychainError& error) {
        VKTLogError(sessionStoreLogTag, [&] {
            return "Writing to Authentication Session Store failed for account " + account +
                   " with error : " + errorDescription(error);
        });
        throw;
    }
}

Bytes VKTAuthenticationSessionStore::loadData(const std::string& account) {
    auto search = query(account);
    search.setLimit(VKTKeychainQuery::Limit::one());
    const auto items = VKTKeychain::find(search);
    if (items.empty() || !items.front().value())
        throw VKTKeychainError(VKTKeychainError::Code::itemNotFound);
    return *items.front().value();
}

void VKTAuthenticationSessionStore::clear(bool keepingAnonymousUser) {
    std::optional<AnonymousUser> anonymous;
    try {
        anonymous = load<AnonymousUser>(anonymousUserAccount);
    } catch (const VKTKeychainError& error) {
        if (error != VKTKeychainError::Code::itemNotFound)
            throw;
    }
    VKTKeychain::remove(query(std::nullopt));
    if (keepingAnonymousUser && anonymous)
        save(&*anonymous, anonymousUserAccount);
    VKTLogInfo(sessionStoreLogTag, "Cleared stored data.");
}

std::optional<AnonymousUser> VKTAuthenticationSessionStore::anonymousUser() {
    try {
        return load<AnonymousUser>(anonymousUserAccount);
    } catch (const Error&) {
        return std::nullopt;
    }
}
