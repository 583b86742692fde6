#pragma once
// The request of a synchronisation run: a POST of a gzip-compressed JSON body with the run's
// header fields. A forwarding request tells the server what the store holds and carries the
// queued actions; a continuation request tells it how far an interrupted response got.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/URL.h"
#include "VeltraOffline/Sources/Database/VKDActionQueueDAO.h"
#include "VeltraOffline/Sources/Database/VKDCustomTable.h"
#include "VeltraOffline/Sources/Database/VKDSynchronizationRecords.h"

enum class VKDSynchronizationRequestType { forwarding, continuation };

struct VKDSynchronizationRequestData {
    // The client's highest protocol version; a server that needs more answers 400.
    static constexpr int protocolVersion = 5;
    static constexpr double timeoutInterval = 300;

    VKDSynchronizationRequestType requestType = VKDSynchronizationRequestType::forwarding;
    // The configured synchronisation service, as it stands.
    std::optional<URL> url;
    VKDSynchronizationInfo synchronizationInfo;
    VKDCustomTablesMetadata customTablesMetadata;
    std::optional<std::vector<VKDActionToFileRelation>> actions;
    bool actionsOnly = false;
    std::optional<std::vector<VKDOfflineStorageItemMetadata>> clientStoreContent;
    // With a channel the stamp is "smartStamp", else "accessGroupVersionTimestamp".
    bool hasChannelId = false;
    // The store was filled from a bundle and not yet synchronised.
    bool afterBundle = false;

    // The uncompressed body, keys in the protocol's order. Throws code 1: "No clientStoreContent",
    // "Invalid JSON: ..." for a batch key that is no JSON, and "Invalid queued action <id>: ..."
    // for an action that is not JSON objects (it must not be locked and then dropped unsent).
    std::string bodyJSON() const;
    // bodyJSON() compressed with gzip.
    std::vector<std::uint8_t> body() const;
    // The header fields in order.
    std::vector<std::pair<std::string, std::string>> headers(std::size_t bodyLength) const;
    std::string debugDescription() const;
};

// The outcome of an answered request: nothing for 200 (the stream is processed), else the error
// of its status: 504 code 2, 400 with "Veltra-DataSync-Protocol-Version" 6 or more code 12, any
// other status code 3 (201 and 204 too).
ErrorPtr VKDJudgeSynchronizationStatus(std::int64_t statusCode,
                                       const std::map<std::string, std::string>& headerFields);
// A failed request: an HTTP error of status 400 or more is judged like an answered one; other
// failures are converted (401 code 8, 403 code 13, transport errors code 2, ...).
ErrorPtr VKDSynchronizationRequestFailure(const ErrorPtr& error);
