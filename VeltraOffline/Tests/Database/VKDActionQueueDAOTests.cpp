/*
 * Runs the action queue and the uploads table against a real store through the DAOs that
 * daoProvider hands out. An action passes from inserted to locked to deleted as forwarded, and its
 * referenced files tie it to the uploads table, which decides whether it can be locked yet. The
 * filter tests insert one lax and one strict action and select between them by option. Raw SQL
 * comes in where the DAOs offer no way to see or set a state.
 */
#include "VeltraOffline/Tests/Database/ClientStoreTestSupport.h"

using VKDActionQueueDAOTest = ClientStoreTest;

TEST_F(VKDActionQueueDAOTest, AnActionWaitsUntilNoneOfItsFilesIsUploading) {
    auto queue = daoProvider->actionQueue(false);
    auto uploads = daoProvider->uploads();
    auto twoFiles = queue->insert("m1", "d1", false, false, false);
    queue->insertReferencedData(std::to_string(twoFiles), "done.bin");
    queue->insertReferencedData(std::to_string(twoFiles), "uploading.bin");
    uploads->add("uploading.bin");
    auto invalid = queue->insert("m2", "d2", false, false, false);
    queue->insertReferencedData(std::to_string(invalid), "gone.bin");
    queue->invalidateActions("gone.bin");
    auto plain = queue->insert("m3", "d3", true, false, false);

    // With false, just the plain action counts: one other still has a file uploading and one was
    // invalidated. With true, all three count.
    EXPECT_EQ(queue->getUnlockedActionsCount(false, std::nullopt), 1u);
    EXPECT_EQ(queue->getUnlockedActionsCount(true, std::nullopt), 3u);
    queue->lockActions(std::nullopt);
    EXPECT_EQ(queue->getLockedActions(), std::vector<std::string>{std::to_string(plain)});

    uploads->remove({"uploading.bin"});
    queue->unlockActions();
    // Both files of the first action are free now, so it is locked ahead of the plain one, which
    // was inserted later.
    queue->lockActions(1);  // the limit counts actions, not their files
    EXPECT_EQ(queue->getLockedActions(), std::vector<std::string>{std::to_string(twoFiles)});
    auto relations = queue->getActionToFileRelations(queue->getLockedActions());
    ASSERT_EQ(relations.size(), 2u);
    EXPECT_EQ(relations[0].action, (VKDAction{twoFiles, "m1", "d1"}));

    queue->deleteNotForwardedAction(twoFiles);  // locked: stays
    queue->deleteForwardedActions();
    // Locked actions are the ones deleted as forwarded. Of three actions the invalidated and the
    // plain one remain, and of three file rows just gone.bin.
    EXPECT_EQ(queue->getActionsCount({}), 2);
    EXPECT_EQ(count("SELECT count(*) FROM queue_referenced_data"), 1);
}

TEST_F(VKDActionQueueDAOTest, FiltersSelectByTheOptionColumns) {
    auto queue = daoProvider->actionQueue(false);
    queue->insert("lax", "{}", true, false, true);
    queue->insert("strict", "{}", false, true, false);
    // An unknown option and a value that is neither a boolean nor a number are both dropped, which
    // leaves no condition at all.
    EXPECT_EQ(VKDActionQueueDAO::whereClause({{"other", 1}, {"lax", "yes"}}), "");
    EXPECT_EQ(queue->getActionsCount({{"lax", true}, {"silent", 1}}), 1);
    EXPECT_EQ(queue->getActionsCount({{"negligible", 0}}), 1);
    auto listed = queue->listActions(false, {{"lax", false}});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].at("metadata"), "strict");
    // The first argument, false, leaves the data column out of the listed rows.
    EXPECT_EQ(listed[0].count("data"), 0u);
    EXPECT_EQ(queue->getNotLax().size(), 1u);
    EXPECT_EQ(queue->getActions(42), std::vector<VKDOfflineStorageActionData>{});
}

TEST_F(VKDActionQueueDAOTest, UploadsKeepTheirStatusAndProgress) {
    auto uploads = daoProvider->uploads();
    uploads->add("a.bin");
    uploads->add("b.bin");
    EXPECT_EQ(uploads->getUpload("a.bin"),
              (VKDDataUploadInfo{"a.bin", 0, 0, 0, VKDDataUploadInfoStatus::queued, std::nullopt}));
    uploads->update({"a.bin", 10, 1, 2, VKDDataUploadInfoStatus::started, "half"});
    // The second argument names the statuses to change from; a.bin was set to started just above,
    // so it matches.
    uploads->updateStatus(VKDDataUploadInfoStatus::paused, {VKDDataUploadInfoStatus::started});
    EXPECT_EQ(uploads->getUpload("a.bin")->status, VKDDataUploadInfoStatus::paused);
    EXPECT_EQ(
        uploads->getUploads({VKDDataUploadInfoStatus::queued, VKDDataUploadInfoStatus::paused})
            .size(),
        2u);
    // An empty set of statuses selects nothing, not everything.
    EXPECT_TRUE(uploads->getUploads({}).empty());
    daoProvider->connection(false)->exec(
        "UPDATE uploads SET status = 'bogus' WHERE fileReferenceId = 'b.bin'");
    EXPECT_EQ(uploads->getUpload("b.bin")->status, VKDDataUploadInfoStatus::undefined);
    uploads->remove({"a.bin", "b.bin"});
    EXPECT_FALSE(uploads->getUpload("a.bin"));
}

// Each option a filter names must hold: an action that has one of them and not the other is not
// counted.
TEST_F(VKDActionQueueDAOTest, AFilterOfSeveralOptionsCountsTheActionsThatHaveThemAll) {
    auto queue = daoProvider->actionQueue(false);
    queue->insert("lax", "{}", /*isLax:*/ true, /*isNegligible:*/ false, /*isSilent:*/ true);
    queue->insert("strict", "{}", /*isLax:*/ false, /*isNegligible:*/ true, /*isSilent:*/ false);
    struct Case {
        const char* name;
        VKDActionQueueDAO::Filter filter;
        std::int64_t count;
    } cases[] = {
        {"lax and silent", {{"lax", true}, {"silent", 1}}, 1},
        {"lax and not silent", {{"lax", true}, {"silent", 0}}, 0},
        {"neither lax nor negligible", {{"lax", false}, {"negligible", false}}, 0},
        {"not lax, negligible and not silent",
         {{"lax", false}, {"negligible", true}, {"silent", false}},
         1},
    };
    // Joining the conditions with OR would show here: "lax and not silent" would count 1 and
    // "neither lax nor negligible" 2, where both must be 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(queue->getActionsCount(c.filter), c.count);
        EXPECT_EQ(queue->listActions(false, c.filter).size(), static_cast<std::size_t>(c.count));
    }
}
