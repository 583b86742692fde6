#pragma once
// A storage request as it arrives from the page, typed: write an item, write an item backed by a
// stored file, queue an action (for an item), delete an item with actions, read items, run a
// query. VKDOperationParser makes one from an operation dictionary (its "action" names the kind);
// VKDOfflineStorageBatchActionFactory turns it into the storage action that does the work.

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorageAction.h"
#include "VeltraOffline/Sources/Uploads/VKDClientStoreForwardAction.h"

class VKDClientStoreBatchOperation {
  public:
    virtual ~VKDClientStoreBatchOperation() = default;
    // "<VeltraOffline.<Class>: label: value, ...>".
    virtual std::string description() const = 0;
};

using VKDClientStoreBatchOperationPtr = std::shared_ptr<const VKDClientStoreBatchOperation>;

struct VKDClientStoreBatchOperationWriteItem final : VKDClientStoreBatchOperation {
    std::string type, handle, content;
    std::string description() const override;
};

struct VKDClientStoreBatchOperationWriteBinaryItem final : VKDClientStoreBatchOperation {
    std::string type, handle, documentId;
    std::string description() const override;
};

struct VKDClientStoreBatchOperationGetItems final : VKDClientStoreBatchOperation {
    std::string type, handle;
    std::string description() const override;
};

struct VKDClientStoreBatchOperationAddAction final : VKDClientStoreBatchOperation {
    explicit VKDClientStoreBatchOperationAddAction(VKDClientStoreForwardAction forwardAction)
        : action(std::move(forwardAction)) {}
    VKDClientStoreForwardAction action;
    std::string description() const override;
};

struct VKDClientStoreBatchOperationAddActionWithItemReference final : VKDClientStoreBatchOperation {
    VKDClientStoreBatchOperationAddActionWithItemReference(std::string itemType,
                                                           std::string itemHandle,
                                                           VKDClientStoreForwardAction action)
        : type(std::move(itemType)),
          handle(std::move(itemHandle)),
          forwardAction(std::move(action)) {}
    std::string type, handle;
    VKDClientStoreForwardAction forwardAction;
    std::string description() const override;
};

struct VKDClientStoreBatchOperationDeleteItemWithAction final : VKDClientStoreBatchOperation {
    std::string type, handle;
    std::optional<std::vector<VKDClientStoreForwardAction>> forwardActions;
    std::string description() const override;
};

struct VKDClientStoreBatchOperationRunQuery final : VKDClientStoreBatchOperation {
    std::string query;
    std::optional<std::vector<boost::json::value>> parameters;
    std::optional<std::string> targetTableName;
    std::string description() const override;
};

class VKDOperationParser {
  public:
    // Nothing for a dictionary that names no known operation or does not fit it.
    static VKDClientStoreBatchOperationPtr operation(const boost::json::object& dictionary);
};

class VKDOfflineStorageBatchActionFactory {
  public:
    // Throws code 9 "Undefined operation." for an operation of another class.
    static VKDOfflineStorageActionPtr storageAction(const VKDClientStoreBatchOperation& operation);
};
