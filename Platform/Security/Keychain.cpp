/*
 * Adds, finds, changes and deletes keychain items as operations on one in-memory list of SecItem.
 * Each public SecItem call first checks its arguments, then hands a lambda to
 * KeychainStore::transact, which loads the list, runs the lambda and, for write access, saves the
 * list only when the lambda returns errSecSuccess. The lambdas rely on that: they may leave the
 * list half changed and return an error. Two comparisons are kept apart: sameIdentity decides
 * whether two items collide, matches whether a query selects an item.
 */
#include "Platform/Security/Keychain.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "Platform/Security/KeychainStore.h"

namespace {

// The array's size and its list must change together: one entry too many does not compile, one too
// few leaves an empty view that std::find would accept as a known name. A new attribute constant
// has to be added here as well, or checkAttributeNames refuses it.
constexpr std::array<std::string_view, 36> kKnownAttributes = {
    kSecAttrAccessControl,
    kSecAttrAccessible,
    kSecAttrAccessGroup,
    kSecAttrSynchronizable,
    kSecAttrCreationDate,
    kSecAttrModificationDate,
    kSecAttrDescription,
    kSecAttrComment,
    kSecAttrCreator,
    kSecAttrType,
    kSecAttrLabel,
    kSecAttrIsInvisible,
    kSecAttrIsNegative,
    kSecAttrAccount,
    kSecAttrService,
    kSecAttrGeneric,
    kSecAttrSecurityDomain,
    kSecAttrServer,
    kSecAttrProtocol,
    kSecAttrAuthenticationType,
    kSecAttrPort,
    kSecAttrPath,
    kSecAttrSubject,
    kSecAttrIssuer,
    kSecAttrSerialNumber,
    kSecAttrSubjectKeyID,
    kSecAttrPublicKeyHash,
    kSecAttrCertificateType,
    kSecAttrCertificateEncoding,
    kSecAttrKeyClass,
    kSecAttrApplicationLabel,
    kSecAttrApplicationTag,
    kSecAttrKeyType,
    kSecAttrKeySizeInBits,
    kSecAttrEffectiveKeySize,
    kSecAttrTokenID,
};

// The attributes that make an item unique within its class.
std::vector<std::string_view> identityAttributes(SecClass itemClass) {
    switch (itemClass) {
        case SecClass::genericPassword:
            return {kSecAttrService, kSecAttrAccount, kSecAttrAccessGroup};
        case SecClass::internetPassword:
            return {kSecAttrServer,
                    kSecAttrAccount,
                    kSecAttrProtocol,
                    kSecAttrPort,
                    kSecAttrPath,
                    kSecAttrSecurityDomain,
                    kSecAttrAuthenticationType,
                    kSecAttrAccessGroup};
        // Certificates and identities share one list, yet never collide with each other, because
        // sameIdentity compares the classes first.
        case SecClass::certificate:
        case SecClass::identity:
            return {kSecAttrCertificateType, kSecAttrIssuer, kSecAttrSerialNumber,
                    kSecAttrAccessGroup};
        case SecClass::key:
            return {kSecAttrKeyClass,   kSecAttrApplicationLabel, kSecAttrApplicationTag,
                    kSecAttrKeyType,    kSecAttrKeySizeInBits,    kSecAttrEffectiveKeySize,
                    kSecAttrAccessGroup};
    }
    return {};
}

// An absent identity attribute counts as an empty one.
std::string_view attributeOrEmpty(const SecItem& item, std::string_view name) {
    // The map is keyed by std::string without a transparent comparator, hence the temporary key.
    // The returned view points into the item and is valid only while that attribute stays
    // unchanged.
    auto found = item.attributes.find(std::string(name));
    return found == item.attributes.end() ? std::string_view{} : std::string_view{found->second};
}

bool sameIdentity(const SecItem& a, const SecItem& b) {
    if (a.itemClass != b.itemClass)
        return false;
    auto names = identityAttributes(a.itemClass);
    return std::all_of(names.begin(), names.end(), [&](std::string_view name) {
        return attributeOrEmpty(a, name) == attributeOrEmpty(b, name);
    });
}

// Unlike in sameIdentity, absent is not the same as empty here: a query for account "" skips an
// item that has no account, although the two would count as one identity. An empty attribute map
// selects every item of the class.
bool matches(const SecItem& item, SecClass itemClass, const SecAttributes& attributes) {
    if (item.itemClass != itemClass)
        return false;
    return std::all_of(attributes.begin(), attributes.end(), [&](const auto& wanted) {
        auto found = item.attributes.find(wanted.first);
        return found != item.attributes.end() && found->second == wanted.second;
    });
}

OSStatus checkAttributeNames(const SecAttributes& attributes) {
    for (const auto& entry : attributes) {
        if (!SecAttributeIsKnown(entry.first))
            return errSecNoSuchAttr;
    }
    return errSecSuccess;
}

OSStatus checkItem(const SecItem& item) {
    // Names are checked first, so an item with both an unknown name and no service reports
    // errSecNoSuchAttr.
    if (OSStatus status = checkAttributeNames(item.attributes); status != errSecSuccess) {
        return status;
    }
    // Only presence is asked: a service given as an empty text passes.
    auto has = [&](const char* name) { return item.attributes.count(name) != 0; };
    if (item.itemClass == SecClass::genericPassword && !has(kSecAttrService))
        return errSecParam;
    if (item.itemClass == SecClass::internetPassword && !has(kSecAttrServer))
        return errSecParam;
    return errSecSuccess;
}

OSStatus checkQuery(const SecQuery& query) {
    if (query.limit == SecQuery::Limit::max && query.maxCount == 0)
        return errSecParam;
    return checkAttributeNames(query.attributes);
}

// The cap as a plain count; with Limit::all it is SIZE_MAX, which the number of matches cannot
// reach, so the copy loop needs no special case.
std::size_t limitCount(const SecQuery& query) {
    switch (query.limit) {
        case SecQuery::Limit::one:
            return 1;
        case SecQuery::Limit::max:
            return query.maxCount;
        case SecQuery::Limit::all:
            break;
    }
    return SIZE_MAX;
}

}  // namespace

