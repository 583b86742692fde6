#pragma once
// What one synchronisation run changed: per item type the handles written and deleted (for the
// types the page asked about), whether it was a full synchronisation, which custom tables changed
// and whether the action queue was empty for it.

#include <map>
#include <string>
#include <vector>

struct VKDSynchronizationReporter {
    std::vector<std::string> reportChangesForTypes;
    std::map<std::string, std::vector<std::string>> upsertedItems;
    std::map<std::string, std::vector<std::string>> deletedItems;
    bool wasFullSync = false;
    bool wasItemsQueueEmpty = false;
    std::vector<std::string> modifiedCustomTables;

    void resetWithReportChanges(std::vector<std::string> types);
    // Each name once, in the order of first report.
    void reportModifiedCustomTable(const std::string& name);
    // An item deleted and written again in the same run is reported as written only.
    void removeAffectedItemsDuplicates();
};
