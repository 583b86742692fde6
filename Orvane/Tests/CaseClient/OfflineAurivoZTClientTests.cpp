// The offline case API client over a store-bridge double: one offline tree for every call, built
// once from the one online root, its log forwarded, blocks run on the io executor.

#include <gtest/gtest.h>

#include <thread>

#include "Orvane/CaseAPI/TransportZT.h"
#include "Orvane/CaseClient/OfflineAurivoZTClient.h"
#include "Orvane/Tests/Host/HostDoubles.h"
#include "Orvane/Tests/OfflineAPI/StoreBridgeDouble.h"
#include "Orvane/Tests/Runtime/AwaitTask.h"

namespace orvane::testing {
namespace {

using Answer = Response<std::string, HeadersContainer::Empty>;

class NoTransport final : public ApiTransport {
  public:
    Task<ApiReply> send(ApiRequest) override { throw IllegalStateException("nothing is sent"); }
};

class OfflineZTClientTest : public ::testing::Test {
  protected:
    std::shared_ptr<OfflineAurivoZTClient> makeClient(
        std::shared_ptr<NZTIOClientStoreBridge> bridge) {
        return std::make_shared<OfflineAurivoZTClient>(
            std::move(bridge), online,
            [this](std::shared_ptr<ZT> fallback, std::shared_ptr<NZTIOClientStoreBridge> b,
                   std::shared_ptr<NZTIOLogger> log) {
                ++built;
                fallbackSeen = fallback;
                bridgeSeen = b;
                nztioLogger = log;
                return makeTransportZT(std::make_shared<NoTransport>());
            });
    }

    std::shared_ptr<ZT> online = makeTransportZT(std::make_shared<NoTransport>());
    std::shared_ptr<StoreBridgeDouble> bridge = std::make_shared<StoreBridgeDouble>();
    int built = 0;
    std::shared_ptr<ZT> fallbackSeen;
    std::shared_ptr<NZTIOClientStoreBridge> bridgeSeen;
    std::shared_ptr<NZTIOLogger> nztioLogger;
};

TEST_F(OfflineZTClientTest, WithoutAStoreBridgeThereIsNoClient) {
    try {
        makeClient(nullptr);
        ADD_FAILURE() << "made without a bridge";
    } catch (const IllegalArgumentException& e) {
        EXPECT_EQ(e.message(), "Required value was null.");
    }
    EXPECT_EQ(built, 0);
}

TEST_F(OfflineZTClientTest, EveryCallReachesTheOneOfflineTreeOnTheIoExecutor) {
    auto client = makeClient(bridge);
    EXPECT_EQ(fallbackSeen, online);
    EXPECT_EQ(bridgeSeen, bridge);

    std::vector<std::shared_ptr<ZT>> roots;
    std::vector<std::thread::id> threads;
    const auto block = [&](std::shared_ptr<ZT> zt) {
        roots.push_back(zt);
        threads.push_back(std::this_thread::get_id());
        return readyTask(Answer(Success(std::string("stored"))));
    };
    {
        auto unused = client->call(block);  // never subscribed: runs nothing
    }
    EXPECT_TRUE(roots.empty());
    EXPECT_EQ(test::awaitTask(client->call2(block)).success()->value, "stored");
    EXPECT_EQ(test::awaitTask(client->call(block).task()).success()->value, "stored");
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0], client->nztio());
    EXPECT_EQ(roots[1], client->nztio());
    EXPECT_NE(threads[0], std::this_thread::get_id());  // call2 runs on io
    EXPECT_EQ(threads[1], std::this_thread::get_id());  // call runs where it is awaited
    EXPECT_EQ(built, 1);
}

TEST_F(OfflineZTClientTest, TheOfflineLogReachesTheEngineLoggerUnderItsTag) {
    InstalledLogger logger;
    auto client = makeClient(bridge);
    const auto failure = std::make_shared<const IllegalStateException>("store closed");
    nztioLogger->warn("Falling back to server", failure);
    nztioLogger->info("Waiting for data synchronization after fallback to server", nullptr);
    EXPECT_EQ(logger->lines(),
              (std::vector<std::string>{
                  "WARN NZTIO: Falling back to server",
                  "INFO NZTIO: Waiting for data synchronization after fallback to server"}));
}

}  // namespace
}  // namespace orvane::testing
