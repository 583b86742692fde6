#pragma once
// The operations of a store's first synchronisation: fetching the server's preliminary data
// (GET "offlinehttp/DataSync/qzSynchronizationInfoService"), observing that fetch, and asking the
// user's consent to the estimated size of the first download.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationObserver.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPRequest.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSessionTaskOperation.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTJSONResponse.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreConfiguration.h"
#include "VeltraOffline/Sources/Synchronization/VKDPreliminaryData.h"

class UIViewController;
class VKDPrivateDataStorage;
class VKTHTTPSession;

class VKDPreliminaryDataOperation final
    : public VKTHTTPSessionTaskOperation<VKTHTTPRequest, VKTJSONResponse<VKDPreliminaryData>> {
  public:
    static constexpr const char* path = "offlinehttp/DataSync/qzSynchronizationInfoService";

    // The request goes to the configuration's service URL; without one the operation finishes
    // with code 7 "Cannot send request without `VKDClientStoreConfiguration`.".
    static std::shared_ptr<VKDPreliminaryDataOperation> make(
        const std::optional<VKDClientStoreNiceConfiguration>& configuration,
        const std::shared_ptr<VKTHTTPSession>& session);

    std::optional<VKDPreliminaryData> response() const;

  protected:
    void execute() override;

  private:
    void complete(Result<std::shared_ptr<VKTJSONResponse<VKDPreliminaryData>>> result);

    mutable veltra::Mutex mutex_;
    std::optional<VKDPreliminaryData> response_ GUARDED_BY(mutex_);
    ErrorPtr configurationError_;  // set by make(), before the operation is shared
};

class VKDPreliminaryDataObserver final : public VKTOperationObserver {
  public:
    using Completion = std::function<void(std::optional<VKDPreliminaryData> data, ErrorPtr error)>;
    explicit VKDPreliminaryDataObserver(Completion completion)
        : completion_(std::move(completion)) {}

    // Observing any other kind of operation stops the process.
    void operationDidStart(const std::shared_ptr<VKTOperation>& operation) override;
    void operationDidProduceOperation(const std::shared_ptr<VKTOperation>&,
                                      const std::shared_ptr<Operation>&) override {}
    // Calls the completion once with the operation's data and its first error.
    void operationDidFinish(const std::shared_ptr<VKTOperation>& operation,
                            const std::vector<ErrorPtr>& errors) override;

  private:
    Completion completion_;
};

// Shows the estimated size of the first download, when the stored preliminary data has one, and
// asks whether to go on; the completion gets the answer (true without anything to ask), always on
// the main thread and exactly once.
class VKDEstimatedSyncSizeAlertOperation final : public VKTOperation {
  public:
    VKDEstimatedSyncSizeAlertOperation(std::shared_ptr<UIViewController> context,
                                       std::function<void(bool)> completion,
                                       std::shared_ptr<VKDPrivateDataStorage> privateDataStorage);

  protected:
    void execute() override;

  private:
    std::shared_ptr<UIViewController> context_;
    std::function<void(bool)> completion_;
    std::shared_ptr<VKDPrivateDataStorage> privateDataStorage_;
};
