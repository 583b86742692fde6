/*
 * Wraps the platform's keychain calls: queries and items are converted to their platform form,
 * passed on, and a status other than success becomes an exception. Only find converts results back
 * into typed items.
 */
#include "VeltraMobileSDK/Sources/Authentication/VKTKeychain.h"

#include <string>

#include "Platform/Foundation/Precondition.h"

namespace {

void check(OSStatus status) {
    if (status != errSecSuccess)
        throw VKTKeychainError::fromStatus(status);
}

VKTKeychainItem itemFromPlatform(VKTKeychainItem::Class itemClass, const SecItem& platformItem) {
    VKTKeychainItem item(itemClass);
    // Attributes whose platform key is not in the item table are dropped, so a found item may hold
    // fewer than the platform returned.
    for (const auto& [key, value] : platformItem.attributes) {
        if (auto attribute = VKTKeychainItem::attributeForPlatformKey(key))
            item.attributes()[*attribute] = value;
    }
    item.setValue(platformItem.data);
    return item;
}

}  // namespace

std::vector<VKTKeychainItem> VKTKeychain::find(const VKTKeychainQuery& query) {
    std::vector<SecItem> found;
    check(SecItemCopyMatching(query.secItemQuery(), &found));
    std::vector<VKTKeychainItem> items;
    for (const auto& platformItem : found) {
        // The platform was asked for all matches, so `max` is applied here: with a count of 2 and
        // five matches, the first two are kept.
        if (query.limit().kind == VKTKeychainQuery::Limit::Kind::max &&
            items.size() >= query.limit().count)
            break;
        items.push_back(itemFromPlatform(query.itemClass(), platformItem));
    }
    return items;
}

void VKTKeychain::add(const VKTKeychainItem& item) {
    check(SecItemAdd(item.secItemAttributes()));
}

void VKTKeychain::update(const VKTKeychainItem& item, const VKTKeychainQuery& query) {
    auto platformItem = item.secItemAttributes();
    check(SecItemUpdate(query.secItemQuery(), platformItem.attributes, platformItem.data));
}

void VKTKeychain::remove(const VKTKeychainQuery& query) {
    auto platformQuery = query.secItemQuery();
    // secItemQuery sets the query's own limit and both return flags, so they are overridden after
    // the conversion.
    platformQuery.limit = SecQuery::Limit::all;
    platformQuery.returnAttributes = false;
    platformQuery.returnData = false;
    check(SecItemDelete(platformQuery));
}

Bytes randomBytesOfCount(std::size_t count) {
    Bytes bytes(count);
    OSStatus status = SecRandomCopyBytes(count, bytes.data());
    if (status != errSecSuccess) {
        veltra::fatalError("Could not generate random bytes, error: " + std::to_string(status) +
                           ".");
    }
    return bytes;
}
