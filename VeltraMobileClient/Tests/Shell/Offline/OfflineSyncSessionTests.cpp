#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <thread>
#include <typeinfo>

#include "LoopbackServer/BoundedWait.h"
#include "LoopbackServer/LocalServer.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/UIKit/UIViewController.h"
#include "TestSupport/FastForward.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Shell/Offline/OfflineTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/ClientStoreSearchIndex.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/LocalSearchIndex.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchIndexCoordinator.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Offline/OfflineSyncError.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Offline/OfflineSyncSession.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentStoreCoordinator.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebResourceHandler.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreDocumentStore.h"
#include "VeltraOffline/Sources/Uploads/VKDAnalytics.h"

namespace {

using Code = OfflineSyncError::Code;
using Event = VKDClientStoreEvent;
using StoreCode = VKDClientStoreErrorCode;

// What a finished start or open reported.
struct Outcome {
    bool called = false;
    int calls = 0;
    ErrorPtr error;
    std::thread::id thread;
};

std::optional<Code> codeOf(const Outcome& outcome) {
    if (!outcome.error)
        return std::nullopt;
    EXPECT_EQ(outcome.error->domain(), "com.veltra.OfflineSyncError");
    return static_cast<Code>(outcome.error->code());
}

std::optional<std::int32_t> underlyingCode(const ErrorPtr& error) {
    const auto found = error->userInfo().find(NSUnderlyingErrorKey);
    if (found == error->userInfo().end())
        return std::nullopt;
    return std::any_cast<std::int32_t>(found->second);
}

class OfflineSyncSessionTest : public VeltraTest {
  protected:
    OfflineSyncSessionTest() {
        auto services = doubledScreenServices();
        services.addDocumentStore = [this](std::shared_ptr<DispatchQueue> queue) {
            documentStoreQueues.push_back(queue->label());
            auto store = std::make_shared<VKTDocumentStore>();
            registeredDocumentStores.push_back(store);
            return store;
        };
        services.removeDocumentStore = [this](const std::shared_ptr<VKTDocumentStore>& store) {
            std::erase(registeredDocumentStores, store);
        };
        services.addSearchIndex = [this](bool overStore) {
            searchIndexes.push_back(overStore ? "client store" : "local");
        };
        services.refreshLocalSearchIndex = [this] { ++searchRefreshes; };
        services.setupAnalytics = [this](std::function<void()> completion) {
            ++analyticsSetUps;
            completion();
        };
        session = OfflineSyncSession::make(std::move(services));
    }
    ~OfflineSyncSessionTest() override {
        VKTVeltra::shared()->setAccessGroup(std::nullopt);
        VKTVeltra::shared()->setPortal(std::nullopt);
        VKTVeltra::shared()->setNavigationRule(std::nullopt);
    }

    static OfflineSyncFlags offlineMode() { return {true, true, false}; }

    // The configuration, store, page proxy and screen of the test; the other services default.
    OfflineSyncSession::Services doubledScreenServices() {
        OfflineSyncSession::Services services;
        services.flags = [this] { return flags; };
        services.clientStore = [this] { return store; };
        services.webAppProvider = [this] { return provider; };
        services.webViewProxy = [this] { return proxy; };
        services.notificationCenter = center;
        services.presentationContext = [this] { return context; };
        services.registerWebViewComponent = [this] { ++webViewRegistrations; };
        return services;
    }

