#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>

#include "LoopbackServer/LocalServer.h"
#include "Platform/OSLog/CapturingOSLogSink.h"
#include "TestSupport/PumpMainQueue.h"
#include "VeltraOffline/Sources/Synchronization/VKDDataSynchronization.h"
#include "VeltraOffline/Sources/Synchronization/VKDSynchronization.h"
#include "VeltraOffline/Sources/Synchronization/VKDSynchronizationStatus.h"
#include "VeltraOffline/Tests/ClientStore/ClientStoreServiceTestSupport.h"

namespace {

using Event = VKDClientStoreEvent;

VKDClientStoreStatusPtr runStatus(Event event, bool wasQueueEmpty = true) {
    return std::make_shared<const VKDSynchronizationStatus>(
        VKDClientStoreStatus(false, event), VKDSynchronizationInfo{}, wasQueueEmpty);
}

class VKDClientStoreServiceTest : public ClientStoreServiceTest {
  protected:
    // Starts and records what its completion receives.
    void start() {
        service->start([this](VKDClientStoreStatusPtr status) {
            std::lock_guard lock(mutex);
            completions.push_back(
                std::string(description(status->event())) +
                (status->lastError()
                     ? " " + std::to_string(static_cast<int>(status->lastError()->errorCode()))
                     : ""));
        });
        drainService();
    }
    // The configuration of a server on a loopback port that nobody listens on.
    static VKDClientStoreConfigurationPtr unreachable() {
        VKDClientStoreNiceConfiguration nice;
        nice.setServiceURL(
            URL::make("http://127.0.0.1:" + std::to_string(LocalServer::unusedPort()) + "/kx"));
        return nice.configuration();
    }
    std::vector<std::string> completed() {
        std::lock_guard lock(mutex);
        return completions;
    }

    std::mutex mutex;
    std::vector<std::string> completions;
};

// The service's line for the first failed event, once it came; the sink uninstalled.
std::string failedEventLine(CapturingOSLogSink& sink) {
    std::string line;
    EXPECT_TRUE(sink.waitForEntry([&](const OSLogEntry& entry) {
        if (entry.message.find("Sending failed event, code: ") == std::string::npos)
            return false;
        line = entry.message;
        return true;
    }));
    sink.uninstall();
    return line;
}

}  // namespace

TEST_F(VKDClientStoreServiceTest, StartsStopsAndRefusals) {
    struct Case {
        const char* name;
        std::function<void()> run;
        std::vector<std::string> events;
        std::vector<std::string> completions;
        bool busy;
    };
    const Case cases[] = {
        {"not configured", [this] { start(); }, {"failed 7"}, {"failed 7"}, false},
        {"a run whose server cannot be reached",
         [this] {
             service->setConfiguration(unreachable());
             start();
             EXPECT_TRUE(pumpMainQueueUntil([&] { return !completed().empty(); }));
             drainService();
         },
         // File forwarding is on: the (empty) upload batch starts and completes first.
         {"started", "progress", "progress", "failed 2"},
         {"failed 2"},
         false},
        {"a second start while a run goes on",
         [this] {
             useScriptedDriver();
             service->setConfiguration(configuration());
             start();
             start();
         },
         {"started", "failed 6"},
         {"failed 6"},
         true},
        {"stop ends the run and its start",
         [this] {
             useScriptedDriver();
             service->setConfiguration(configuration());
             start();
             service->stop();
             drainService();
         },
         {"started", "stopped"},
         {"stopped"},
         false},
        {"stop while idle",
         [this] {
             service->stop();
             drainService();
         },
         {"stopped"},
         {},
         false},
        {"a driver that cannot be configured ends the start",
         [this] {
             useScriptedDriver();
             driver->failConfiguration = true;
             service->setConfiguration(configuration());
             start();
             EXPECT_EQ(driver->runs, 0);
         },
         {"started", "failed 7"},
         {"failed 7"},
         false},
        {"a run with actions left goes on before it succeeds",
         [this] {
             useScriptedDriver();
             service->setConfiguration(configuration());
             start();
             driver->report(runStatus(Event::succeeded, false));
             drainService();
             EXPECT_EQ(driver->runs, 2);
             EXPECT_TRUE(service->busy());
             driver->report(runStatus(Event::succeeded));
             drainService();
         },
         {"started", "succeeded"},
         {"succeeded"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service = makeService({});
        notifications.clear();
        completions.clear();
        c.run();
        EXPECT_EQ(notifications.events(), c.events);
        EXPECT_EQ(completed(), c.completions);
        EXPECT_EQ(service->busy(), c.busy);
        if (!c.events.empty()) {
            EXPECT_EQ(description(service->lastSyncStatus()->event()),
                      c.events.back().substr(0, c.events.back().find(' ')));
        }
    }
}

// The device offline is what the run's status tells the screen: the log says so as information.
TEST_F(VKDClientStoreServiceTest, ARunThatCannotReachItsServerFailsAndEndsItsBackgroundTask) {
    const auto sink = CapturingOSLogSink::install();
    const auto tasks = UIApplication::shared()->backgroundTaskNames().size();
    service->setConfiguration(unreachable());
    start();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !completed().empty(); }));
    drainService();
    const auto status = service->lastSyncStatus();
    ASSERT_TRUE(status->lastError());
    EXPECT_EQ(status->lastError()->errorCode(), VKDClientStoreErrorCode::networkFailure);
    // The run's background task ended with it.
    EXPECT_EQ(UIApplication::shared()->backgroundTaskNames().size(), tasks);
    const auto failure = failedEventLine(*sink);
    EXPECT_TRUE(failure.starts_with("I:(VKDClientStoreService) ")) << failure;
}

