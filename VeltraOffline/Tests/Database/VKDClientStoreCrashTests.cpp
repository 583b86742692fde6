/*
 * Checks that a batch and its progress row reach the store together or not at all. The parent test
 * starts the disabled test below in a child process, which commits one batch and kills itself
 * inside the next, and then reads the store the child left. Both sides write through applyBatch.
 */
#include <signal.h>

#include "TestSupport/TestProcess.h"
#include "VeltraOffline/Tests/Database/ClientStoreTestSupport.h"

namespace {

// One batch of staged items with its progress row, as a synchronisation applies it.
void applyBatch(VKDDAOProvider& provider, int first, int count, bool dieHalfway) {
    auto items = provider.offlineStorage(false);
    auto info = provider.synchronizationInfo();
    items->startTransaction();
    for (int i = first; i < first + count; ++i) {
        VKDSynchronizationItem item{"qxCase", "C-" + std::to_string(i), {}, "s", "content", {}};
        items->insertItem("offline_storage", item, item.handle, 2);
        // With first 500 and count 500 the kill comes at i = 750, after 251 inserts and before the
        // progress row. SIGKILL cannot be caught, so no destructor gets to roll back.
        if (dieHalfway && i == first + count / 2)
            ::raise(SIGKILL);
    }
    info->updateCurrentValues(static_cast<std::uint32_t>(first + count), 0, std::nullopt,
                              std::nullopt);
    items->endTransaction();
}

}  // namespace

using VKDClientStoreCrashTest = ClientStoreTest;

TEST_F(VKDClientStoreCrashTest, AProcessKilledInTheMiddleOfABatchLeavesTheStoreAsBeforeTheBatch) {
    TestProcess child("VKDClientStoreCrashChild.DISABLED_AppliesOneBatchAndDiesInTheNext");
    // A death by signal is reported as 128 plus its number, so a child that skips or finishes
    // normally fails here.
    EXPECT_EQ(child.wait(), 128 + SIGKILL);
    auto check = daoProvider->connection(false)->prepare("PRAGMA integrity_check");
    ASSERT_TRUE(check->step());
    EXPECT_EQ(check->column<std::optional<std::string>>(0), "ok");
    EXPECT_EQ(count("SELECT count(*) FROM offline_storage WHERE softflag = 2"), 500);
    EXPECT_EQ(daoProvider->synchronizationInfo()->getDefault().completedItemNumber, 500u);
    // The store takes the next batch as usual.
    applyBatch(*daoProvider, 500, 10, false);
    EXPECT_EQ(count("SELECT count(*) FROM offline_storage"), 510);
}

TEST(VKDClientStoreCrashChild, DISABLED_AppliesOneBatchAndDiesInTheNext) {
    // Keeps a run that includes disabled tests from killing the test runner itself.
    if (!TestProcess::isChild())
        GTEST_SKIP();
    auto pool = std::make_shared<VKDDatabaseProviderPool>();
    pool->open();
    auto provider = std::make_shared<VKDDAOProvider>(std::make_shared<VKDDatabaseProvider>(pool));
    provider->synchronizationInfo()->initializeDefault();
    applyBatch(*provider, 0, 500, false);
    applyBatch(*provider, 500, 500, true);
    ADD_FAILURE() << "the process should have died";
}
