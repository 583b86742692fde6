/*
 * Checks the answer the root gets when it asks whether offline actions are still queued: no with
 * nothing added, yes once one action is in the client store, and yes again after the database pool
 * is closed. The fixture opens the shared pool before its test and closes it afterwards, so store
 * calls must fall between the two.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <future>

#include "LoopbackServer/BoundedWait.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Root/VKAClientRootServices.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStore.h"
#include "VeltraOffline/Sources/Database/VKDDatabaseProvider.h"

namespace {

class QueuedOfflineActionsTest : public VeltraTest {
  protected:
    QueuedOfflineActionsTest() { VKDDatabaseProviderPool::instance()->open(); }
    ~QueuedOfflineActionsTest() override { VKDDatabaseProviderPool::instance()->close(); }

    // What the root's log-off confirmation hears from the client's services.
    std::optional<bool> queued() {
        std::optional<bool> answer;
        services.hasQueuedOfflineActions([&](bool value) { answer = value; });
        // The answer comes through a callback, so the main queue is pumped until it does. After a
        // time-out the optional stays empty, which equals neither true nor false.
        EXPECT_TRUE(pumpMainQueueUntil([&] { return answer.has_value(); }));
        return answer;
    }

    VKAClientRootServices services;
};

}  // namespace

TEST_F(QueuedOfflineActionsTest, LoggingOffWarnsWhileActionsWaitForTheServer) {
    EXPECT_EQ(queued(), false);

    std::promise<std::optional<std::uint64_t>> added;
    VKDClientStore::shared()->add(
        VKDClientStoreForwardAction(boost::json::object{{"qxAction", "close"}}, {}),
        [&](std::optional<std::uint64_t> id, ErrorPtr) { added.set_value(id); });
    auto future = added.get_future();
    ASSERT_TRUE(waitForReady(future));
    // Tests that the add call handed back an id at all, not which number it is.
    EXPECT_TRUE(future.get());
    EXPECT_EQ(queued(), true);

    // A count that cannot be read warns as well.
    VKDDatabaseProviderPool::instance()->close();
    EXPECT_EQ(queued(), true);
}