    LoginOfflineSyncSession::Completion record(Outcome& outcome) {
        return [&outcome](ErrorPtr error) {
            outcome.called = true;
            ++outcome.calls;
            outcome.error = std::move(error);
            outcome.thread = std::this_thread::get_id();
        };
    }
    void answerOpen(std::optional<StoreCode> code) {
        ASSERT_TRUE(store->pendingOpen);
        auto completion = std::exchange(store->pendingOpen, nullptr);
        std::thread([&] { completion(code); }).join();
        drainMainQueue();
    }
    void answerConsent(bool accepted) {
        ASSERT_TRUE(pumpMainQueueUntil([&] { return static_cast<bool>(store->pendingConsent); }));
        auto completion = std::exchange(store->pendingConsent, nullptr);
        std::thread([&] { completion(accepted); }).join();
        drainMainQueue();
    }
    void status(Event event, std::optional<StoreCode> error = std::nullopt) {
        FakeClientStore::postStatus(*center, FakeClientStore::status(event, error));
        drainMainQueue();
    }
    // Starts in offline mode with a store that is not ready, and accepts the consent.
    void startWithConsent(Outcome& outcome, std::function<void(double)> progress = nullptr) {
        session->start(std::move(progress), record(outcome));
        answerConsent(true);
    }
    void waitForQueue() {
        session->offlineQueue()->sync([] {});
        drainMainQueue();
    }

    OfflineSyncFlags flags;
    std::shared_ptr<FakeClientStore> store = std::make_shared<FakeClientStore>();
    std::shared_ptr<VKDClientStoreBasedWebAppProvider> provider =
        EmptyResourcesProvider::provider();
    std::shared_ptr<VKTWebViewProxy> proxy = VKTWebViewProxy::make();
    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>();
    std::shared_ptr<UIViewController> context = std::make_shared<UIViewController>();
    std::vector<std::string> documentStoreQueues;
    std::vector<std::shared_ptr<VKTDocumentStore>> registeredDocumentStores;
    std::vector<std::string> searchIndexes;
    int searchRefreshes = 0;
    int analyticsSetUps = 0;
    int webViewRegistrations = 0;
    std::shared_ptr<OfflineSyncSession> session;

