#pragma once
// The background file uploads as the client store knows them. This form registers and drops the
// uploads of the files that queued actions need, in the uploads registry; the resumable
// background transfer itself is not part of it yet, so file forwarding stays off (the driver
// says so) and the actions of the registered files wait.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Foundation/URL.h"
#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorageAction.h"
#include "VeltraOffline/Sources/Uploads/VKDUploadsRegistry.h"

class DispatchQueue;

class VKDDataUploads final : public VKDDataUploadsQueueControl,
                             public VKDUploadsRegistryDelegate,
                             public std::enable_shared_from_this<VKDDataUploads> {
  public:
    static constexpr const char* queueLabel = "com.veltra.VeltraOffline.VKDDataUploads";

    // Becomes the registry's delegate: it then posts the upload notifications.
    static std::shared_ptr<VKDDataUploads> make(std::shared_ptr<VKDUploadsRegistryControl> registry,
                                                std::shared_ptr<DispatchQueue> queue);

    // Throws VKDDataUploadError registryOperationFailed "Can't add upload for <reference>...".
    void addUpload(const std::string& fileReferenceId) override;
    // Throws "Can't remove upload for <reference>...".
    void removeUpload(const std::string& fileReferenceId) override;

    const std::shared_ptr<VKDUploadsRegistryControl>& registry() const { return registry_; }
    std::optional<std::string> sessionId() const;
    // Where the files go; kept for the transfer.
    void configure(const URL& binaryServiceURL, std::optional<std::string> sessionId);

    VKDDataUploads(std::shared_ptr<VKDUploadsRegistryControl> registry,
                   std::shared_ptr<DispatchQueue> queue);

  private:
    std::shared_ptr<VKDUploadsRegistryControl> registry_;
    std::shared_ptr<DispatchQueue> queue_;
    mutable std::mutex mutex_;
    std::optional<URL> binaryServiceURL_;
    std::optional<std::string> sessionId_;
};
