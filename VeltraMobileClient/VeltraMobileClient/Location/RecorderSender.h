#pragma once
// Moves what a recorder stored into the offline client store as one queued forward action
// ("locationsBatchSent") per send: on a repeating timer while the recorder runs and once more
// when it stops. Sent rows are deleted only after the store accepted the action, on the
// recorder's queue.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Error.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreConfiguration.h"
#include "VeltraOffline/Sources/Uploads/VKDClientStoreForwardAction.h"

class DispatchQueue;
class VKDClientStore;
class VKTTimer;

namespace VeltraMobileClient {

class RecorderCache;

// What the recorder needs of the offline client store.
class ClientStoreService {
  public:
    using Completion = std::function<void(std::optional<std::uint64_t> id, ErrorPtr error)>;
    virtual ~ClientStoreService() = default;
    // None while the store is not open.
    virtual VKDClientStoreConfigurationPtr configuration() const = 0;
    virtual void add(VKDClientStoreForwardAction action, Completion completion) = 0;
};

// The client store facade as the recorder's service.
class ClientStoreServiceOfStore final : public ClientStoreService {
  public:
    explicit ClientStoreServiceOfStore(std::shared_ptr<VKDClientStore> store)
        : store_(std::move(store)) {}
    VKDClientStoreConfigurationPtr configuration() const override;
    void add(VKDClientStoreForwardAction action, Completion completion) override;

  private:
    std::shared_ptr<VKDClientStore> store_;
};

class RecorderSender final : public std::enable_shared_from_this<RecorderSender> {
  public:
    static constexpr const char* actionName = "locationsBatchSent";

    RecorderSender(std::shared_ptr<ClientStoreService> clientStoreService,
                   std::weak_ptr<RecorderCache> cache, std::string recorderID,
                   std::shared_ptr<DispatchQueue> syncQueue);
    ~RecorderSender();

    const std::shared_ptr<ClientStoreService>& clientStoreService() const {
        return clientStoreService_;
    }
    double sendInterval() const { return sendInterval_; }
    void setSendInterval(double seconds) { sendInterval_ = seconds; }

    // On the recorder's queue. The first timed send comes one interval after start().
    void start();
    void stop();
    void send();
    bool isRunning() const { return timer_ != nullptr; }

  private:
    std::shared_ptr<ClientStoreService> clientStoreService_;
    std::weak_ptr<RecorderCache> cache_;
    std::string recorderID_;
    std::shared_ptr<VKTTimer> timer_;
    std::shared_ptr<DispatchQueue> syncQueue_;
    double sendInterval_ = 30;
};

}  // namespace VeltraMobileClient