    bool proxyHasOfflineHandler() const {
        const auto& handlers = proxy->resourceHandlers();
        return std::find(handlers.begin(), handlers.end(), provider->webResourceHandler()) !=
               handlers.end();
    }
};

TEST_F(OfflineSyncSessionTest, WithoutAStoreEverythingCompletesAtOnce) {
    Outcome opened, started;
    session->open(record(opened));
    EXPECT_TRUE(opened.called);
    EXPECT_FALSE(opened.error);
    EXPECT_EQ(searchIndexes, std::vector<std::string>{"local"});

    session->start(nullptr, record(started));
    EXPECT_TRUE(started.called);
    EXPECT_FALSE(started.error);
    EXPECT_EQ(searchRefreshes, 1);

    bool stopped = false, closed = false;
    session->stop([&] { stopped = true; });
    session->close([&] { closed = true; });
    ASSERT_TRUE(pumpMainQueueUntil([&] { return closed; }));
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(store->calls().empty());
    EXPECT_EQ(webViewRegistrations, 0);
    EXPECT_TRUE(documentStoreQueues.empty());
}

TEST_F(OfflineSyncSessionTest, TheNativeUIBringsItsOwnSearch) {
    flags = {false, false, true};
    Outcome opened, started;
    session->open(record(opened));
    session->start(nullptr, record(started));
    EXPECT_TRUE(started.called);
    ASSERT_TRUE(fastForwardBy(std::chrono::seconds(1)));
    EXPECT_TRUE(searchIndexes.empty());
    EXPECT_EQ(searchRefreshes, 0);
}

TEST_F(OfflineSyncSessionTest, TheClientStoreAloneOpensWithoutOfflineModeOrConsent) {
    flags = {false, true, false};
    VKTVeltra::shared()->setAccessGroup("qxGroup");
    VKTVeltra::shared()->setPortal("");
    VKTVeltra::shared()->setNavigationRule("");
    Outcome opened, started;
    session->open(record(opened));
    EXPECT_EQ(searchIndexes, std::vector<std::string>{"client store"});
    EXPECT_FALSE(opened.called);
    ASSERT_TRUE(store->openedWith);
    EXPECT_FALSE(store->openedOffline);
    EXPECT_EQ(store->openedWith->serviceURL(), VKTVeltra::shared()->serviceURL());
    EXPECT_EQ(store->openedWith->additionalQueryItems(),
              std::optional(std::vector<URLQueryItem>{{"accessGroup", "qxGroup"}, {"portal", ""}}));

    answerOpen(std::nullopt);
    EXPECT_TRUE(opened.called);
    EXPECT_EQ(opened.thread, std::this_thread::get_id());
    EXPECT_FALSE(opened.error);
    EXPECT_TRUE(documentStoreQueues.empty());
    EXPECT_FALSE(proxyHasOfflineHandler());

    session->start(nullptr, record(started));
    EXPECT_TRUE(started.called);
    EXPECT_EQ(store->count("start"), 1);
    EXPECT_EQ(store->count("askForUserConsent"), 0);
}

TEST_F(OfflineSyncSessionTest, OpeningInOfflineModeInstallsTheOfflineParts) {
    flags = offlineMode();
    VKTVeltra::shared()->setNavigationRule("qxMain");
    Outcome opened;
    session->open(record(opened));
    EXPECT_TRUE(store->openedOffline);
    EXPECT_EQ(store->openedWith->additionalQueryItems(),
              std::optional(std::vector<URLQueryItem>{{"mainNav", "qxMain"}}));
    answerOpen(std::nullopt);
    EXPECT_FALSE(opened.error);
    EXPECT_EQ(documentStoreQueues,
              std::vector<std::string>{"com.veltra.VKDClientStoreDocumentStore"});
    EXPECT_TRUE(proxyHasOfflineHandler());
    EXPECT_NE(session->documentStore(), nullptr);
}

TEST_F(OfflineSyncSessionTest, OpenFailuresBecomeOfflineSyncErrors) {
    flags = offlineMode();
    struct Case {
        StoreCode store;
        Code expected;
    };
    for (const auto& c : {Case{StoreCode::insufficientPermissions, Code::insufficientPermissions},
                          Case{StoreCode::clientDatabaseFailure, Code::internal},
                          Case{StoreCode::notConfigured, Code::internal}}) {
        Outcome opened;
        session->open(record(opened));
        answerOpen(c.store);
        ASSERT_TRUE(opened.error);
        EXPECT_EQ(codeOf(opened), c.expected);
        EXPECT_EQ(underlyingCode(opened.error), static_cast<std::int32_t>(c.store));
    }
    // Installed even after a failure; each open replaces the document store.
    EXPECT_EQ(documentStoreQueues.size(), 3u);
    EXPECT_TRUE(proxyHasOfflineHandler());
}

TEST_F(OfflineSyncSessionTest, AReadyStoreStartsAtOnceAndLaterStatusesDoNotReachTheStart) {
    flags = offlineMode();
    store->ready = true;
    Outcome started;
    session->start(nullptr, record(started));
    drainMainQueue();
    EXPECT_TRUE(started.called);
    EXPECT_FALSE(started.error);
    // A ready store asks no consent, but its run too follows the analytics set-up.
    EXPECT_EQ(analyticsSetUps, 1);
    EXPECT_EQ(store->count("start"), 1);
    status(Event::failed, StoreCode::serverFailure);
    EXPECT_EQ(started.calls, 1);
    EXPECT_FALSE(started.error);
}

TEST_F(OfflineSyncSessionTest, TheFirstSynchronisationAfterConsentReportsProgressAndResult) {
    flags = offlineMode();
    Outcome started;
    std::vector<double> fractions;
    startWithConsent(started, [&](double fraction) { fractions.push_back(fraction); });
    EXPECT_EQ(store->consentContext, context);
    EXPECT_EQ(analyticsSetUps, 1);
    EXPECT_EQ(store->count("start"), 1);

    FakeClientStore::postProgress(*center, {VKDClientStoreProgressPhase::responseConsumed, 50});
    drainMainQueue();
    EXPECT_EQ(fractions, std::vector<double>{0.5});
    status(Event::started);
    status(Event::undefined);
    EXPECT_FALSE(started.called);

    status(Event::succeeded, StoreCode::insufficientPermissions);
    EXPECT_EQ(codeOf(started), Code::insufficientPermissions);
    EXPECT_EQ(started.thread, std::this_thread::get_id());

    // Finished: the session no longer listens.
    FakeClientStore::postProgress(*center, {VKDClientStoreProgressPhase::responseConsumed, 80});
    status(Event::failed, StoreCode::serverFailure);
    EXPECT_EQ(fractions.size(), 1u);
    EXPECT_EQ(started.calls, 1);
}

TEST_F(OfflineSyncSessionTest, TheStatusThatEndsTheFirstSynchronisation) {
    flags = offlineMode();
    struct Case {
        Event event;
        std::optional<StoreCode> lastError;
        std::optional<Code> expected;
        std::optional<std::int32_t> underlying;
    };
    const Case cases[] = {
        {Event::succeeded, std::nullopt, std::nullopt, std::nullopt},
        {Event::stopped, std::nullopt, Code::internal, 2},
        // A failure that names no error is still a failure.
        {Event::failed, std::nullopt, Code::internal, std::nullopt},
        {Event::failed, StoreCode::serverFailure, Code::internal, 3},
        {Event::failed, StoreCode::insufficientPermissions, Code::insufficientPermissions, 13},
    };
    for (const auto& c : cases) {
        Outcome started;
        startWithConsent(started);
        status(c.event, c.lastError);
        ASSERT_TRUE(started.called) << description(c.event);
        EXPECT_EQ(codeOf(started), c.expected) << description(c.event);
        if (started.error) {
            EXPECT_EQ(underlyingCode(started.error), c.underlying) << description(c.event);
        }
    }
}

TEST_F(OfflineSyncSessionTest, ASecondStartReplacesTheFirst) {
    flags = offlineMode();
    Outcome first, second;
    startWithConsent(first);
    startWithConsent(second);
    status(Event::succeeded);
    EXPECT_FALSE(first.called);
    EXPECT_TRUE(second.called);
    EXPECT_FALSE(second.error);
}

TEST_F(OfflineSyncSessionTest, RefusedConsentCancelsWithoutStartingTheStore) {
    flags = offlineMode();
    Outcome started;
    session->start(nullptr, record(started));
    answerConsent(false);
    EXPECT_EQ(codeOf(started), Code::userCancelled);
    EXPECT_TRUE(started.error->userInfo().empty());
    EXPECT_NE(started.thread, std::this_thread::get_id());
    EXPECT_EQ(store->count("start"), 0);
    EXPECT_EQ(analyticsSetUps, 0);
    status(Event::succeeded);
    EXPECT_EQ(started.calls, 1);
}

TEST_F(OfflineSyncSessionTest, NoScreenToAskFromIsAnInternalFailure) {
    flags = offlineMode();
    context = nullptr;
    Outcome started;
    session->start(nullptr, record(started));
    drainMainQueue();
    EXPECT_EQ(codeOf(started), Code::internal);
    EXPECT_EQ(store->count("askForUserConsent"), 0);
}

TEST_F(OfflineSyncSessionTest, StopThenCloseReachTheStoreInOrderAndRemoveTheOfflineParts) {
    flags = offlineMode();
    Outcome opened;
    session->open(record(opened));
    answerOpen(std::nullopt);
    ASSERT_EQ(registeredDocumentStores.size(), 1u);

    bool stopped = false, closed = false;
    session->stop([&] {
        stopped = true;
        session->close([&] { closed = true; });
    });
    ASSERT_TRUE(pumpMainQueueUntil([&] { return closed; }));
    EXPECT_TRUE(stopped);
    EXPECT_EQ(store->calls(), (std::vector<std::string>{"open", "stop", "close"}));
    EXPECT_EQ(webViewRegistrations, 1);
    EXPECT_FALSE(proxyHasOfflineHandler());
    EXPECT_TRUE(registeredDocumentStores.empty());
    EXPECT_NE(session->documentStore(), nullptr);  // kept, only unregistered
}

TEST_F(OfflineSyncSessionTest, CloseWithoutOpenStillRestoresTheWebViewComponent) {
    flags = offlineMode();
    bool closed = false;
    session->close([&] { closed = true; });
    ASSERT_TRUE(pumpMainQueueUntil([&] { return closed; }));
    EXPECT_EQ(webViewRegistrations, 1);
    EXPECT_EQ(store->calls(), std::vector<std::string>{"close"});
}

TEST_F(OfflineSyncSessionTest, IsOfflineModeEnabledFollowsTheConfiguration) {
    EXPECT_FALSE(session->isOfflineModeEnabled());
    flags = offlineMode();
    EXPECT_TRUE(session->isOfflineModeEnabled());
}

// The session with the real search, document-store and analytics services of the process.
class OfflineSyncSessionServicesIntegrationTest : public OfflineSyncSessionTest {
  protected:
    OfflineSyncSessionServicesIntegrationTest() {
        session = OfflineSyncSession::make(doubledScreenServices());
    }
    ~OfflineSyncSessionServicesIntegrationTest() override {
        VKTVeltra::shared()->setServerURL(std::nullopt);
    }

