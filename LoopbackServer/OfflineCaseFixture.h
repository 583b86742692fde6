#pragma once
// One offline store's worth of server data for the offline case API: a class map, an order case
// kept in its class's custom table with a three-step screen flow, its assignment, views, case
// type and properties metadata, an attachment, a portal page, the mobile channel, and three data
// views (a data page over two custom tables, stored records with a report definition, and a
// snapshot). The same data goes into a store double or, as a synchronisation stream, into a real
// client store.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "LoopbackServer/SynchronizationStream.h"

struct OfflineFixtureItem {
    std::string type;
    std::string handle;
    std::string content;  // JSON text; base64 file content for a binary item
    bool binary = false;
};

struct OfflineFixtureTable {
    std::string name;
    std::vector<std::string> columnsJSON;  // createTable columns
    std::string ctip;                      // the table definition the engine reads
    std::vector<std::vector<std::string>> rows;
};

// One line of the data page's main table, as the fixture made it.
struct OfflineFixtureOrderLine {
    int number = 0;
    std::string lineID;  // "L-001"
    std::string status;  // "Open", every eighth "Closed"
    bool shipped = false;
    std::int64_t createdMillis = 0;   // 2024-03-01T00:00Z plus `number` hours
    std::int64_t deliveryMillis = 0;  // midnight of 2024-03-10 plus number % 5 days
    std::int64_t slotMillis = 0;      // 08:00 plus `number` minutes
    double price = 0;                 // number × 1.25
    std::string productKey;           // "P-1", "P-2", "P-3"
    std::string category;             // "Tools" for P-1 and P-2, "Toys" for P-3
};

struct OfflineCaseFixture {
    static constexpr const char* caseKey = "QX-ORDER-WORK O-1";
    static constexpr const char* caseClass = "QX-Order-Work";
    static constexpr const char* assignmentKey = "ASSIGN-WORKLIST QX-ORDER-WORK O-1!QYORDERFLOW";
    static constexpr const char* saveDateTime = "20240302T100000.000 GMT";
    static constexpr const char* attachmentId = "LINK-ATTACHMENT QX-ORDER-WORK O-1!NOTE1";
    static constexpr const char* attachmentFileHandle =
        "DATA-WORKATTACH-FILE QX-ORDER-WORK O-1 NOTE1";
    static constexpr const char* orderLinesView = "D_qxOrderLines";
    static constexpr const char* customersView = "D_qxCustomers";
    static constexpr const char* regionsView = "D_qxRegions";
    static constexpr const char* channelId = "mobile";
    static constexpr int orderLineCount = 360;

    std::vector<OfflineFixtureItem> items;
    std::vector<OfflineFixtureTable> tables;

    static OfflineCaseFixture make();
    static std::vector<OfflineFixtureOrderLine> orderLines();

    // The work item's JSON (kept in the class table's qzPVStream column).
    static std::string workItemJSON();
    // The snapshot item's handle for the regions view with the parameter country.
    static std::string regionsSnapshotHandle(const std::string& country);

    // Replaces the content of an item, or adds it.
    void setItem(const std::string& type, const std::string& handle, std::string content);

    // A full synchronisation that delivers every item and table.
    std::string stream() const;
    // Adds every item and table to a synchronisation of more, whose count of storage commands
    // must take in storageCommands().
    void appendTo(SynchronizationStream& stream) const;
    std::size_t storageCommands() const { return items.size() + 2 * tables.size(); }
};
