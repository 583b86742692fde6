#pragma once
// The client store's own settings that must survive a restart but do not belong in the encrypted
// database: the file-forwarding flag, the count of request chunks sent, the item types the page
// wants reported and the server's preliminary synchronisation data. All live in one dictionary
// of the user defaults under "VKDClientStorePrivateDataStorageKey"; every write of it is
// serialised, so that writes of different keys from different threads all last.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/PropertyList.h"
#include "VeltraOffline/Sources/Synchronization/VKDPreliminaryData.h"

class UserDefaults;

class VKDPrivateDataStorage {
  public:
    static constexpr const char* storageKey = "VKDClientStorePrivateDataStorageKey";
    static constexpr const char* fileForwardingKey = "ClientStoreFileForwardingKey";
    static constexpr const char* numberOfChunksKey = "NumberOfChunksKey";
    static constexpr const char* reportedTypesKey = "ReportedTypesKey";
    static constexpr const char* preliminaryDataKey = "preliminaryData";

    // Over the standard user defaults, taken at each use (a test's home changes them).
    static const std::shared_ptr<VKDPrivateDataStorage>& shared();
    // Null: the standard user defaults at each use.
    explicit VKDPrivateDataStorage(std::shared_ptr<UserDefaults> userDefaults = nullptr);

    // Stores the value under the key, or removes the key for no value.
    void setValue(std::optional<PropertyList> value, std::string_view key);

    std::optional<bool> fileForwarding() const;
    std::optional<std::int64_t> numberOfChunks() const;
    std::vector<std::string> reportedTypes() const;
    std::optional<VKDPreliminaryData> preliminaryData() const;

  private:
    std::shared_ptr<UserDefaults> userDefaults() const;
    std::optional<PropertyList> value(std::string_view key) const;

    std::shared_ptr<UserDefaults> userDefaults_;
};
