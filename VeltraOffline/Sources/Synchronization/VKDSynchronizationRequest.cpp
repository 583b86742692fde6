/*
 * Builds the body and headers of a synchronisation request and turns an HTTP outcome into a store
 * error. The JSON text is made first, then compressed, and the headers are given the resulting
 * length. A forwarding request carries the store's content and queued actions, a continuation
 * tells how far the interrupted run got. Data that cannot be put into the request throws
 * internalError, while a bad HTTP status is returned as an error object.
 */
#include "VeltraOffline/Sources/Synchronization/VKDSynchronizationRequest.h"

#include <boost/json.hpp>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/NumberText.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraOffline/Sources/ClientStore/VKDGzip.h"
#include "VeltraOffline/Sources/ClientStore/VKDOrderedDictionary.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"

namespace json = boost::json;

namespace {

[[noreturn]] void internal(const std::string& message) {
    throw VKDClientStoreError::create(message, VKDClientStoreErrorCode::internalError);
}

// Local items are listed under "new" by type and handle, the others under "knownToServer" by their
// siip alone. An item that is not local and has a missing or empty siip appears in neither list.
json::object content(const std::vector<VKDOfflineStorageItemMetadata>& items) {
    json::array known, fresh;
    for (const auto& item : items) {
        if (item.local)
            fresh.push_back(json::object{{"type", item.type}, {"handle", item.handle}});
        else if (item.siip && !item.siip->empty())
            known.emplace_back(*item.siip);
    }
    return json::object{{"knownToServer", std::move(known)}, {"new", std::move(fresh)}};
}

json::object parsedObject(const std::string& text, std::int64_t actionId, const char* what) {
    json::error_code error;
    auto value = json::parse(text, error);
    // Valid JSON is not enough: "[]" parses but is refused, because the callers need an object to
    // set members on or to nest. The message names the action id, so the bad queue entry can be
    // found.
    if (error || !value.is_object())
        internal("Invalid queued action " + std::to_string(actionId) + ": its " + what +
                 " is not a JSON object.");
    return std::move(value.as_object());
}

json::array actions(const std::vector<VKDActionToFileRelation>& relations) {
    json::array array;
    for (const auto& relation : relations) {
        auto metadata = parsedObject(relation.action.metadata, relation.action.id, "metadata");
        // The result for an action is its metadata with the parsed data nested inside, as in
        // {"content": {..., "data": {...}}}. A "data" member already in the metadata is replaced.
        // The "reference" member is added only for an action tied to a file.
        metadata["data"] = parsedObject(relation.action.data, relation.action.id, "data");
        json::object action{{"content", std::move(metadata)}};
        if (relation.fileReferenceId)
            action["reference"] = json::object{{"filereferenceid", *relation.fileReferenceId}};
        array.push_back(std::move(action));
    }
    return array;
}

}  // namespace

std::string VKDSynchronizationRequestData::bodyJSON() const {
    // The members go out in the order they were added, the content put ahead of the others.
    VKDMutableOrderedDictionary body;
    const auto& info = synchronizationInfo;
    // A stamp of 0 is left out altogether. Otherwise the same number goes out under one of two
    // names, depending on hasChannelId.
    if (info.smartStamp != 0)
        body[hasChannelId ? "smartStamp" : "accessGroupVersionTimestamp"] = info.smartStamp;
    if (!customTablesMetadata.metadata.empty())
        body["customTablesMetadata"] = customTablesMetadata.jsonRepresentation();
    if (requestType == VKDSynchronizationRequestType::forwarding) {
        if (!actionsOnly) {
            // Unless only actions are sent, the content is required, and its absence throws before
            // a request can be made. Position 0 puts it ahead of the stamp and table metadata
            // already added.
            if (!clientStoreContent)
                internal("No clientStoreContent");
            VKDOrderedInsert(body, "clientStoreContent", content(*clientStoreContent), 0);
        }
        // The member actions hides the function of the same name, hence the leading colons.
        if (actions)
            body["actions"] = ::actions(*actions);
    } else if (info.synchronizationId && info.expectedItemNumber != 0) {
        if (info.currentCUDKey) {
            json::error_code error;
            auto key = json::parse(*info.currentCUDKey, error);
            if (error)
                internal("Invalid JSON: " + error.message());
            body["keysOfTheLastRecordSaved"] = std::move(key);
        }
        body["numberOfItemsCompleted"] = info.completedItemNumber;
        if (info.currentReadBytes != 0)
            body["numberOfCharactersSaved"] = info.currentReadBytes;
    }
    return json::serialize(body);
}

