#pragma once
// The storage actions on items: read by type and handle (or handle pattern), write, link a stored
// file, delete with the actions that tell the server, clear.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorageAction.h"
#include "VeltraOffline/Sources/Uploads/VKDClientStoreForwardAction.h"

class VKDItemHandles;

// The item dictionaries of a type and handle: "*" in the handle matches any run of characters.
// Each has "type" and "handle", then "url" (the document identifier) when a file backs it, else
// "content" when it has any. Staged rows are never read.
class VKDOfflineStorageReadItems final : public VKDOfflineStorageAction {
  public:
    VKDOfflineStorageReadItems(std::string type, std::string handle)
        : type_(std::move(type)), handle_(std::move(handle)) {}
    VKDOfflineStorageResult doAction(VKDOfflineStorageDataAccess& dataAccess) override;
    bool readOnly() const override { return true; }

    const std::string& type() const { return type_; }
    const std::string& handle() const { return handle_; }

  private:
    std::string type_;
    std::string handle_;
};

// Changes the item's content, or adds it as written on the device (soft flag 3).
class VKDOfflineStorageWriteItem : public VKDOfflineStorageAction {
  public:
    VKDOfflineStorageWriteItem(std::string type, std::string handle,
                               std::optional<std::string> content)
        : type_(std::move(type)), handle_(std::move(handle)), content_(std::move(content)) {}
    VKDOfflineStorageResult doAction(VKDOfflineStorageDataAccess& dataAccess) override;
    bool readOnly() const override { return false; }

    const std::string& type() const { return type_; }
    const std::string& handle() const { return handle_; }

  protected:
    void writeRow(VKDOfflineStorageDataAccess& dataAccess) const;

  private:
    std::string type_;
    std::string handle_;
    std::optional<std::string> content_;
};

// Writes the item and links it to a file already in the store's storage, named by a document
// identifier ("clientstore://H/<reference>").
class VKDOfflineStorageWriteBinaryItem final : public VKDOfflineStorageWriteItem {
  public:
    VKDOfflineStorageWriteBinaryItem(std::string type, std::string handle,
                                     std::optional<std::string> content, std::string documentId)
        : VKDOfflineStorageWriteItem(std::move(type), std::move(handle), std::move(content)),
          documentId_(std::move(documentId)) {}
    VKDOfflineStorageResult doAction(VKDOfflineStorageDataAccess& dataAccess) override;

  private:
    std::string documentId_;
};

// Deletes an item (under the handle given, its file found under the handle a synchronisation
// moved it to), invalidates the queued actions that wait for its file, drops the file's upload,
// queues the given actions and marks the file for deletion with the transaction.
class VKDOfflineStorageDeleteItemWithAction final : public VKDOfflineStorageAction {
  public:
    VKDOfflineStorageDeleteItemWithAction(
        std::string type, std::string handle, std::shared_ptr<VKDItemHandles> itemHandles,
        std::optional<std::vector<VKDClientStoreForwardAction>> actions)
        : type_(std::move(type)),
          handle_(std::move(handle)),
          itemHandles_(std::move(itemHandles)),
          actions_(std::move(actions)) {}
    VKDOfflineStorageResult doAction(VKDOfflineStorageDataAccess& dataAccess) override;
    bool readOnly() const override { return false; }

  private:
    std::string type_;
    std::string handle_;
    std::shared_ptr<VKDItemHandles> itemHandles_;
    std::optional<std::vector<VKDClientStoreForwardAction>> actions_;
};

// Every stored item, the synchronisation state, the custom-table definitions and their stamps.
class VKDOfflineStorageClearItems final : public VKDOfflineStorageAction {
  public:
    VKDOfflineStorageResult doAction(VKDOfflineStorageDataAccess& dataAccess) override;
    bool readOnly() const override { return false; }
};