    static std::size_t localIndexCount() {
        std::size_t count = 0;
        for (const auto& index : SearchIndexCoordinator::shared()->registeredIndices())
            count += typeid(*index) == typeid(LocalSearchIndex);
        return count;
    }
    static bool isRegistered(const std::shared_ptr<VKTDocumentStore>& documentStore) {
        const auto stores = VKTDocumentStoreCoordinator::defaultCoordinator()->stores();
        return std::find(stores.begin(), stores.end(), documentStore) != stores.end();
    }
    void closeSession() {
        bool closed = false;
        session->stop([&] { session->close([&] { closed = true; }); });
        ASSERT_TRUE(pumpMainQueueUntil([&] { return closed; }));
    }
};

TEST_F(OfflineSyncSessionServicesIntegrationTest,
       WithoutAStoreTheDownloadedIndexIsRegisteredAndRefreshed) {
    LocalServer server;
    const std::string cachePath = "/kx/KXRestService/mobile/v1/search/cache";
    server.on("GET", cachePath, [](const LocalServer::Request&, LocalServer::Response& response) {
        response.set_content(R"([{"id": "qx1", "title": "qxCase", "description": "", )"
                             R"("userInfo": "{}"}])",
                             "application/json");
    });
    VKTVeltra::shared()->setServerURL(URL::make(server.url("/kx")));

    Outcome opened, started;
    session->open(record(opened));
    EXPECT_TRUE(opened.called);
    EXPECT_FALSE(opened.error);
    // However many sessions opened before in the process.
    EXPECT_EQ(localIndexCount(), 1u);
    const auto registered = SearchIndexCoordinator::shared()->registeredIndices().back();
    ASSERT_EQ(typeid(*registered), typeid(LocalSearchIndex));
    EXPECT_EQ(std::static_pointer_cast<LocalSearchIndex>(registered)->session(),
              VKTHTTPSession::shared());

    session->start(nullptr, record(started));
    EXPECT_TRUE(started.called);
    EXPECT_FALSE(started.error);
    // The first downloaded index registered in the process downloads the cache again.
    const auto refreshed = SearchIndexCoordinator::shared()->firstIndex<LocalSearchIndex>();
    ASSERT_NE(refreshed, nullptr);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return refreshed->downloadedItemCount() == 1; }));
    EXPECT_EQ(server.requests("GET", cachePath).size(), 1u);
    EXPECT_TRUE(store->calls().empty());
}

