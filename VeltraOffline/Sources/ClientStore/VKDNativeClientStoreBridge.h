#pragma once
// The client store for native code that reads and synchronises it without the web page (the UI
// engine's offline case API, through the client): read items, synchronise and wait for the run's
// outcome, run a read-only query. Every caller waiting for a synchronisation receives the outcome
// of the run that ends next, oldest first; a start refused because a run goes on (code 6) joins
// that run.

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/Foundation/Observation.h"
#include "Platform/Foundation/Result.h"
#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorageAction.h"

class DispatchQueue;
class VKDClientStoreService;
class VKDClientStoreStatus;
class VKTSQLiteStatement;

class VKDNativeClientStoreBridge : public std::enable_shared_from_this<VKDNativeClientStoreBridge> {
  public:
    static constexpr const char* queueLabel = "com.veltra.VeltraOffline.VKDNativeClientStoreBridge";

    using ItemsCompletion = CompletionHandler<void(Result<VKDStringDictionaries>)>;
    using SynchronizeCompletion = CompletionHandler<void(Result<void>)>;

    // Over the shared service unless given one; observes the store's statuses for its life.
    static std::shared_ptr<VKDNativeClientStoreBridge> make(
        std::shared_ptr<VKDClientStoreService> service = nullptr);

    // The items of a type and handle ("*" matches any run of characters); none found is an empty
    // list. Completes on the store's queue.
    void serviceGetItems(std::string type, std::string handle, ItemsCompletion completion);
    // Starts a run (or joins the one going on) and completes with its outcome: success for a
    // run that succeeded or stopped, else its error. Completes on the bridge's queue.
    void serviceSynchronize(SynchronizeCompletion completion);
    // A read-only query, prepared and bound on the calling thread. Throws.
    std::shared_ptr<VKTSQLiteStatement> serviceRunReadQuery(const std::string& query,
                                                            const std::vector<std::string>& args);

    struct Token {};
    VKDNativeClientStoreBridge(Token, std::shared_ptr<VKDClientStoreService> service);
    // Callers still waiting learn that no outcome will come.
    ~VKDNativeClientStoreBridge();

  private:
    void onClientStoreStatusChange(const VKDClientStoreStatus& status);

    std::shared_ptr<VKDClientStoreService> service_;
    std::shared_ptr<DispatchQueue> syncListenersQueue_;
    // On syncListenersQueue_ only, oldest first.
    std::vector<SynchronizeCompletion> syncListeners_;
    ObservationToken statusObservation_;
};
