#pragma once
// A client store service against a local server that plays the synchronisation and binary upload
// services, files queued for upload as a page queues them (a binary item and an action that
// refers to it), and a record of the upload notifications.

#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LoopbackServer/BinaryUploadService.h"
#include "LoopbackServer/LocalServer.h"
#include "LoopbackServer/SynchronizationServerModule.h"
#include "VeltraOffline/Sources/Uploads/VKDDataUploadsNotifications.h"
#include "VeltraOffline/Tests/ClientStore/ClientStoreServiceTestSupport.h"

// "added R", "modified R queued", "deleted R", "completed", "failed R <kind>", "batch <kind>".
class UploadNotifications {
  public:
    UploadNotifications();
    std::vector<std::string> events() const;
    // How many times `event` was heard.
    std::ptrdiff_t count(const std::string& event) const;
    void clear();

  private:
    void record(std::string event);

    mutable std::mutex mutex_;
    std::vector<std::string> events_;
    std::vector<ObservationToken> tokens_;
};

// Bytes that differ from position to position, so a misplaced range shows.
std::string uploadPattern(std::size_t size);

class UploadsTest : public ClientStoreServiceTest {
  protected:
    static constexpr const char* servicePath = "/kx/KXRestService";

    UploadsTest();
    ~UploadsTest() override;

    // Stores `content` as the file `reference` and queues, in one page batch, its binary item and
    // an action that refers to it; the upload is registered with the action.
    void queueFileAction(const std::string& reference, const std::string& content);
    // Queues an action without a file.
    void queueAction(const std::string& name);
    // One run of the service to its end.
    VKDClientStoreStatusPtr run();
    // Starts a run; its end comes through the future.
    std::future<VKDClientStoreStatusPtr> startRun();
    // Waits (pumping the main queue) for the run's end.
    VKDClientStoreStatusPtr finish(std::future<VKDClientStoreStatusPtr>& ended);
    std::optional<VKDDataUploadInfo> upload(const std::string& reference) const;
    // The actions of each synchronisation request, as the server received them.
    std::vector<std::string> forwardedActions() const;

    BinaryUploadService& binaryUploads() { return module->binaryUploads(); }

    std::shared_ptr<SynchronizationServerModule> module =
        std::make_shared<SynchronizationServerModule>(servicePath);
    LocalServer server;
    UploadNotifications uploadEvents;
};

// The code of a failed status; nothing for any other.
std::optional<VKDClientStoreErrorCode> failureCode(const VKDClientStoreStatusPtr& status);