TEST_F(OfflineSyncSessionServicesIntegrationTest,
       EachOpeningLeavesOneOfflineIndexThatOfTheNewestConfiguration) {
    Outcome first;
    session->open(record(first));
    EXPECT_FALSE(first.error);
    closeSession();

    flags = {false, true, false};
    session = OfflineSyncSession::make(doubledScreenServices());
    Outcome second;
    session->open(record(second));
    answerOpen(std::nullopt);
    EXPECT_FALSE(second.error);
    std::vector<std::shared_ptr<SearchIndex>> offline;
    for (const auto& index : SearchIndexCoordinator::shared()->registeredIndices()) {
        if (index->kind() == SearchIndex::offlineSessionKind)
            offline.push_back(index);
    }
    ASSERT_EQ(offline.size(), 1u);
    EXPECT_NE(std::dynamic_pointer_cast<ClientStoreSearchIndex>(offline[0]), nullptr);
}

TEST_F(OfflineSyncSessionServicesIntegrationTest, TheClientStoreAloneSearchesOverTheStore) {
    flags = {false, true, false};
    Outcome opened;
    session->open(record(opened));
    const auto registered = SearchIndexCoordinator::shared()->registeredIndices().back();
    const auto index = std::dynamic_pointer_cast<ClientStoreSearchIndex>(registered);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->clientStore(), store);
    answerOpen(std::nullopt);
    EXPECT_FALSE(opened.error);
    EXPECT_EQ(session->documentStore(), nullptr);
}