bool SecAttributeIsKnown(const std::string& name) {
    return std::find(kKnownAttributes.begin(), kKnownAttributes.end(), name) !=
           kKnownAttributes.end();
}

OSStatus SecItemAdd(const SecItem& item) {
    if (OSStatus status = checkItem(item); status != errSecSuccess)
        return status;
    return KeychainStore::transact(KeychainStore::Access::write, [&](std::vector<SecItem>& items) {
        // Searched inside the transaction, so no other writer can add the same identity between
        // this test and the push_back.
        bool duplicate = std::any_of(items.begin(), items.end(), [&](const SecItem& other) {
            return sameIdentity(item, other);
        });
        if (duplicate)
            return errSecDuplicateItem;
        items.push_back(item);
        return errSecSuccess;
    });
}

OSStatus SecItemCopyMatching(const SecQuery& query, std::vector<SecItem>* result) {
    // Cleared before the checks, so a caller never sees old matches next to an error.
    if (result)
        result->clear();
    if (OSStatus status = checkQuery(query); status != errSecSuccess)
        return status;
    std::vector<SecItem> found;
    OSStatus status =
        KeychainStore::transact(KeychainStore::Access::read, [&](std::vector<SecItem>& items) {
            const std::size_t limit = limitCount(query);
            for (auto& item : items) {
                if (found.size() == limit)
                    break;
                if (!matches(item, query.itemClass, query.attributes))
                    continue;
                // With both flags off the copy carries only the class, but it still counts as a
                // match and the call still succeeds.
                SecItem copy{item.itemClass, {}, std::nullopt};
                // Moving out of the list is possible only because read access never writes it
                // back; under write access the stored items would lose their contents.
                if (query.returnAttributes)
                    copy.attributes = std::move(item.attributes);
                if (query.returnData)
                    copy.data = std::move(item.data);
                found.push_back(std::move(copy));
            }
            return found.empty() ? errSecItemNotFound : errSecSuccess;
        });
    if (status == errSecSuccess && result)
        *result = std::move(found);
    return status;
}

OSStatus SecItemUpdate(const SecQuery& query, const SecAttributes& attributes,
                       const std::optional<Bytes>& data) {
    if (OSStatus status = checkQuery(query); status != errSecSuccess)
        return status;
    if (OSStatus status = checkAttributeNames(attributes); status != errSecSuccess)
        return status;
    // Data that is present but empty is a real change; only an update with nothing to set is
    // refused.
    if (attributes.empty() && !data)
        return errSecParam;
    return KeychainStore::transact(KeychainStore::Access::write, [&](std::vector<SecItem>& items) {
        std::vector<std::size_t> changed;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!matches(items[i], query.itemClass, query.attributes))
                continue;
            for (const auto& [name, value] : attributes)
                items[i].attributes[name] = value;
            if (data)
                items[i].data = data;
            changed.push_back(i);
        }
        if (changed.empty())
            return errSecItemNotFound;
        // The check waits until every match is updated, because changed items can collide with
        // each other: accounts "a" and "b" of one service, both set to "c", are caught here. The
        // outer loop needs only the changed items, as an unchanged pair cannot have become equal.
        // The error makes transact drop the edits above.
        for (std::size_t i : changed) {
            for (std::size_t j = 0; j < items.size(); ++j) {
                if (i != j && sameIdentity(items[i], items[j]))
                    return errSecDuplicateItem;
            }
        }
        return errSecSuccess;
    });
}

OSStatus SecItemDelete(const SecQuery& query) {
    // Though deletion ignores the limit, checkQuery still refuses Limit::max with maxCount 0.
    if (OSStatus status = checkQuery(query); status != errSecSuccess)
        return status;
    return KeychainStore::transact(KeychainStore::Access::write, [&](std::vector<SecItem>& items) {
        auto removed = std::erase_if(items, [&](const SecItem& item) {
            return matches(item, query.itemClass, query.attributes);
        });
        return removed == 0 ? errSecItemNotFound : errSecSuccess;
    });
}

std::string SecCopyErrorMessageString(OSStatus status) {
    switch (status) {
        case errSecSuccess:
            return "No error.";
        case errSecParam:
            return "One or more parameters passed to a function were not valid.";
        case errSecAllocate:
            return "Failed to allocate memory.";
        case errSecIO:
            return "An I/O error occurred.";
        case errSecNotAvailable:
            return "No keychain is available.";
        case errSecDuplicateItem:
            return "The specified item already exists in the keychain.";
        case errSecItemNotFound:
            return "The specified item could not be found in the keychain.";
        case errSecNoSuchAttr:
            return "The specified attribute does not exist.";
        case errSecDecode:
            return "Unable to decode the provided data.";
        default:
            return "Unknown keychain error " + std::to_string(status) + ".";
    }
}
