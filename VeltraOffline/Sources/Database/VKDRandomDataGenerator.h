#pragma once
// Random texts over a-z, A-Z and 0-9 from the platform's secure random bytes, and the
// identifiers made of them.

#include <cstddef>
#include <string>

class VKDRandomDataGenerator {
  public:
    static std::string randomString(std::size_t length);
};

// The identifiers a synchronisation sends: the store's installation and each synchronisation.
class VKDClientStoreIdGenerator {
  public:
    static constexpr std::size_t installationIdLength = 32;
    static constexpr std::size_t synchronizationIdLength = 16;

    static std::string installationId() {
        return VKDRandomDataGenerator::randomString(installationIdLength);
    }
    static std::string synchronizationId() {
        return VKDRandomDataGenerator::randomString(synchronizationIdLength);
    }
};
