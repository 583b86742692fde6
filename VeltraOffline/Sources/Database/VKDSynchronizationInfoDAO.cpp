#include "VeltraOffline/Sources/Database/VKDSynchronizationInfoDAO.h"

#include <boost/json/array.hpp>
#include <boost/json/serialize.hpp>

#include "VeltraOffline/Sources/Database/VKDRandomDataGenerator.h"

namespace {
constexpr const char* noResults = "Query did not return any results.";
}

void VKDSynchronizationInfoDAO::insert(int id, const std::string& installationId,
                                       const std::string& prefix) {
    VKDGuarded(prefix, [&] {
        auto statement = prepared(
            "INSERT INTO synchronizationinfo (id, installationId, synchronizationId, "
            "synchronizationTimestamp, expectedItemNumber, currentItemNumber, currentReadBytes, "
            "currentHandle, currentType, smartStamp, currentCUDKey, lastSynctype) VALUES (?, ?, "
            "null, 0, 0, 0, 0, null, null, 0, null, 0)");
        statement->bind(id, 1);
        statement->bind(installationId, 2);
        statement->step();
    });
}

void VKDSynchronizationInfoDAO::initializeDefault() {
    insert(1, VKDRandomDataGenerator::randomString(32),
           "Failed to initialize default synchronizationInfo. ");
}

void VKDSynchronizationInfoDAO::initializeBackup(const std::string& installationId) {
    insert(0, installationId, "Failed to initialize backup synchronizationInfo. ");
}

bool VKDSynchronizationInfoDAO::exists(int id, const std::string& prefix) {
    return VKDGuarded(prefix, [&] {
        auto statement = prepared("SELECT COUNT(*) FROM synchronizationInfo WHERE id = ?");
        statement->bind(id, 1);
        if (!statement->step())
            invalid(noResults);
        return statement->column<std::int64_t>(0) == 1;
    });
}

bool VKDSynchronizationInfoDAO::isDefault() {
    return exists(1, "Failed to read default synchronization info. ");
}

bool VKDSynchronizationInfoDAO::isBackup() {
    return exists(0, "Failed to read backup synchronization info. ");
}

VKDSynchronizationInfo VKDSynchronizationInfoDAO::getDefault() {
    return VKDGuarded("Failed to read default synchronization info. ", [&] {
        auto statement = prepared(
            "SELECT installationId, synchronizationId, synchronizationTimestamp, "
            "expectedItemNumber, currentItemNumber, currentReadBytes, currentHandle, currentType, "
            "currentCUDKey, lastSyncType, smartStamp FROM synchronizationinfo WHERE id = ?");
        statement->bind(1, 1);
        if (!statement->step())
            invalid(noResults);
        auto& s = *statement;
        auto installationId = s.column<std::optional<std::string>>(0);
        if (!installationId)
            invalid("Empty installationId.");
        VKDSynchronizationInfo info;
        info.installationId = *installationId;
        info.synchronizationId = s.column<std::optional<std::string>>(1);
        info.synchronizationTimestamp = s.column<std::uint64_t>(2);
        info.expectedItemNumber = s.column<std::uint32_t>(3);
        info.completedItemNumber = s.column<std::uint32_t>(4);
        info.currentReadBytes = s.column<std::uint64_t>(5);
        info.currentHandle = s.column<std::optional<std::string>>(6);
        info.currentType = s.column<std::optional<std::string>>(7);
        info.currentCUDKey = s.column<std::optional<std::string>>(8);
        info.isFullSync = s.column<std::int64_t>(9) == 1;
        info.smartStamp = s.column<std::uint64_t>(10);
        return info;
    });
}

std::int64_t VKDSynchronizationInfoDAO::getType() {
    return VKDGuarded("Failed to get synchronization type. ", [&] {
        auto statement = prepared("SELECT lastSyncType FROM synchronizationinfo WHERE id = 1");
        if (!statement->step())
            invalid(noResults);
        return statement->column<std::int64_t>(0);
    });
}

void VKDSynchronizationInfoDAO::reinitializeDefault(
    const std::optional<std::string>& synchronizationId, std::uint64_t synchronizationTimestamp) {
    VKDGuarded("Failed to reinitialize default synchronization info. ", [&] {
        auto statement = prepared(
            "UPDATE synchronizationinfo SET synchronizationId = ?, "
            "synchronizationTimestamp = ? WHERE id = 1");
        statement->bind(synchronizationId, 1);
        statement->bind(synchronizationTimestamp, 2);
        statement->step();
    });
}

