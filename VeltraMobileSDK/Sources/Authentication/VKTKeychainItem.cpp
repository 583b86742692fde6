/*
 * Translates keychain items to the platform's form through one table that serves both directions:
 * the enumerator's value is the index of its key. A new attribute therefore needs its enumerator
 * and its key at the same position, and the array's size raised.
 */
#include "VeltraMobileSDK/Sources/Authentication/VKTKeychainItem.h"

#include <array>

namespace {

// Indexed by Attribute. Where the platform defines a constant, the text is that constant's.
constexpr std::array<std::string_view, 36> platformKeys = {
    "accessControl",
    "accessible",
    kSecAttrAccessGroup,
    "synchronizable",
    "creationDate",
    "modificationDate",
    "description",
    "comment",
    "creator",
    "type",
    kSecAttrLabel,
    "isInvisible",
    "isNegative",
    kSecAttrAccount,
    kSecAttrService,
    "generic",
    "securityDomain",
    kSecAttrServer,
    "protocol",
    "authenticationType",
    "port",
    "path",
    "subject",
    "issuer",
    "serialNumber",
    "subjectKeyID",
    "publicKeyHash",
    "certificateType",
    "certificateEncoding",
    "keyClass",
    "applicationLabel",
    "applicationTag",
    "keyType",
    "keySizeInBits",
    "effectiveKeySize",
    "tokenID",
};

// Both checks are samples, at index 1 and at the last index, 35. They catch a row missing or added
// between them, but not two swapped rows, so the table's order must be kept by hand.
static_assert(platformKeys[static_cast<std::size_t>(VKTKeychainItem::Attribute::accessible)] ==
              std::string_view(kSecAttrAccessible));
static_assert(platformKeys[static_cast<std::size_t>(VKTKeychainItem::Attribute::tokenID)] ==
              "tokenID");

}  // namespace

std::string_view VKTKeychainItem::platformKey(Attribute attribute) {
    return platformKeys[static_cast<std::size_t>(attribute)];
}

std::optional<VKTKeychainItem::Attribute> VKTKeychainItem::attributeForPlatformKey(
    std::string_view key) {
    // A linear scan over the 36 keys; the first equal key gives the attribute, and unknown keys
    // give an empty result.
    for (std::size_t i = 0; i < platformKeys.size(); ++i) {
        if (platformKeys[i] == key)
            return static_cast<Attribute>(i);
    }
    return std::nullopt;
}

SecClass VKTKeychainItem::platformClass(Class itemClass) {
    switch (itemClass) {
        case Class::genericPassword:
            return SecClass::genericPassword;
        case Class::internetPassword:
            return SecClass::internetPassword;
        case Class::certificate:
            return SecClass::certificate;
        case Class::key:
            return SecClass::key;
        case Class::identity:
            return SecClass::identity;
    }
    return SecClass::genericPassword;
}

SecItem VKTKeychainItem::secItemAttributes() const {
    SecItem item;
    item.itemClass = platformClass(class_);
    for (const auto& [attribute, value] : attributes_)
        item.attributes[std::string(platformKey(attribute))] = value;
    // An item without a value passes the empty optional on, which differs from a value of zero
    // bytes.
    item.data = value_;
    return item;
}
