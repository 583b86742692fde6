#pragma once
// The keychain's file in the application home: every item in one AES-256-GCM encrypted store,
// read afresh and rewritten atomically under a lock that other threads and processes share.

#include <filesystem>
#include <functional>
#include <vector>

#include "Platform/Security/Keychain.h"

class KeychainStore {
  public:
    enum class Access { read, write };
    using Body = std::function<OSStatus(std::vector<SecItem>& items)>;

    // Runs `body` on the stored items while holding the lock. With Access::write and a
    // successful status the items are written back; a read never creates a file.
    static OSStatus transact(Access access, const Body& body);

    // Library/Keychain in the current application home.
    static std::filesystem::path directory();
    static constexpr const char* storeFileName = "keychain.db";
    static constexpr const char* keyFileName = "keychain.key";
    static constexpr const char* lockFileName = "keychain.lock";
    static constexpr const char* keyEnvironmentVariable = "VELTRA_KEYCHAIN_KEY";
};
