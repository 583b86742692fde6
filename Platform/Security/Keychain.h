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
// The keychain cannot be opened at all (for example $VELTRA_KEYCHAIN_KEY is malformed).
inline constexpr OSStatus errSecNotAvailable = -25291;

enum class SecClass { genericPassword, internetPassword, certificate, key, identity };

// Attribute names; values are texts. A name outside this list is refused with errSecNoSuchAttr.
inline constexpr const char* kSecAttrAccessControl = "accessControl";
inline constexpr const char* kSecAttrAccessible = "accessible";
inline constexpr const char* kSecAttrAccessGroup = "accessGroup";
inline constexpr const char* kSecAttrSynchronizable = "synchronizable";
inline constexpr const char* kSecAttrCreationDate = "creationDate";
inline constexpr const char* kSecAttrModificationDate = "modificationDate";
inline constexpr const char* kSecAttrDescription = "description";
inline constexpr const char* kSecAttrComment = "comment";
inline constexpr const char* kSecAttrCreator = "creator";
inline constexpr const char* kSecAttrType = "type";
inline constexpr const char* kSecAttrLabel = "label";
inline constexpr const char* kSecAttrIsInvisible = "isInvisible";
inline constexpr const char* kSecAttrIsNegative = "isNegative";
inline constexpr const char* kSecAttrAccount = "account";
inline constexpr const char* kSecAttrService = "service";
inline constexpr const char* kSecAttrGeneric = "generic";
inline constexpr const char* kSecAttrSecurityDomain = "securityDomain";
inline constexpr const char* kSecAttrServer = "server";
inline constexpr const char* kSecAttrProtocol = "protocol";
inline constexpr const char* kSecAttrAuthenticationType = "authenticationType";
inline constexpr const char* kSecAttrPort = "port";
inline constexpr const char* kSecAttrPath = "path";
inline constexpr const char* kSecAttrSubject = "subject";
inline constexpr const char* kSecAttrIssuer = "issuer";
inline constexpr const char* kSecAttrSerialNumber = "serialNumber";
inline constexpr const char* kSecAttrSubjectKeyID = "subjectKeyID";
inline constexpr const char* kSecAttrPublicKeyHash = "publicKeyHash";
inline constexpr const char* kSecAttrCertificateType = "certificateType";
inline constexpr const char* kSecAttrCertificateEncoding = "certificateEncoding";
inline constexpr const char* kSecAttrKeyClass = "keyClass";
inline constexpr const char* kSecAttrApplicationLabel = "applicationLabel";
inline constexpr const char* kSecAttrApplicationTag = "applicationTag";
inline constexpr const char* kSecAttrKeyType = "keyType";
inline constexpr const char* kSecAttrKeySizeInBits = "keySizeInBits";
inline constexpr const char* kSecAttrEffectiveKeySize = "effectiveKeySize";
inline constexpr const char* kSecAttrTokenID = "tokenID";

// Values of kSecAttrAccessible.
inline constexpr const char* kSecAttrAccessibleWhenUnlocked = "whenUnlocked";
inline constexpr const char* kSecAttrAccessibleAfterFirstUnlock = "afterFirstUnlock";
inline constexpr const char* kSecAttrAccessibleWhenPasscodeSetThisDeviceOnly =
    "whenPasscodeSetThisDeviceOnly";
inline constexpr const char* kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly =
    "afterFirstUnlockThisDeviceOnly";
inline constexpr const char* kSecAttrAccessibleWhenUnlockedThisDeviceOnly =
    "whenUnlockedThisDeviceOnly";

// True for the names listed above.
bool SecAttributeIsKnown(const std::string& name);

using SecAttributes = std::map<std::string, std::string>;
using Bytes = std::vector<std::uint8_t>;

struct SecItem {
    SecClass itemClass = SecClass::genericPassword;
    SecAttributes attributes;
    std::optional<Bytes> data;
    bool operator==(const SecItem&) const = default;
};

struct SecQuery {
    // `max` returns at most `maxCount` items (which must then be at least 1).
    enum class Limit { one, all, max };
    SecClass itemClass = SecClass::genericPassword;
    // Every attribute given must match exactly; absent attributes match anything.
    SecAttributes attributes;
    Limit limit = Limit::one;
    bool returnAttributes = true;
    bool returnData = true;
    std::size_t maxCount = 0;
};

// Every function may also return errSecDecode (the store does not authenticate under the key:
// tampered, or another key; it is then left untouched), errSecNotAvailable (no usable key) and
// errSecIO (the files cannot be read or written).

// errSecDuplicateItem when an item of the same class and identity exists: service, account and
// access group for a generic password; server, account, protocol, port, path, security domain,
// authentication type and access group for an internet password. errSecParam for a generic
// password without a service or an internet password without a server.
OSStatus SecItemAdd(const SecItem& item);
// errSecItemNotFound when nothing matches; `result` (may be null) gets the matches in the order
// they were added: the first (Limit::one), all, or up to maxCount (Limit::max).
OSStatus SecItemCopyMatching(const SecQuery& query, std::vector<SecItem>* result);
// Updates every match: the given attributes are replaced, and the data when given. Nothing is
// changed when the result would hold two items of the same identity (errSecDuplicateItem).
OSStatus SecItemUpdate(const SecQuery& query, const SecAttributes& attributes,
                       const std::optional<Bytes>& data);
// Deletes every match (the limit is ignored).
OSStatus SecItemDelete(const SecQuery& query);

// From the system's secure random generator (getrandom).
OSStatus SecRandomCopyBytes(std::size_t count, std::uint8_t* bytes);

// A short English text for a status, for logs and error descriptions.
std::string SecCopyErrorMessageString(OSStatus status);
