#pragma once
// One keychain item: its class, its attributes and its secret value.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Security/Keychain.h"

class VKTKeychainItem {
  public:
    enum class Class { genericPassword, internetPassword, certificate, key, identity };

    enum class Attribute {
        accessControl,
        accessible,
        accessGroup,
        synchronizable,
        creationDate,
        modificationDate,
        description,
        comment,
        creator,
        type,
        label,
        isInvisible,
        isNegative,
        account,
        service,
        generic,
        securityDomain,
        server,
        protocol,
        authenticationType,
        port,
        path,
        subject,
        issuer,
        serialNumber,
        subjectKeyID,
        publicKeyHash,
        certificateType,
        certificateEncoding,
        keyClass,
        applicationLabel,
        applicationTag,
        keyType,
        keySizeInBits,
        effectiveKeySize,
        tokenID,
    };
    using Attributes = std::map<Attribute, std::string>;

    explicit VKTKeychainItem(Class itemClass, Attributes attributes = {})
        : class_(itemClass), attributes_(std::move(attributes)) {}

    Class itemClass() const { return class_; }
    const Attributes& attributes() const { return attributes_; }
    Attributes& attributes() { return attributes_; }
    const std::optional<Bytes>& value() const { return value_; }
    void setValue(std::optional<Bytes> value) { value_ = std::move(value); }

    // The platform item: class, attributes under the platform's keys, and the value when present.
    SecItem secItemAttributes() const;

    // The platform's key of an attribute, and back (absent for keys outside the table).
    static std::string_view platformKey(Attribute attribute);
    static std::optional<Attribute> attributeForPlatformKey(std::string_view key);
    static SecClass platformClass(Class itemClass);

    bool operator==(const VKTKeychainItem&) const = default;

  private:
    Class class_;
    Attributes attributes_;
    std::optional<Bytes> value_;
};
