/*
 * Clears, fills and tidies the change record of a run: it is reset first, and the duplicates are
 * removed once the item lists are complete.
 */
#include "VeltraOffline/Sources/Synchronization/VKDSynchronizationReporter.h"

#include <algorithm>

void VKDSynchronizationReporter::resetWithReportChanges(std::vector<std::string> types) {
    *this = VKDSynchronizationReporter{};
    reportChangesForTypes = std::move(types);
    wasItemsQueueEmpty = true;
}

void VKDSynchronizationReporter::reportModifiedCustomTable(const std::string& name) {
    if (std::find(modifiedCustomTables.begin(), modifiedCustomTables.end(), name) ==
        modifiedCustomTables.end())
        modifiedCustomTables.push_back(name);
}

void VKDSynchronizationReporter::removeAffectedItemsDuplicates() {
    for (const auto& [type, upserted] : upsertedItems) {
        auto deleted = deletedItems.find(type);
        if (deleted == deletedItems.end())
            continue;
        // Written [a, b] and deleted [b, c] of one type leave [c] as deleted. A deleted list of
        // just [b] becomes empty, and the type's entry is then dropped.
        for (const auto& handle : upserted) {
            auto& list = deleted->second;
            if (auto found = std::find(list.begin(), list.end(), handle); found != list.end())
                list.erase(found);
        }
        if (deleted->second.empty())
            deletedItems.erase(deleted);
    }
}
