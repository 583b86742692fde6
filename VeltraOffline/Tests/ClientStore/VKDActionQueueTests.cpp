/*
 * Checks how queued actions and file uploads decide together what counts as waiting and what may
 * be forwarded. The tests fill the queue and uploads tables through the fixture's helpers, or by
 * plain SQL where a state can't be reached through them, and then ask the queue, the forwarding
 * code or the uploads registry. All of these work on the fixture's DAO provider, so a row written
 * by one is seen by the others. The last test follows the notifications a registry posts once it
 * has a delegate.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "VeltraOffline/Sources/Uploads/VKDActionQueue.h"
#include "VeltraOffline/Sources/Uploads/VKDDataUploadsNotifications.h"
#include "VeltraOffline/Sources/Uploads/VKDUploadsRegistry.h"
#include "VeltraOffline/Tests/Database/ClientStoreTestSupport.h"

namespace {

using Status = VKDDataUploadInfoStatus;

// File forwarding as the test sets it; the uploads registry answers which files still upload.
class Forwarding final : public VKDFileForwarding {
  public:
    explicit Forwarding(std::shared_ptr<VKDDAOProvider> daoProvider)
        : registry_(std::move(daoProvider)) {}
    VKDFileForwardingState forwardingState() const override { return {on}; }
    void changeForwardingStateTo(VKDFileForwardingState state) override { on = state.boolValue; }
    bool hasUploadForFileReference(const std::string& reference) const override {
        // The interface makes this method const, while the registry's lookup needs a non-const
        // object, hence the cast. A file counts as uploading as long as it has a row, whatever its
        // status.
        return const_cast<VKDUploadsRegistry&>(registry_).getUpload(reference).has_value();
    }
    bool uploadsAwaiting() const override { return false; }
    bool on = false;

  private:
    VKDUploadsRegistry registry_;
};

class VKDActionQueueTest : public ClientStoreTest {
  protected:
    // Inserts one action and links it to each given file. The link stores the action's id as text,
    // and the returned id lets a test name the action later.
    std::int64_t action(bool lax, std::vector<std::string> files = {}) {
        auto dao = daoProvider->actionQueue(false);
        const auto id = dao->insert("{}", "{}", lax, false, false);
        for (const auto& file : files)
            dao->insertReferencedData(std::to_string(id), file);
        return id;
    }
    void upload(const std::string& file, Status status = Status::queued) {
        VKDUploadsRegistry registry(daoProvider);
        registry.add(file);
        // A new row starts out as queued, so a second write is needed just for another status.
        if (status != Status::queued)
            registry.update({file, 0, 0, 0, status, std::nullopt});
    }

    // The ids of the actions locked for forwarding, oldest first.
    std::vector<std::int64_t> forwarded() const {
        std::vector<std::int64_t> ids;
        // Reads the table directly, so the result doesn't depend on the forwarding code under
        // test. Ids grow with each insertion here, which makes the order by id the order of age.
        auto statement = daoProvider->connection(false)->prepare(
            "SELECT id FROM queue WHERE forwarded = 1 ORDER BY id");
        while (statement->step())
            ids.push_back(statement->column<std::int64_t>(0));
        return ids;
    }

    Forwarding forwarding{daoProvider};
    VKDActionQueue queue{daoProvider};
    VKDForwardData forwardData{daoProvider};
};

// The upload notifications a registry with a delegate posts.
class UploadNotifications {
  public:
    // Each event is one text holding the kind and the file, and for a change also the status the
    // notification carries. The file reference is dereferenced unchecked, so it must be set in
    // each notification heard here.
    UploadNotifications() {
        tokens_.push_back(addVKDObserver<VKDDataUploadAddedNotification>(
            [this](const auto& n) { events.push_back("added " + *n.fileReferenceId()); }));
        tokens_.push_back(addVKDObserver<VKDDataUploadDeletedNotification>(
            [this](const auto& n) { events.push_back("deleted " + *n.fileReferenceId()); }));
        tokens_.push_back(addVKDObserver<VKDDataUploadModifiedNotification>([this](const auto& n) {
            events.push_back("modified " + *n.fileReferenceId() + " " +
                             VKDDataUploadInfoStatusText(n.status()));
        }));
    }
    std::vector<std::string> events;

  private:
    std::vector<ObservationToken> tokens_;
};

// Adds nothing to the delegate interface: the registry needs a delegate to be present before it
// posts.
struct Owner final : VKDUploadsRegistryDelegate {};

}  // namespace

// With forwarding on, an action that isn't lax makes the queue non-empty whether or not its file
// still uploads. With forwarding off, an action whose file still has an upload row doesn't count,
// so the queue is empty with "qx.bin" uploading and not empty once that row is gone.
TEST_F(VKDActionQueueTest, WhenTheQueueCountsAsEmpty) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        bool forwardingOn;
        bool empty;
    };
    const Case cases[] = {
        {"no action, forwarding off", [] {}, false, true},
        {"no action, forwarding on", [] {}, true, true},
        {"only lax actions, forwarding on", [&] { action(true); }, true, true},
        {"an action, forwarding on", [&] { action(false, {"qx.bin"}); }, true, false},
        {"an action whose file uploads, forwarding on",
         [&] {
             action(false, {"qx.bin"});
             upload("qx.bin");
         },
         true, false},
        {"an action without a file, forwarding off", [&] { action(false); }, false, false},
        {"an action whose file uploads, forwarding off",
         [&] {
             action(false, {"qx.bin"});
             upload("qx.bin");
         },
         false, true},
        {"an action whose file has uploaded, forwarding off", [&] { action(false, {"qx.bin"}); },
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so rows left by one would change the answer of the next.
        daoProvider->connection(false)->exec("DELETE FROM queue; DELETE FROM uploads;");
        c.setUp();
        forwarding.on = c.forwardingOn;
        EXPECT_EQ(queue.isEmpty(forwarding), c.empty);
        // The second argument changes nothing in the answer, but it does change how a failure is
        // reported, as the end of this test shows.
        EXPECT_EQ(queue.isEmpty(forwarding, true), c.empty);
    }

    // An action linked to two files cannot be judged.
    daoProvider->connection(false)->exec("DELETE FROM queue; DELETE FROM uploads;");
    // Each action may have at most one file for the check to work. With two, the plain call throws
    // an internal error, and the call with the second argument throws a database failure whose
    // message puts its own text before the original one.
    action(false, {"one.bin", "two.bin"});
    forwarding.on = false;
    try {
        queue.isEmpty(forwarding);
        ADD_FAILURE() << "answered";
    } catch (const VKDClientStoreError& error) {
        EXPECT_EQ(error.errorCode(), VKDClientStoreErrorCode::internalError);
        EXPECT_EQ(error.localizedDescription(), "Failed to get file relations for items in queue");
    }
    try {
        queue.isEmpty(forwarding, true);
        ADD_FAILURE() << "answered";
    } catch (const VKDClientStoreError& error) {
        EXPECT_EQ(error.errorCode(), VKDClientStoreErrorCode::clientDatabaseFailure);
        EXPECT_TRUE(error.localizedDescription().starts_with(
            "Failed to check whether action queue is empty Failed to get file relations"));
    }
    // The rolled-back check left the connection free for the next transaction.
    EXPECT_EQ(count("SELECT COUNT(*) FROM queue"), 1);
}

// Four actions cover the cases: one without a file, one whose file is uploading, one whose file
// has no upload row, and a lax one. The lax action is forwarded like the others.
TEST_F(VKDActionQueueTest, LockingForwardsUploadedFilesOldestFirstUpToTheLimit) {
    const auto first = action(false);
    const auto waiting = action(false, {"late.bin"});
    const auto third = action(false, {"done.bin"});
    const auto fourth = action(true);
    upload("late.bin", Status::started);

    // With forwarding on, a pending upload holds everything back.
    EXPECT_FALSE(forwardData.lockActions(true, std::nullopt));
    EXPECT_TRUE(forwardData.lockedActions().empty());

    // The two oldest that may go: the one without a file and the one whose file has uploaded.
    EXPECT_TRUE(forwardData.lockActions(false, 2));
    // The limit counts the actions that are locked, not the ones looked at: the second action is
    // skipped and the third takes its place.
    EXPECT_EQ(forwarded(), (std::vector<std::int64_t>{first, third}));
    auto locked = forwardData.lockedActions();
    // An assertion rather than an expectation, because the next lines index into the result.
    ASSERT_EQ(locked.size(), 2u);
    EXPECT_FALSE(locked[0].fileReferenceId);
    EXPECT_EQ(locked[1].fileReferenceId, "done.bin");
    // Without a limit the rest that may go follows; the one whose file uploads stays.
    EXPECT_TRUE(forwardData.lockActions(false, std::nullopt));
    // Actions locked by the earlier call stay locked, so the list now holds both of them and the
    // fourth.
    EXPECT_EQ(forwarded(), (std::vector<std::int64_t>{first, third, fourth}));
    EXPECT_EQ(count("SELECT forwarded FROM queue WHERE id = " + std::to_string(waiting)), 0);
}

TEST_F(VKDActionQueueTest, OnlyPausedStagedAndStartedUploadsArePending) {
    // The status as stored; a text the registry does not know reads as undefined.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"queued", 0}, {"completed", 0}, {"failed", 0},  {"later", 0},
        {"paused", 1}, {"staged", 1},    {"started", 1},
    };
    VKDUploadsRegistry registry(daoProvider);
    for (const auto& [status, pending] : cases) {
        SCOPED_TRACE(status);
        daoProvider->connection(false)->exec("DELETE FROM uploads;");
        upload("qx.bin");
        // The text is written by SQL because "later" has no value in the status type and couldn't
        // be stored through the registry.
        daoProvider->connection(false)->exec(std::string("UPDATE uploads SET status = '") + status +
                                             "'");
        EXPECT_EQ(registry.pendingCount(), pending);
        // With file forwarding on, a pending upload holds every action back.
        EXPECT_EQ(forwardData.lockActions(true, std::nullopt), pending == 0);
    }
}

TEST_F(VKDActionQueueTest, TheRegistryPostsOnlyForItsOwner) {
    UploadNotifications heard;
    VKDUploadsRegistry registry(daoProvider);
    // Added before the delegate is set, so it posts nothing now. It still takes part in the status
    // change below and is then heard of.
    registry.add("quiet.bin");
    EXPECT_TRUE(heard.events.empty());

    auto owner = std::make_shared<Owner>();
    registry.setDelegate(owner);
    registry.add("one.bin");
    registry.add("two.bin");
    registry.update({"two.bin", 10, 0, 0, Status::failed, "504"});
    EXPECT_EQ(registry.getUpload("two.bin")->details, "504");
    EXPECT_FALSE(registry.getUpload("none.bin"));
    // Moves rows that are in one of the listed statuses to staged. "quiet.bin" and "one.bin" are
    // queued and "two.bin" has failed, so all three change and the pending count becomes 3.
    registry.updateStatus(Status::staged, {Status::queued, Status::failed});
    EXPECT_EQ(registry.pendingCount(), 3);
    registry.remove({"one.bin", "quiet.bin"});
    EXPECT_EQ(heard.events,
              (std::vector<std::string>{"added one.bin", "added two.bin", "modified two.bin failed",
                                        // Each carries the status the row had before.
                                        "modified quiet.bin queued", "modified one.bin queued",
                                        "modified two.bin failed", "deleted one.bin",
                                        "deleted quiet.bin"}));
    // Of the three staged rows, "two.bin" is the one not removed.
    EXPECT_EQ(registry.getUploads({Status::staged}).size(), 1u);

    daoProvider->connection(false)->exec("UPDATE uploads SET status = 'later' WHERE 1");
    // An unknown text is tolerated on reading and doesn't count as pending, whereas a missing
    // status, set next, is an error.
    EXPECT_EQ(registry.getUpload("two.bin")->status, Status::undefined);
    EXPECT_EQ(registry.pendingCount(), 0);
    daoProvider->connection(false)->exec("UPDATE uploads SET status = NULL WHERE 1");
    try {
        // Either read may be the one that throws. The failure after them is reached just when both
        // return.
        registry.getUploads({Status::undefined});
        registry.getUpload("two.bin");
        ADD_FAILURE() << "read";
    } catch (const VKDClientStoreError& error) {
        EXPECT_NE(error.localizedDescription().find("Invalid upload info"), std::string::npos);
    }
}