void VKDSynchronizationInfoDAO::setStartParams(std::uint32_t expectedItemNumber, bool isFullSync,
                                               std::uint64_t smartStamp) {
    VKDGuarded("Failed to set synchronizationInfo at synchronization start. ", [&] {
        auto statement = prepared(
            smartStamp == 0
                ? "UPDATE synchronizationinfo SET expectedItemNumber = ?, lastSyncType = ? WHERE "
                  "id = 1"
                : "UPDATE synchronizationinfo SET expectedItemNumber = ?, lastSyncType = ?, "
                  "smartStamp = ? WHERE id = 1");
        statement->bind(expectedItemNumber, 1);
        statement->bind(isFullSync ? 1 : 2, 2);
        if (smartStamp != 0)
            statement->bind(smartStamp, 3);
        statement->step();
    });
}

void VKDSynchronizationInfoDAO::updateCurrentValues(std::uint32_t itemNumber,
                                                    std::int64_t readBytes,
                                                    const std::optional<std::string>& handle,
                                                    const std::optional<std::string>& type) {
    VKDGuarded("Failed to update current values. ", [&] {
        auto statement = prepared(
            "UPDATE synchronizationinfo SET currentItemNumber = ?, "
            "currentReadBytes = ?, currentHandle = ?, currentType = ? WHERE "
            "id = 1");
        statement->bind(itemNumber, 1);
        statement->bind(readBytes, 2);
        statement->bind(handle, 3);
        statement->bind(type, 4);
        statement->step();
    });
}

void VKDSynchronizationInfoDAO::incrementCurrentItemNumber() {
    auto current = VKDGuarded("Failed to get current item number. ", [&] {
        auto statement = prepared("SELECT currentItemNumber FROM synchronizationinfo WHERE id = 1");
        if (!statement->step())
            invalid(noResults);
        return statement->column<std::int64_t>(0);
    });
    VKDGuarded("Failed to set current item number. ", [&] {
        auto statement =
            prepared("UPDATE synchronizationinfo SET currentItemNumber = ? WHERE id = 1");
        statement->bind(current + 1, 1);
        statement->step();
    });
}

void VKDSynchronizationInfoDAO::setCurrentCUDKey(const std::optional<std::string>& key) {
    VKDGuarded("Update currentCUDKey failed ", [&] {
        auto statement = prepared("UPDATE synchronizationinfo SET currentCUDKey = ? WHERE id = 1");
        statement->bind(key, 1);
        statement->step();
    });
}

void VKDSynchronizationInfoDAO::updateCurrentCUDKey(const VKDCUDOperation& operation) {
    if (operation.isLastOperation) {
        setCurrentCUDKey(std::nullopt);
        incrementCurrentItemNumber();
        return;
    }
    boost::json::array key;
    for (const auto& value : operation.jsonPrimaryKey)
        key.emplace_back(value);
    setCurrentCUDKey(boost::json::serialize(key));
}

void VKDSynchronizationInfoDAO::copyFrom(VKDSynchronizationInfoType fromType,
                                         VKDSynchronizationInfoType to) {
    int from = static_cast<int>(fromType);
    VKDGuarded(
        "Failed to populate synchronization info from id " + std::to_string(from) + " to id " +
            std::to_string(static_cast<int>(to)) + " ",
        [&] {
            int target = from == 0 ? 1 : 0;
            auto statement = prepared(
                "INSERT OR REPLACE INTO synchronizationinfo (id, installationId, smartStamp) "
                "VALUES (?, (SELECT installationId FROM synchronizationinfo WHERE id=?), "
                "(SELECT smartStamp FROM synchronizationinfo WHERE id=?))");
            statement->bind(target, 1);
            statement->bind(from, 2);
            statement->bind(from, 3);
            statement->step();
            // Row 1 goes to the backup only when a response commits, and a delta commits only
            // over a full synchronisation: from then on the store holds a whole one.
            if (target == 0)
                prepared("UPDATE synchronizationinfo SET lastSyncType = 1 WHERE id = 0")->step();
        });
}

bool VKDSynchronizationInfoDAO::holdsCommittedFullSynchronization() {
    return VKDGuarded("Failed to read whether a full synchronization was committed. ", [&] {
        // A stamp in the backup row: a store that committed before the mark was kept.
        auto statement = prepared(
            "SELECT lastSyncType = 1 OR smartStamp != 0 FROM synchronizationinfo WHERE id = 0");
        return statement->step() && statement->column<std::int64_t>(0) != 0;
    });
}

std::uint64_t VKDSynchronizationInfoDAO::committedSmartStamp() {
    return VKDGuarded("Failed to read the committed smartStamp. ", [&] {
        auto statement = prepared("SELECT smartStamp FROM synchronizationinfo WHERE id = 0");
        return statement->step() ? statement->column<std::uint64_t>(0) : std::uint64_t{0};
    });
}

void VKDSynchronizationInfoDAO::clear() {
    execute(
        "UPDATE synchronizationinfo SET synchronizationId = null, synchronizationTimestamp = 0, "
        "expectedItemNumber = 0, currentItemNumber = 0, currentReadBytes = 0, currentHandle = "
        "null, currentType = null, currentCUDKey = null, lastSyncType = 0 WHERE id = 1",
        "Failed to clear synchronization info. ");
}