TEST_F(VKDClientStoreServiceTest, RestoringAsksTheEngineOnlyForASynchronisation) {
    service->restore(VKDRestoreData{VKDRestoredSessionType::filesUpload});
    EXPECT_TRUE(service->busy());

    // A synchronisation: the engine forwards again and waits for the upload the system hands
    // back.
    service = makeService({});
    service->restore(VKDRestoreData{VKDRestoredSessionType::synchronization});
    EXPECT_TRUE(service->busy());
    EXPECT_EQ(service->dataSynchronization()->state(), VKDSynchronizationState::forwarding);

    // A store that cannot be read: the service is free again.
    service = makeService({});
    pool->close();
    EXPECT_ANY_THROW(service->restore(VKDRestoreData{VKDRestoredSessionType::synchronization}));
    EXPECT_FALSE(service->busy());
    EXPECT_EQ(service->dataSynchronization()->state(), VKDSynchronizationState::idle);
    pool->open();
}

TEST_F(VKDClientStoreServiceTest, ClearingWaitsForRunsAndQueuedActions) {
    auto clear = [&](std::function<void(VKDClientStoreService::ErrorCompletion)> call) {
        return await<void>([&](auto done) {
            call([done = std::move(done)](ErrorPtr error) mutable {
                if (error)
                    done(error);
                else
                    done(Result<void>());
            });
        });
    };
    auto items = [&](auto done) { service->clearItems(std::move(done)); };
    auto actions = [&](auto done) { service->clearActions(std::move(done)); };

    EXPECT_TRUE(clear(items).isSuccess());

    const auto added = await<std::int64_t>([&](auto done) {
        service->offlineStorage()->addAction(
            VKDClientStoreForwardAction(boost::json::object{{"qxAction", "a"}}, {}),
            std::move(done));
    });
    ASSERT_TRUE(added.isSuccess()) << messageOf(added.error());
    const auto refused = clear(items);
    ASSERT_FALSE(refused.isSuccess());
    EXPECT_EQ(messageOf(refused.error()),
              "Cannot clear synchronization items when action queue is not empty.");
    EXPECT_FALSE(service->busy());

    useScriptedDriver();
    service->setConfiguration(configuration());
    start();
    const auto busyItems = clear(items);
    ASSERT_FALSE(busyItems.isSuccess());
    EXPECT_EQ(messageOf(busyItems.error()),
              "Synchronization items cannot be cleared during data synchronization");
    const auto busyActions = clear(actions);
    ASSERT_FALSE(busyActions.isSuccess());
    EXPECT_EQ(messageOf(busyActions.error()), "Actions queue cannot be cleared during Forwarding");
    EXPECT_EQ(count("SELECT COUNT(*) FROM queue"), 1);

    service->stop();
    drainService();
    notifications.clear();
    EXPECT_TRUE(clear(actions).isSuccess());
    EXPECT_EQ(count("SELECT COUNT(*) FROM queue"), 0);
    EXPECT_EQ(notifications.events(), std::vector<std::string>{"actionscleared"});
    EXPECT_FALSE(service->busy());
}

namespace {

// A start asked while a run goes on is refused, as expected (a page and the client both start
// one when the device comes online): the log says so as information, with no warning.
TEST_F(VKDClientStoreServiceTest, ASecondStartWhileARunGoesOnIsLoggedAsInformation) {
    const auto sink = CapturingOSLogSink::install();
    useScriptedDriver();
    service->setConfiguration(configuration());
    start();
    start();
    const auto refusal = failedEventLine(*sink);
    EXPECT_TRUE(refusal.starts_with("I:(VKDClientStoreService) ")) << refusal;
    EXPECT_NE(refusal.find("ClientStore synchronization already started."), std::string::npos)
        << refusal;
}

}  // namespace
