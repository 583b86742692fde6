#pragma once
// A client store service of its own per test, over the test's pool and private settings, and a
// record of the notifications the store posts.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "LoopbackServer/BoundedWait.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreService.h"
#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorage.h"
#include "VeltraOffline/Sources/ClientStore/VKDPrivateDataStorage.h"
#include "VeltraOffline/Sources/Synchronization/VKDSynchronization.h"
#include "VeltraOffline/Tests/Database/ClientStoreTestSupport.h"

// The events of the status notifications, "started", "failed 7", ..., and "progress" and
// "actionadded", ... for the others, in the order posted.
class StoreNotifications {
  public:
    StoreNotifications();

    std::vector<std::string> events() const;
    std::vector<VKDClientStoreStatusPtr> statuses() const;
    void clear();

  private:
    void record(std::string event, VKDClientStoreStatusPtr status = nullptr);

    mutable std::mutex mutex_;
    std::vector<std::string> events_;
    std::vector<VKDClientStoreStatusPtr> statuses_;
    std::vector<ObservationToken> tokens_;
};

// Reads the standard user defaults of the current home, not what an earlier test left in memory.
struct FreshDefaults {
    FreshDefaults();
};

// A driver whose runs go on until the test reports their end.
class ScriptedDriver final : public VKDSynchronization {
  public:
    using VKDSynchronization::VKDSynchronization;

    void configure(const VKDClientStoreConfiguration& configuration) override {
        ++configurations;
        if (failConfiguration)
            throw std::runtime_error("The uploads cannot be configured.");
        VKDSynchronization::configure(configuration);
    }
    void synchronize() override { ++runs; }
    void stop() override { ++stops; }
    void report(VKDClientStoreStatusPtr status) const { reportStatus(std::move(status)); }

    bool failConfiguration = false;
    std::atomic<int> configurations = 0;
    std::atomic<int> runs = 0;
    std::atomic<int> stops = 0;
};

class ClientStoreServiceTest : public ClientStoreTest {
  protected:
    ClientStoreServiceTest();

    std::shared_ptr<VKDClientStoreService> makeService(VKDClientStoreService::Parts parts);
    // Replaces the service with one whose runs the test ends through `driver`.
    void useScriptedDriver();
    // Runs after everything the service's queue holds now.
    void drainService() const;
    // The configuration of a server at https://server.example/kx.
    static VKDClientStoreConfigurationPtr configuration();

    // The result of an asynchronous storage operation, waited for.
    template <class T, class Start>
    static Result<T> await(Start&& start) {
        std::promise<Result<T>> promise;
        start([&](Result<T> result) { promise.set_value(std::move(result)); });
        auto future = promise.get_future();
        EXPECT_TRUE(waitForReady(future));
        return future.get();
    }

    FreshDefaults freshDefaults;
    std::shared_ptr<VKDPrivateDataStorage> storage = std::make_shared<VKDPrivateDataStorage>();
    StoreNotifications notifications;
    std::shared_ptr<VKDClientStoreService> service;
    std::shared_ptr<ScriptedDriver> driver;
};

// What a test's child process opens: the store of its home (VELTRA_HOME) and a service over it.
struct ChildStore {
    ChildStore();

    std::shared_ptr<VKDDatabaseProviderPool> pool;
    std::shared_ptr<VKDClientStoreService> service;
};

// The description of a failure, for messages in expectations.
std::string messageOf(const ErrorPtr& error);
