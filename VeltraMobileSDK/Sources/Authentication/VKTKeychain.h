#pragma once
// The typed keychain operations every secret of the SDK and the client goes through. They keep
// no state; each failing platform status is thrown as a VKTKeychainError.

#include <cstddef>
#include <vector>

#include "VeltraMobileSDK/Sources/Authentication/VKTKeychainError.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTKeychainQuery.h"

class VKTKeychain {
  public:
    // The matching items with their values; no match throws itemNotFound.
    static std::vector<VKTKeychainItem> find(const VKTKeychainQuery& query);
    // An item with the same identifying attributes throws duplicateItem.
    static void add(const VKTKeychainItem& item);
    // Gives the matching items the item's attributes and value.
    static void update(const VKTKeychainItem& item, const VKTKeychainQuery& query);
    // Deletes every match, whatever the query's limit; no match throws itemNotFound.
    static void remove(const VKTKeychainQuery& query);
};

// Bytes from the system's secure random generator; stops the process when it fails.
Bytes randomBytesOfCount(std::size_t count);
