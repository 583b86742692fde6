#pragma once
// The records that the synchronisation and the client store hand to the database layer.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class VKTSQLiteStatement;

// One received item, or one read back from the store.
struct VKDSynchronizationItem {
    std::string type;
    std::string handle;
    std::optional<std::string> movedHandle;
    std::optional<std::string> siip;
    std::optional<std::string> content;
    std::optional<std::string> referencedFileName;
    bool operator==(const VKDSynchronizationItem&) const = default;
};

// Row 1 (current) or row 0 (backup) of synchronizationinfo.
struct VKDSynchronizationInfo {
    std::string installationId;
    std::uint64_t synchronizationTimestamp = 0;
    std::optional<std::string> synchronizationId;
    std::uint32_t expectedItemNumber = 0;
    std::uint32_t completedItemNumber = 0;
    std::uint64_t currentReadBytes = 0;
    std::optional<std::string> currentHandle;
    std::optional<std::string> currentType;
    std::optional<std::string> currentCUDKey;
    bool isFullSync = false;
    std::uint64_t smartStamp = 0;
    bool operator==(const VKDSynchronizationInfo&) const = default;
};

struct VKDSynchronizationItemStats {
    std::string type;
    std::string handle;
    std::int64_t size = 0;
    bool operator==(const VKDSynchronizationItemStats&) const = default;
};

struct VKDOfflineStorageItemMetadata {
    std::string type;
    std::string handle;
    std::optional<std::string> siip;
    bool local = false;
    bool operator==(const VKDOfflineStorageItemMetadata&) const = default;
};

struct VKDOfflineResource {
    std::string handle;
    std::string type;
    std::string fileName;
    std::optional<std::vector<std::uint8_t>> content;
    bool operator==(const VKDOfflineResource&) const = default;
};

// The duplicate detector of one response: live items first, then staged ones; a staged item
// whose type and handle a live one has is a duplicate.
class VKDSynchronizationDuplicates {
  public:
    void addRecord(const std::string& type, const std::string& handle, const std::string& siip);
    void addNewRecord(const std::string& type, const std::string& handle, const std::string& siip);
    const std::map<std::string, VKDSynchronizationItem>& duplicatedItems() const {
        return duplicates_;
    }
    // Logs each duplicate at error level.
    void log() const;

  private:
    static std::string key(const std::string& type, const std::string& handle);
    std::map<std::string, VKDSynchronizationItem> records_;
    std::map<std::string, VKDSynchronizationItem> duplicates_;
};

// Custom-table value types: 1 text ... 7 real; 0 names no type.
enum class VKDCUDDataType : std::int32_t {
    undefined = 0,
    text = 1,
    number = 2,
    time = 3,
    date = 4,
    datetime = 5,
    boolean = 6,
    real = 7
};

struct VKDCUDDataTypes {
    // The exact texts "text" ... "real"; any other text gives undefined.
    static VKDCUDDataType fromString(const std::string& text);
    static std::string sqliteType(VKDCUDDataType type, std::optional<std::int64_t> maxLength);
};

// A typed custom-table value that binds itself to a statement.
struct VKDCUDData {
    std::variant<std::monostate, std::string, std::int64_t, double, bool> value;
    void bind(VKTSQLiteStatement& statement, int index) const;
    bool operator==(const VKDCUDData&) const = default;
};

enum class VKDCUDOperationType : std::int32_t { upsert = 1, remove = 2 };

// One record of a batchCUD part: all values for an upsert, the key values for a delete.
struct VKDCUDOperation {
    std::int32_t type = 1;
    std::vector<VKDCUDData> sqlData;
    std::vector<std::string> jsonPrimaryKey;
    bool isLastOperation = false;
};
