#pragma once
// The client store as the client application uses it: open and close it, give it its server
// configuration, start and stop synchronisation runs, read the last status, queue an action and
// count the queued ones, run a read query, and ask the user to accept the size of the first
// download. One instance, shared(); its members are virtual so that the client's tests can stand
// in for the store.
//
// Runs announce their statuses and progress as VKDClientStoreDidUpdateStatusNotification and
// VKDClientStoreDidUpdateProgressNotification.

#include <boost/json/object.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Mutex.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreConfiguration.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreStatus.h"
#include "VeltraOffline/Sources/Uploads/VKDClientStoreForwardAction.h"

class UIViewController;
class VKDClientStoreService;
class VKDDatabaseProviderPool;
class VKDInitialization;
class VKDPrivateDataStorage;
class VKTHTTPSession;
class VKTOperationQueue;
class VKTSQLiteStatement;

class VKDClientStore {
  public:
    using OpenCompletion = std::function<void(std::optional<VKDClientStoreErrorCode> code)>;
    using CountCompletion = std::function<void(std::optional<std::uint64_t> value, ErrorPtr error)>;

    static const std::shared_ptr<VKDClientStore>& shared();

    VKDClientStore(std::shared_ptr<VKDClientStoreService> service,
                   std::shared_ptr<VKDDatabaseProviderPool> pool,
                   std::shared_ptr<VKDPrivateDataStorage> privateDataStorage,
                   std::shared_ptr<VKDInitialization> initialization,
                   std::shared_ptr<VKTHTTPSession> httpSession);
    virtual ~VKDClientStore();

    // The store's initialisation state is ready; false when it cannot be read.
    virtual bool isReady() const;
    virtual VKDClientStoreConfigurationPtr configuration() const;
    virtual void setConfiguration(VKDClientStoreConfigurationPtr configuration);
    virtual std::optional<VKDClientStoreNiceConfiguration> niceConfiguration() const;
    // Also resolves the configuration into the service's (none for none).
    virtual void setNiceConfiguration(std::optional<VKDClientStoreNiceConfiguration> configuration);

    // Opens the database pool, installs the configuration when one is given and, for an offline
    // store that is not ready yet, fetches and keeps the server's preliminary data. The
    // completion runs on the calling thread when nothing is fetched, else on the fetch's thread;
    // it receives the fetch's error code.
    virtual void open(std::optional<VKDClientStoreNiceConfiguration> configuration,
                      bool isOfflineEnabled, OpenCompletion completion);
    // Drops the configuration and closes the pool.
    virtual void close();
    virtual void start();
    virtual void stop();
    virtual VKDClientStoreStatusPtr lastSyncStatus() const;
    // Completions run on the store's queue.
    virtual void getQueuedActionsCount(boost::json::object options, CountCompletion completion);
    virtual void add(VKDClientStoreForwardAction action, CountCompletion completion);
    // A read-only query prepared and bound on the calling thread; the caller steps it. Throws.
    virtual std::shared_ptr<VKTSQLiteStatement> runQuery(const std::string& query,
                                                         const std::vector<std::string>& args);
    // Asks, from `presentationContext`, to accept the first download's estimated size; the
    // answer comes on the main thread, true when there is nothing to ask.
    virtual void askForUserConsent(std::shared_ptr<UIViewController> presentationContext,
                                   std::function<void(bool)> completion);

    const std::shared_ptr<VKDClientStoreService>& service() const { return service_; }

  protected:
    // For stand-ins that override every member they use: nothing is made or opened.
    VKDClientStore();

  private:
    const std::shared_ptr<VKDClientStoreService> service_;
    const std::shared_ptr<VKDDatabaseProviderPool> pool_;
    const std::shared_ptr<VKDPrivateDataStorage> privateDataStorage_;
    const std::shared_ptr<VKDInitialization> initialization_;
    const std::shared_ptr<VKTHTTPSession> httpSession_;
    const std::shared_ptr<VKTOperationQueue> operationQueue_;
    mutable veltra::Mutex mutex_;
    std::optional<VKDClientStoreNiceConfiguration> niceConfiguration_ GUARDED_BY(mutex_);
};