std::vector<std::uint8_t> VKDSynchronizationRequestData::body() const {
    const auto text = bodyJSON();
    // The span only views the text, so the string has to live until the compression returns. The
    // headers declare gzip, which is why a failed compression throws and the plain text is not
    // sent.
    auto compressed =
        VKDGzipped(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (!compressed)
        internal("Servlet request data compression failed");
    return std::move(*compressed);
}

// The length must be that of the compressed body(), not of bodyJSON(), since Content-Length counts
// the bytes sent. The synchronisation id and the two flags appear only when they are set.
std::vector<std::pair<std::string, std::string>> VKDSynchronizationRequestData::headers(
    std::size_t bodyLength) const {
    const auto& info = synchronizationInfo;
    std::vector<std::pair<std::string, std::string>> fields{
        {"Content-Type", "application/json"},
        {"Content-Length", std::to_string(bodyLength)},
        {"Veltra-Skip-Stream", "true"},
        {"Veltra-Installation-Id", info.installationId},
        {"Veltra-DataSync-Protocol-Version", std::to_string(protocolVersion)}};
    if (info.synchronizationId)
        fields.emplace_back("Veltra-Synchronization-Id", *info.synchronizationId);
    fields.emplace_back("Veltra-Synchronization-Timestamp",
                        std::to_string(info.synchronizationTimestamp));
    fields.emplace_back("Accept-Encoding", "gzip");
    fields.emplace_back("Content-Encoding", "gzip");
    if (actionsOnly)
        fields.emplace_back("Veltra-Actions-Only", "true");
    if (afterBundle)
        fields.emplace_back("Veltra-After-Bundle", "true");
    return fields;
}

std::string VKDSynchronizationRequestData::debugDescription() const {
    return std::string("Prepared ") +
           (requestType == VKDSynchronizationRequestType::forwarding ? "forwarding"
                                                                     : "continuation") +
           " request to " + (url ? url->absoluteString() : std::string("nil")) +
           " with parameters: installationId = " + synchronizationInfo.installationId +
           ", synchronizationId = " + synchronizationInfo.synchronizationId.value_or("nil") +
           ", actionsOnly = " + (actionsOnly ? "YES" : "NO");
}

ErrorPtr VKDJudgeSynchronizationStatus(std::int64_t statusCode,
                                       const std::map<std::string, std::string>& headerFields) {
    auto failure = [](const std::string& message, VKDClientStoreErrorCode code) {
        return std::make_shared<const VKDClientStoreError>(
            VKDClientStoreError::create(message, code));
    };
    // Null means success, and only 200 gives it: a 204 ends as serverFailure like other unexpected
    // codes.
    if (statusCode == 200)
        return nullptr;
    if (statusCode == 504)
        return failure("ClientStore HTTP request timed out with error code: 504",
                       VKDClientStoreErrorCode::networkFailure);
    // A 400 is a version conflict only if the server names a version above the client's own. An
    // equal or lower version, a value that does not parse or a missing header falls through to
    // serverFailure. Header names are compared without regard to case.
    if (statusCode == 400) {
        for (const auto& [name, value] : headerFields) {
            if (!equalsIgnoringASCIICase(name, "veltra-datasync-protocol-version"))
                continue;
            const auto version = parseDecimal<std::int64_t>(value);
            if (version && *version > VKDSynchronizationRequestData::protocolVersion)
                return failure(
                    "Protocol negotiation failed. Client max supported protocol version less "
                    "than required by the server. Client upgrade needed.",
                    VKDClientStoreErrorCode::protocolVersionTooHigh);
        }
    }
    return failure(
        "ClientStore HTTP request failed, response with HTTP status: " + std::to_string(statusCode),
        VKDClientStoreErrorCode::serverFailure);
}

ErrorPtr VKDSynchronizationRequestFailure(const ErrorPtr& error) {
    // A null error or one of another type makes the cast yield null and goes to the general
    // conversion below. A plain 504 is judged by its status and becomes networkFailure, whereas a
    // 401, or a 504 with an underlying error, is converted below.
    if (const auto* http = dynamic_cast<const VKTHTTPError*>(error.get())) {
        const auto status = static_cast<std::int64_t>(http->code());
        // Transport, authentication, permission and session failures keep their own codes.
        if (status >= 400 && status != 401 && status != 403 && !http->underlying() &&
            !VKTHTTPError::isSessionExpiredError(*http))
            return VKDJudgeSynchronizationStatus(status, http->headerFields());
    }
    return VKDClientStoreError::create(error);
}
