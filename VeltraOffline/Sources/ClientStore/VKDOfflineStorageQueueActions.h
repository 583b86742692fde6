#pragma once
// The storage actions on the queue of offline actions: read, add (with the file an item needs),
// remove, list, count and clear.

#include <boost/json/object.hpp>

#include <cstdint>
#include <string>

#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorageAction.h"
#include "VeltraOffline/Sources/Uploads/VKDClientStoreForwardAction.h"

// Zero or one action dictionary: "actionId", "metadata", "data".
class VKDOfflineStorageGetAction final : public VKDOfflineStorageAction {
  public:
    explicit VKDOfflineStorageGetAction(std::int64_t actionId) : actionId_(actionId) {}
    VKDOfflineStorageResult doAction(VKDOfflineStorageDataAccess& dataAccess) override;
    bool readOnly() const override { return true; }

  private:
    std::int64_t actionId_;
};

// Removes an action that has not been forwarded.
class VKDOfflineStorageDeleteAction final : public VKDOfflineStorageAction {
  public:
    explicit VKDOfflineStorageDeleteAction(std::int64_t identifier) : identifier_(identifier) {}
    VKDOfflineStorageResult doAction(VKDOfflineStorageDataAccess& dataAccess) override;
    bool readOnly() const override { return false; }

  private:
    std::int64_t identifier_;
};

// Queues the action; answers its id.
class VKDOfflineStorageAddAction : public VKDOfflineStorageAction {
  public:
    explicit VKDOfflineStorageAddAction(VKDClientStoreForwardAction action)
        : action_(std::move(action)) {}
    VKDOfflineStorageResult doAction(VKDOfflineStorageDataAccess& dataAccess) override;
    bool readOnly() const override { return false; }

  private:
    VKDClientStoreForwardAction action_;
};

// Queues an action that waits for the upload of an item's file: the file's link to the action
// and its upload go in with it.
class VKDOfflineStorageAddActionWithItemReference final : public VKDOfflineStorageAddAction {
  public:
    VKDOfflineStorageAddActionWithItemReference(VKDClientStoreForwardAction action,
                                                std::string type, std::string handle)
        : VKDOfflineStorageAddAction(std::move(action)),
          type_(std::move(type)),
          handle_(std::move(handle)) {}
    VKDOfflineStorageResult doAction(VKDOfflineStorageDataAccess& dataAccess) override;

  private:
    std::string type_;
    std::string handle_;
};

class VKDOfflineStorageAddFileReference final : public VKDOfflineStorageAction {
  public:
    VKDOfflineStorageAddFileReference(std::int64_t queueId, std::string fileReferenceId)
        : queueId_(queueId), fileReferenceId_(std::move(fileReferenceId)) {}
    VKDOfflineStorageResult doAction(VKDOfflineStorageDataAccess& dataAccess) override;
    bool readOnly() const override { return false; }

  private:
    std::int64_t queueId_;
    std::string fileReferenceId_;
};

class VKDOfflineStorageClearActions final : public VKDOfflineStorageAction {
  public:
    VKDOfflineStorageResult doAction(VKDOfflineStorageDataAccess& dataAccess) override;
    bool readOnly() const override { return false; }
};

// The actions as text dictionaries: "id" and "metadata", with details also "data" and
// "forwarded". Options "lax", "silent", "negligible" filter by their flags.
class VKDOfflineStorageListActions final : public VKDOfflineStorageAction {
  public:
    VKDOfflineStorageListActions(bool getDetails, boost::json::object options)
        : getDetails_(getDetails), options_(std::move(options)) {}
    VKDOfflineStorageResult doAction(VKDOfflineStorageDataAccess& dataAccess) override;
    bool readOnly() const override { return true; }

  private:
    bool getDetails_;
    boost::json::object options_;
};

class VKDOfflineStorageQueuedActionCount final : public VKDOfflineStorageAction {
  public:
    explicit VKDOfflineStorageQueuedActionCount(boost::json::object options)
        : options_(std::move(options)) {}
    VKDOfflineStorageResult doAction(VKDOfflineStorageDataAccess& dataAccess) override;
    bool readOnly() const override { return true; }

  private:
    boost::json::object options_;
};
