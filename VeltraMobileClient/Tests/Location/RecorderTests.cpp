#include <gtest/gtest.h>

#include <fmt/format.h>
#include <boost/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Platform/CoreLocation/CLLocationManager.h"
#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Permissions/PermissionCenter.h"
#include "TestSupport/FastForward.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/RecorderDatabase.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/RecorderRegistry.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/RecorderSender.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/RecorderWebViewPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/Tracker.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteConnection.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteStatement.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSPromise.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStore.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreService.h"
#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"
#include "VeltraOffline/Sources/Database/VKDDatabaseProvider.h"

using namespace VeltraMobileClient;

namespace {

// Each settled promise as "ok:<JSON>" or "<name>:<message>".
class SettledPromises : public VKTJSPromiseHandling {
  public:
    void resolve(const VKTJSPromise&, const std::optional<VKTJSValue>& value) override {
        outcomes.push_back("ok:" + (value ? value->jsonText() : std::string("null")));
    }
    void reject(const VKTJSPromise&, const VKTJSError& error) override {
        outcomes.push_back(error.name() + ":" + error.message());
    }
    std::vector<std::string> outcomes;
};

class NoWebView final : public VKTWebViewPluginContext {
  public:
    std::shared_ptr<VKTWebView> webView() const override { return nullptr; }
};

class StateLog final : public RecorderListener {
  public:
    void recorderDidChangeState(Recorder&, RecorderState state,
                                const std::optional<RecorderError>& reason) override {
        std::lock_guard lock(mutex);
        states.push_back(pageStatus(state) + (reason ? "/" + reason->name() : std::string()));
    }
    std::vector<std::string> taken() {
        std::lock_guard lock(mutex);
        return states;
    }
    std::mutex mutex;
    std::vector<std::string> states;
};

VKTJSValue text(const char* value) {
    return VKTJSValue(std::string(value));
}

class RecorderTest : public VeltraTest {
  protected:
    RecorderTest() {
        VKDDatabaseProviderPool::instance()->open();
        restoreDevice();
    }
    // An open store, location granted, precise fixes.
    static void restoreDevice() {
        VKDClientStore::shared()->setConfiguration(std::make_shared<VKDClientStoreConfiguration>(
            *URL::make("https://qx.example/sync"), *URL::make("https://qx.example/binary"),
            std::nullopt));
        PermissionCenter::shared().setStatus(Permission::location,
                                             PermissionStatus::authorizedWhenInUse);
        CLLocationManager::setAccuracyAuthorization(CLAccuracyAuthorization::fullAccuracy);
    }
    ~RecorderTest() override {
        std::vector<std::string> ids;
        RecorderRegistry::shared()->syncQueue()->sync([&] {
            RecorderRegistry::shared()->allRecorders([&](const auto& all) {
                for (const auto& recorder : all)
                    ids.push_back(recorder->id());
            });
        });
        for (const auto& id : ids) {
            call([&](auto promise) { plugin->remove(text(id.c_str()), promise); });
        }
        CLLocationManager::setAccuracyAuthorization(CLAccuracyAuthorization::fullAccuracy);
        VKDClientStore::shared()->setConfiguration(nullptr);
        VKDDatabaseProviderPool::instance()->close();
    }

    // Calls the plug-in and waits for the promise.
    template <class F>
    std::string call(F&& body) {
        const auto before = promises->outcomes.size();
        body(std::make_shared<VKTJSPromise>(1, promises));
        if (!pumpMainQueueUntil([&] { return promises->outcomes.size() > before; }))
            return "<unsettled>";
        return promises->outcomes.back();
    }

    std::shared_ptr<Recorder> recorder(const std::string& id) {
        std::shared_ptr<Recorder> found;
        RecorderRegistry::shared()->syncQueue()->sync(
            [&] { found = RecorderRegistry::shared()->recorder(id); });
        return found;
    }

    // Lets the main queue, then the recorder's queue, finish what was dispatched onto them so
    // far (fixes reach the recorder through the main queue).
    static void settle(const std::shared_ptr<Recorder>& recorder) {
        drainMainQueue();
        bool done = false;
        recorder->syncQueue()->async([&] { done = true; });
        pumpMainQueueUntil([&] { return done; });
    }

