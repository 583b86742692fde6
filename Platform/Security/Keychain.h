#pragma once
// Keychain items: generic passwords (and other classes) with attributes and a secret value,
// persisted in the application home. The store file is AES-256-GCM encrypted under a key from
// $VELTRA_KEYCHAIN_KEY (64 hex digits) or, without it, from a key file created beside the store;
// both files have mode 0600.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

using OSStatus = std::int32_t;

inline constexpr OSStatus errSecSuccess = 0;
inline constexpr OSStatus errSecParam = -50;
inline constexpr OSStatus errSecAllocate = -108;
inline constexpr OSStatus errSecIO = -36;
inline constexpr OSStatus errSecDuplicateItem = -25299;
inline constexpr OSStatus errSecItemNotFound = -25300;
inline constexpr OSStatus errSecNoSuchAttr = -25303;
inline constexpr OSStatus errSecDecode = -26275;

enum class SecClass { genericPassword, internetPassword, certificate, key, identity };

// Attribute names; values are texts.
inline constexpr const char* kSecAttrService = "service";
inline constexpr const char* kSecAttrAccount = "account";
inline constexpr const char* kSecAttrAccessible = "accessible";
inline constexpr const char* kSecAttrAccessGroup = "accessGroup";
inline constexpr const char* kSecAttrLabel = "label";
inline constexpr const char* kSecAttrServer = "server";
inline constexpr const char* kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly =
    "afterFirstUnlockThisDeviceOnly";
inline constexpr const char* kSecAttrAccessibleWhenUnlockedThisDeviceOnly =
    "whenUnlockedThisDeviceOnly";

using SecAttributes = std::map<std::string, std::string>;
using Bytes = std::vector<std::uint8_t>;

struct SecItem {
    SecClass itemClass = SecClass::genericPassword;
    SecAttributes attributes;
    std::optional<Bytes> data;
    bool operator==(const SecItem&) const = default;
};

struct SecQuery {
    enum class Limit { one, all };
    SecClass itemClass = SecClass::genericPassword;
    // Every attribute given must match exactly; absent attributes match anything.
    SecAttributes attributes;
    Limit limit = Limit::one;
    bool returnAttributes = true;
    bool returnData = true;
};

// errSecDuplicateItem when an item of the same class, service, account and access group exists.
OSStatus SecItemAdd(const SecItem& item);
// errSecItemNotFound when nothing matches; `result` gets one item (Limit::one) or all.
OSStatus SecItemCopyMatching(const SecQuery& query, std::vector<SecItem>* result);
// Updates every match: the given attributes are replaced, and the data when given.
OSStatus SecItemUpdate(const SecQuery& query, const SecAttributes& attributes,
                       const std::optional<Bytes>& data);
// Deletes every match (the limit is ignored).
OSStatus SecItemDelete(const SecQuery& query);

// From the system's secure random generator (getrandom).
OSStatus SecRandomCopyBytes(std::size_t count, std::uint8_t* bytes);