TEST_F(OfflineSyncSessionServicesIntegrationTest,
       OfflineModeRegistersTheStoresDocumentsUntilClose) {
    flags = offlineMode();
    Outcome opened;
    session->open(record(opened));
    answerOpen(std::nullopt);
    const auto documentStore = session->documentStore();
    ASSERT_NE(std::dynamic_pointer_cast<VKDClientStoreDocumentStore>(documentStore), nullptr);
    EXPECT_TRUE(isRegistered(documentStore));

    // An identifier of neither store passes through the client store's to the temporary one.
    std::promise<Result<std::filesystem::path>> answer;
    VKTDocumentStoreCoordinator::defaultCoordinator()->openDocument(
        "clientstore://Q/qx",
        [&](Result<std::filesystem::path> result) { answer.set_value(std::move(result)); });
    auto future = answer.get_future();
    ASSERT_TRUE(waitForReady(future));
    const auto result = future.get();
    ASSERT_FALSE(result.isSuccess());
    EXPECT_TRUE(
        VKTDocumentStoreError::hasCode(result.error(), VKTDocumentStoreError::Code::notFound));
    EXPECT_EQ(result.error()->localizedDescription(), "No document with ID: clientstore://Q/qx");

    closeSession();
    EXPECT_FALSE(isRegistered(documentStore));
    EXPECT_EQ(session->documentStore(), documentStore);
}

TEST_F(OfflineSyncSessionServicesIntegrationTest, TheStoreStartsOnlyAfterConsentAndAnalyticsSetUp) {
    flags = offlineMode();
    const auto& analytics = VKDAnalytics::shared();
    const auto configurationBefore = analytics->configuration();
    std::promise<void> release;
    analytics->analyticsQueue()->async([held = release.get_future().share()] { held.wait(); });

    Outcome started;
    session->start(nullptr, record(started));
    EXPECT_EQ(store->count("start"), 0);
    answerConsent(true);
    drainMainQueue();
    // Consent given, analytics still being set up: the store waits.
    EXPECT_EQ(store->calls(), std::vector<std::string>{"askForUserConsent"});

    release.set_value();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return store->count("start") == 1; }));
    // Set up: the fetched configuration is in effect.
    EXPECT_NE(analytics->configuration(), configurationBefore);
    EXPECT_EQ(store->calls(), (std::vector<std::string>{"askForUserConsent", "start"}));
    status(Event::succeeded);
    EXPECT_TRUE(started.called);
    EXPECT_FALSE(started.error);
}

using OfflineSyncSessionDeathTest = OfflineSyncSessionTest;

TEST_F(OfflineSyncSessionDeathTest, OpenOffTheMainThreadStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(std::thread([&] { session->open(nullptr); }).join(),
                 "Precondition failed: API called from a background thread: file .*"
                 "OfflineSyncSession.cpp, line [0-9]+\\.");
}

}  // namespace