    static std::vector<std::pair<std::string, std::string>> queuedActions() {
        auto statement = VKDClientStoreService::shared()->daoProvider()->connection(false)->prepare(
            "SELECT metadata, data FROM queue ORDER BY id");
        std::vector<std::pair<std::string, std::string>> rows;
        while (statement->step()) {
            rows.emplace_back(statement->column<std::optional<std::string>>(0).value_or(""),
                              statement->column<std::optional<std::string>>(1).value_or(""));
        }
        return rows;
    }

    static CLLocation fix(Clock::Date at, double latitude, double accuracy = 5) {
        CLLocation location;
        location.coordinate = {latitude, 13.25};
        location.altitude = 34;
        location.horizontalAccuracy = accuracy;
        location.verticalAccuracy = 3;
        location.timestamp = at;
        return location;
    }

    static std::size_t filesInFolder() {
        const auto folder = ApplicationHome::cachesDirectory() / RecorderDatabase::folder;
        if (!std::filesystem::exists(folder))
            return 0;
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() == ".db")
                ++count;
        }
        return count;
    }

    std::shared_ptr<SettledPromises> promises = std::make_shared<SettledPromises>();
    std::shared_ptr<RecorderWebViewPlugin> plugin =
        std::make_shared<RecorderWebViewPlugin>(std::make_shared<NoWebView>());
};

}  // namespace

TEST_F(RecorderTest, RecordedFixesReachTheStoresQueueAsOneBatchEveryThirtySeconds) {
    PermissionCenter::shared().setStatus(Permission::location, PermissionStatus::notDetermined);
    PermissionCenter::shared().setAnswer(Permission::location,
                                         PermissionStatus::authorizedWhenInUse);
    EXPECT_EQ(call([&](auto p) {
                  plugin->create(text("qx-route"), VKTJSValue::undefined(),
                                 text(R"({"qxDriver":"7"})"), p);
              }),
              R"(ok:{"attributes":"{\"qxDriver\":\"7\"}","configuration":{"distanceFilter":5,)"
              R"("highAccuracy":true,"timeFilter":10,"workingPeriod":0},"identifier":"qx-route",)"
              R"("status":"STOPPED"})");
    auto route = recorder("qx-route");
    ASSERT_TRUE(route);
    auto log = std::make_shared<StateLog>();
    route->listeners()->add(log);

    // Nothing decided yet: the start succeeds and tracking follows the user's answer.
    EXPECT_EQ(call([&](auto p) { plugin->start(text("qx-route"), p); }), "ok:null");
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] { return route->tracker()->locationManager()->isUpdatingLocation(); }));

    const auto t0 = clock().date();
    using std::chrono::seconds;
    CLLocationManager::deliverLocations({fix(t0, 52.5), fix(t0 + seconds(3), 52.6),
                                         fix(t0 + seconds(12), 52.7, -1),
                                         fix(t0 + seconds(15), 52.8)});
    settle(route);
    EXPECT_TRUE(queuedActions().empty());

    clock().advance(seconds(30));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return queuedActions().size() == 1; }));
    const auto [metadata, data] = queuedActions()[0];
    EXPECT_EQ(boost::json::parse(metadata),
              boost::json::parse(R"({"action":"locationsBatchSent","recorder_id":"qx-route"})"));
    const auto t0ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(t0.time_since_epoch()).count();
    const auto batch = fmt::format(
        R"([{{"attributes":"{{\"qxDriver\":\"7\"}}","columns":["timestamp","latitude",)"
        R"("longitude","altitude","accuracy","altitudeAccuracy","heading","speed"],)"
        R"("locations":[[{},5.25E1,1.325E1,34,5,3,-1,-1],[{},5.28E1,1.325E1,34,5,3,-1,-1]]}}])",
        t0ms, t0ms + 15000);
    EXPECT_EQ(boost::json::parse(data),
              boost::json::parse(boost::json::serialize(boost::json::value{{"data", batch}})));
    // The data is the batch's text, not a nested value.
    EXPECT_TRUE(boost::json::parse(data).as_object().at("data").is_string());

    // The accepted rows are gone: a stop sends only what came after.
    settle(route);
    CLLocationManager::deliverLocations({fix(t0 + seconds(40), 52.9)});
    settle(route);
    EXPECT_EQ(call([&](auto p) { plugin->stop(text("qx-route"), p); }), "ok:null");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return queuedActions().size() == 2; }));
    EXPECT_NE(queuedActions()[1].second.find("5.29E1"), std::string::npos);
    clock().advance(seconds(60));
    settle(route);
    EXPECT_EQ(queuedActions().size(), 2u);
    EXPECT_EQ(log->taken(), (std::vector<std::string>{"RECORDING", "STOPPED"}));
}

