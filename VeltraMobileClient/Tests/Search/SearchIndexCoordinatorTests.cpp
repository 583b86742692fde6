#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "TestSupport/BoundedWait.h"
#include "TestSupport/LocalServer.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/ClientStoreSearchIndex.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/LocalSearchIndex.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchIndexCoordinator.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStore.h"

namespace {

// Answers every search at once with no results and the error it was given.
class NamedIndex : public SearchIndex {
  public:
    explicit NamedIndex(std::string name) : name(std::move(name)) {}
    void find(const std::string&, const std::vector<std::shared_ptr<SearchCategory>>&,
              Completion completion) override {
        completion(std::nullopt, makeError("qx", 1, name));
    }
    std::optional<PropertyList> userInfo(const SearchResult&) override { return std::nullopt; }
    std::string name;
};
class DerivedIndex final : public NamedIndex {
  public:
    using NamedIndex::NamedIndex;
};

TEST(SearchIndexCoordinator, IndexesAreFoundByExactTypeOneOfEachKindTheNewest) {
    const auto coordinator = SearchIndexCoordinator::make();
    EXPECT_EQ(coordinator->firstIndex<NamedIndex>(), nullptr);
    coordinator->registerIndex(std::make_shared<NamedIndex>("older"));
    coordinator->registerIndex(std::make_shared<DerivedIndex>("derived"));
    coordinator->registerIndex(std::make_shared<NamedIndex>("first"));
    coordinator->registerIndex(std::make_shared<NamedIndex>("second"));
    ASSERT_NE(coordinator->firstIndex<NamedIndex>(), nullptr);
    EXPECT_EQ(coordinator->firstIndex<NamedIndex>()->name, "second");
    EXPECT_EQ(coordinator->firstIndex<DerivedIndex>()->name, "derived");
    EXPECT_EQ(coordinator->registeredIndices().size(), 2u);

    auto answered = std::make_shared<std::promise<std::vector<std::string>>>();
    auto names = std::make_shared<std::vector<std::string>>();
    coordinator->find("qx", {},
                      [coordinator, names, answered](const std::shared_ptr<SearchIndex>& index,
                                                     SearchIndex::Results results, ErrorPtr error) {
                          EXPECT_TRUE(coordinator->queue()->isCurrent());
                          EXPECT_FALSE(results);
                          EXPECT_EQ(error->localizedDescription(),
                                    std::static_pointer_cast<NamedIndex>(index)->name);
                          names->push_back(error->localizedDescription());
                          if (names->size() == coordinator->indices().size())
                              answered->set_value(*names);
                      });
    auto future = answered->get_future();
    ASSERT_TRUE(waitForReady(future));
    EXPECT_EQ(future.get(), (std::vector<std::string>{"derived", "second"}));
}

TEST(SearchIndexCoordinator, TheClientStoreIndexCannotSearchYet) {
    const auto store = VKDClientStore::shared();
    ClientStoreSearchIndex index(store);
    EXPECT_EQ(index.clientStore(), store);
    std::promise<ErrorPtr> answer;
    index.find("qx", {},
               [&](SearchIndex::Results, ErrorPtr error) { answer.set_value(std::move(error)); });
    auto future = answer.get_future();
    ASSERT_TRUE(waitForReady(future));
    const auto error = future.get();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->domain(), ClientStoreSearchIndex::errorDomain);
}

class LocalSearchIndexIntegrationTest : public VeltraTest {
  protected:
    LocalSearchIndexIntegrationTest() {
        server.on("GET", cachePath, [this](const LocalServer::Request&, LocalServer::Response& r) {
            r.set_content(answer, "application/json");
        });
    }
    ~LocalSearchIndexIntegrationTest() override {
        VKTVeltra::shared()->setServerURL(std::nullopt);
        VKTVeltra::shared()->setChannelId(std::nullopt);
    }
    bool refresh() {
        auto done = std::make_shared<std::promise<bool>>();
        auto future = done->get_future();
        index->refresh([done](bool success) { done->set_value(success); });
        // The session asks the main thread for the user agent while it sends.
        if (!pumpMainQueueUntil([&] {
                return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            }))
            return false;
        return future.get();
    }

    LocalServer server;
    const std::string cachePath = "/kx/KXRestService/mobile/v1/search/cache";
    std::string answer;
    std::shared_ptr<LocalSearchIndex> index = LocalSearchIndex::make(
        std::make_shared<VKTHTTPSession>(URLSessionConfiguration::ephemeralConfiguration()));
};

TEST_F(LocalSearchIndexIntegrationTest, ARefreshDownloadsTheCacheAgainAndKeepsOnlyAListOfItems) {
    // Without a service URL nothing is sent.
    EXPECT_FALSE(refresh());
    EXPECT_EQ(server.requestCount(), 0u);

    VKTVeltra::shared()->setServerURL(URL::make(server.url("/kx")));
    VKTVeltra::shared()->setChannelId("qxChannel");
    answer = R"([{"id": "qx1"}, {"id": "qx2"}])";
    EXPECT_TRUE(refresh());
    EXPECT_EQ(index->downloadedItemCount(), 2u);
    EXPECT_EQ(index->downloadedCache(), answer);
    const auto requests = server.requests("GET", cachePath);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].query, "channelId=qxChannel");

    // A failed download keeps the previous cache.
    for (const char* broken : {R"({"id": "qx3"})", "[1, 2]", "not json"}) {
        SCOPED_TRACE(broken);
        answer = broken;
        EXPECT_FALSE(refresh());
        EXPECT_EQ(index->downloadedItemCount(), 2u);
    }
    server.on("GET", cachePath,
              [](const LocalServer::Request&, LocalServer::Response& r) { r.status = 500; });
    EXPECT_FALSE(refresh());
    EXPECT_EQ(index->downloadedCache(), R"([{"id": "qx1"}, {"id": "qx2"}])");

    std::promise<ErrorPtr> searched;
    index->find("qx", {}, [&](SearchIndex::Results, ErrorPtr error) {
        searched.set_value(std::move(error));
    });
    auto future = searched.get_future();
    ASSERT_TRUE(waitForReady(future));
    EXPECT_NE(future.get(), nullptr);
}

TEST(LocalSearchIndex, TheCacheURLAddsTheChannelOnlyWhenSet) {
    const URL service = *URL::make("https://qx.example/prweb/KXRestService");
    EXPECT_EQ(LocalSearchIndex::cacheURL(service, std::nullopt).absoluteString(),
              "https://qx.example/prweb/KXRestService/mobile/v1/search/cache");
    EXPECT_EQ(
        LocalSearchIndex::cacheURL(service, "qx channel").absoluteString(),
        "https://qx.example/prweb/KXRestService/mobile/v1/search/cache?channelId=qx%20channel");
}

}  // namespace