TEST_F(RecorderTest, PageErrorsNameTheirKind) {
    ASSERT_EQ(call([&](auto p) {
                  plugin->create(text("qx-a"), VKTJSValue::null(), VKTJSValue::null(), p);
              }).substr(0, 3),
              "ok:");
    const VKTJSValue partial(VKTJSValue::Dictionary{{"highAccuracy", VKTJSValue(true)},
                                                    {"distanceFilter", VKTJSValue(5)},
                                                    {"timeFilter", VKTJSValue(10)}});
    struct Case {
        const char* name;
        std::function<void(std::shared_ptr<VKTJSPromise>)> body;
        const char* outcome;
    };
    const std::vector<Case> cases = {
        {"number identifier",
         [&](auto p) { plugin->create(VKTJSValue(7), VKTJSValue::undefined(), {}, p); },
         "IllegalArgument:Incorrect input data. Expected identifier parameter of string type."},
        {"configuration lacking a member",
         [&](auto p) { plugin->create(text("qx-b"), partial, VKTJSValue::undefined(), p); },
         "IllegalArgument:Incorrect input data. Invalid configuration parameter."},
        {"attributes not a string",
         [&](auto p) { plugin->create(text("qx-b"), VKTJSValue::null(), VKTJSValue(3), p); },
         "IllegalArgument:Incorrect input data. Invalid attributes parameter."},
        {"identifier taken",
         [&](auto p) { plugin->create(text("qx-a"), VKTJSValue::null(), VKTJSValue::null(), p); },
         "IllegalArgument:Incorrect input data. Identifier already used."},
        {"unknown recorder", [&](auto p) { plugin->start(text("qx-none"), p); },
         "IllegalOperation:Illegal Operation. Non-existent recorder identifier."},
        {"attributes checked before the identifier",
         [&](auto p) { plugin->setAttributes(text("qx-none"), VKTJSValue::null(), p); },
         "IllegalArgument:Incorrect input data. Invalid attributes parameter."},
        {"pause while stopped", [&](auto p) { plugin->pause(text("qx-a"), p); },
         "IllegalOperation:Illegal Operation."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(call(c.body), c.outcome) << c.name;

    struct StartCase {
        const char* name;
        std::function<void()> arrange;
        const char* outcome;
    };
    const std::vector<StartCase> starts = {
        {"store closed", [] { VKDClientStore::shared()->setConfiguration(nullptr); },
         "ClientStoreClosed:Client Store Closed."},
        {"permission denied",
         [] {
             PermissionCenter::shared().setStatus(Permission::location, PermissionStatus::denied);
         },
         "LocationServicesPermission:Cannot use location services."},
        {"imprecise locations",
         [] {
             CLLocationManager::setAccuracyAuthorization(CLAccuracyAuthorization::reducedAccuracy);
         },
         "DisabledPreciseLocations:Disabled precise location updates."},
    };
    for (const auto& c : starts) {
        c.arrange();
        const auto id = std::string("qx-s-") + c.name;
        ASSERT_EQ(call([&](auto p) {
                      plugin->create(VKTJSValue(id), VKTJSValue::null(), VKTJSValue::null(), p);
                  }).substr(0, 3),
                  "ok:");
        EXPECT_EQ(call([&](auto p) { plugin->start(VKTJSValue(id), p); }), c.outcome) << c.name;
        EXPECT_EQ(recorder(id)->state(), RecorderState::stopped) << c.name;
        EXPECT_FALSE(recorder(id)->sender()->isRunning()) << c.name;
        RecorderTest::restoreDevice();
    }
}

TEST_F(RecorderTest, AnIdentifierWithSeparatorsIsOneFileInTheFolderAndReuseGetsAFreshFile) {
    const char* id = "../qx/../../route";
    ASSERT_EQ(call([&](auto p) {
                  plugin->create(text(id), VKTJSValue::null(), VKTJSValue::null(), p);
              }).substr(0, 3),
              "ok:");
    const auto file = RecorderDatabase::fileURL(id);
    EXPECT_EQ(file.parent_path(),
              (ApplicationHome::cachesDirectory() / RecorderDatabase::folder).parent_path());
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(filesInFolder(), 1u);

    // The old recorder is still held while the identifier is taken again.
    auto old = recorder(id);
    EXPECT_EQ(call([&](auto p) { plugin->remove(text(id), p); }), "ok:null");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(call([&](auto p) { plugin->get(text(id), p); }),
              "IllegalOperation:Illegal Operation. Non-existent recorder identifier.");
    ASSERT_EQ(call([&](auto p) {
                  plugin->create(text(id), VKTJSValue::null(), VKTJSValue::null(), p);
              }).substr(0, 3),
              "ok:");
    old.reset();
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(filesInFolder(), 1u);
}

TEST_F(RecorderTest, SigningOutRemovesEveryRecorderWithoutSending) {
    for (const char* id : {"qx-1", "qx-2"}) {
        ASSERT_EQ(call([&](auto p) {
                      plugin->create(text(id), VKTJSValue::null(), VKTJSValue::null(), p);
                  }).substr(0, 3),
                  "ok:");
        EXPECT_EQ(call([&](auto p) { plugin->start(text(id), p); }), "ok:null");
    }
    ASSERT_TRUE(pumpMainQueueUntil([] { return CLLocationManager::updatingManagerCount() == 2; }));
    CLLocationManager::deliverLocations({fix(clock().date(), 52.5)});
    settle(recorder("qx-1"));
    settle(recorder("qx-2"));
    NotificationCenter::defaultCenter()->post(
        VKTAuthenticationSession::didBecomeInvalidNotification, nullptr);
    ASSERT_TRUE(
        pumpMainQueueUntil([&] { return call([&](auto p) { plugin->getAll(p); }) == "ok:{}"; }));
    EXPECT_EQ(filesInFolder(), 0u);
    // Past the 30 s send interval, the fixes of the removed recorders were still sent nowhere.
    ASSERT_TRUE(fastForwardBy(std::chrono::seconds(31)));
    EXPECT_TRUE(queuedActions().empty());
}

TEST_F(RecorderTest, LostPermissionAndAnEndedWorkingPeriodStopTheRecording) {
    const VKTJSValue config(VKTJSValue::Dictionary{{"highAccuracy", VKTJSValue(false)},
                                                   {"distanceFilter", VKTJSValue(20)},
                                                   {"timeFilter", VKTJSValue(45)},
                                                   {"workingPeriod", VKTJSValue(60)}});
    for (const char* id : {"qx-lost", "qx-period"}) {
        ASSERT_EQ(call([&](auto p) {
                      plugin->create(text(id), config, VKTJSValue::null(), p);
                  }).substr(0, 3),
                  "ok:");
    }
    auto lost = recorder("qx-lost");
    auto period = recorder("qx-period");
    EXPECT_EQ(lost->sender()->sendInterval(), 45);
    EXPECT_EQ(lost->tracker()->locationManager()->desiredAccuracy(),
              kCLLocationAccuracyHundredMeters);
    EXPECT_EQ(lost->tracker()->locationManager()->distanceFilter(), 20);
    auto lostLog = std::make_shared<StateLog>();
    auto periodLog = std::make_shared<StateLog>();
    lost->listeners()->add(lostLog);
    period->listeners()->add(periodLog);
    EXPECT_EQ(call([&](auto p) { plugin->start(text("qx-lost"), p); }), "ok:null");
    EXPECT_EQ(call([&](auto p) { plugin->start(text("qx-period"), p); }), "ok:null");
    EXPECT_EQ(call([&](auto p) { plugin->pause(text("qx-period"), p); }), "ok:null");

    // A working period that ends during a pause is noticed with the next fixes.
    clock().advance(std::chrono::seconds(61));
    period->tracker()->locationManagerDidUpdateLocations(*period->tracker()->locationManager(),
                                                         {fix(clock().date(), 52.5)});
    ASSERT_TRUE(pumpMainQueueUntil([&] { return period->state() == RecorderState::stopped; }));

    // The user withdraws the permission in the settings.
    PermissionCenter::shared().setStatus(Permission::location, PermissionStatus::denied);
    CLLocationManager::authorizationDidChange();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return lost->state() == RecorderState::stopped; }));
    EXPECT_EQ(lostLog->taken(),
              (std::vector<std::string>{"RECORDING", "STOPPED/LocationServicesPermission"}));
    EXPECT_EQ(periodLog->taken(), (std::vector<std::string>{"RECORDING", "PAUSED", "STOPPED"}));
}
