// The offline root: its first synchronisation holds item reads back (never beyond the bound,
// never a cancelled caller), read queries go at once, operations the store cannot answer go to
// the server, changes followed by a synchronisation, and offline failures carry server-like
// bodies.

#include <gtest/gtest.h>

#include "Orvane/OfflineAPI/Bridge/StoreReaders.h"
#include "Orvane/OfflineAPI/OfflineFailures.h"
#include "Orvane/Runtime/SharedTask.h"
#include "Orvane/Tests/OfflineAPI/OfflineTestSupport.h"
#include "TestSupport/VeltraTest.h"

namespace orvane::testing {
namespace {

using namespace std::chrono_literals;

// Each fixture test builds an OfflineTree whose store counts synchronisations and records item
// reads and queries, and whose server records the requests it receives. The waiting tests hold the
// synchronisation open, start a read in the background, check what has reached the store so far,
// and then release the hold, move the clock or request a stop. The forwarding tests send
// operations through the root's path elements and compare the server's requests and the
// synchronisation count with what was there before.
class NZTIOTest : public VeltraTest {};

TEST_F(NZTIOTest, ItemReadsWaitForTheFirstSynchronizationAndQueriesDoNot) {
    OfflineTree tree;
    // The hold is set before bridge() is first used, so the first synchronisation is still open
    // when the read begins.
    tree.store->holdSynchronizations();
    tree.store->putItem("CLASS-MAP", "CLASS-MAP", R"({"QX-CASE":{"tableName":"qxCases"}})");
    // The read is started but not awaited. Awaiting it here would block the test before it reaches
    // the release further down.
    auto read =
        SharedTask<PageRef>::start(offline::getClassMapOrNull(tree.bridge()), backgroundExecutor());
    EXPECT_EQ(tree.store->synchronizations(), 1);
    (void)tree.bridge()->runReadQuery("SELECT 1", {});
    EXPECT_EQ(tree.store->queries().size(), 1u);
    // The host's item read is only reached once the synchronisation has ended.
    EXPECT_TRUE(tree.store->itemReads().empty());
    tree.store->releaseSynchronizations();
    // The lambda takes the shared task as a parameter and captures nothing. A coroutine keeps its
    // parameters in its own frame, whereas captures would die with the temporary closure.
    PageRef classMap =
        test::awaitTask([](SharedTask<PageRef> r) -> Task<PageRef> { co_return co_await r; }(read));
    ASSERT_TRUE(classMap);
    EXPECT_TRUE(classMap->containsKey("QX-CASE"));
}

TEST_F(NZTIOTest, AStuckSynchronizationHoldsReadsOnlyUntilTheBound) {
    OfflineTree tree(NZTIOSettings{.initialSynchronizationWait = 45s});
    tree.store->holdSynchronizations();
    auto first =
        SharedTask<PageRef>::start(offline::getClassMapOrNull(tree.bridge()), backgroundExecutor());
    // 44 s is one second short of the 45 s bound, so the store must not have seen the read yet.
    // The next advance makes it exactly 45 s and lets it through.
    clock().advance(44s);
    EXPECT_TRUE(tree.store->itemReads().empty());
    clock().advance(1s);
    auto awaited = [](SharedTask<PageRef> r) -> Task<PageRef> { co_return co_await r; };
    // No CLASS-MAP item was stored here, so giving up the wait ends in a null page and not in an
    // exception.
    EXPECT_FALSE(test::awaitTask(awaited(first)));
    EXPECT_TRUE(tree.logger->has(
        "WARN Data synchronization still running: reading what the ClientStore holds"));
    // Later reads go at once, while the synchronisation still runs.
    EXPECT_FALSE(test::awaitTask(offline::getClassMapOrNull(tree.bridge())));
    // One read came at the bound and one after it. The clock was not moved in between, so the
    // second did not wait again.
    EXPECT_EQ(tree.store->itemReads().size(), 2u);
    tree.store->releaseSynchronizations();
}

TEST_F(NZTIOTest, ACancelledReaderStopsWaiting) {
    OfflineTree tree;
    tree.store->holdSynchronizations();
    std::stop_source stop;
    auto read = SharedTask<PageRef>::start(offline::getClassMapOrNull(tree.bridge()),
                                           backgroundExecutor(), stop.get_token());
    // The stop arrives while the read is still held. Awaiting it then throws, and the empty list
    // of item reads shows that the cancelled read did not go on to the store.
    stop.request_stop();
    auto awaited = [](SharedTask<PageRef> r) -> Task<PageRef> { co_return co_await r; };
    EXPECT_THROW(test::awaitTask(awaited(read)), CancellationException);
    EXPECT_TRUE(tree.store->itemReads().empty());
    tree.store->releaseSynchronizations();
}

TEST_F(NZTIOTest, ReadsGoToTheServerAloneAndChangesAreFollowedByASynchronization) {
    OfflineTree tree;
    auto root = tree.root();
    EXPECT_EQ(tree.store->synchronizations(), 1);  // the first one, at construction
    const auto viewType = std::make_shared<const ViewTypeParameter>(ZTViewType::FORM);
    test::awaitTask(root->assignments()->next()->get(viewType));
    test::awaitTask(root->environmentInfo()->get(std::make_shared<const PortalParameter>()));
    // A scripted failure instead of the default reply shows two things at once: the server's 409
    // comes back to the caller unchanged, and a failed change is still followed by a
    // synchronisation.
    tree.server->answer("/assignments/A-1/actions/Submit",
                        ApiReply{409, R"({"localizedValue":"stale"})", {}});
    auto patch = test::awaitTask(root->assignments()->id("A-1")->actions()->id("Submit")->patch(
        std::make_shared<const OutcomeParameter>(), ZTAssignmentPatchRequest{},
        std::make_shared<const IfMatchContainer>("e1")));
    ASSERT_NE(patch.httpFailure(), nullptr);
    EXPECT_EQ(patch.httpFailure()->code, 409);  // the server's answer, after the synchronisation
    auto seen = tree.server->seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].request, "GET /assignments/next");
    EXPECT_EQ(seen[1].request, "GET /environmentInfo");
    EXPECT_EQ(seen[2].request, "PATCH /assignments/A-1/actions/Submit");
    // When the PATCH reached the server, one synchronisation had been counted, the initial one.
    // The total of 2 below therefore means that the second came after the PATCH and that neither
    // GET caused one.
    EXPECT_EQ(seen[2].synchronizationsBefore, 1);
    EXPECT_EQ(tree.store->synchronizations(), 2);
    EXPECT_TRUE(tree.logger->has("INFO Unsupported GET assignments.next"));
    EXPECT_TRUE(tree.logger->has("INFO Unsupported GET environmentInfo"));
    EXPECT_TRUE(tree.logger->has("INFO Unsupported PATCH assignments(A-1).actions(Submit)"));
    EXPECT_TRUE(tree.logger->has("INFO Waiting for data synchronization after fallback to server"));
}

TEST_F(NZTIOTest, EveryForwardedOperationNamesItselfAndSynchronizesByItsKind) {
    OfflineTree tree;
    auto root = tree.root();
    const auto none = URLParameters::Empty::shared();
    const auto viewType = std::make_shared<const ViewTypeParameter>();
    const auto ifMatch = std::make_shared<const IfMatchContainer>("e1");
    auto casesOf = [&] { return root->cases()->id("C-1"); };
    // One forwarded operation: the call, the text it must log after "INFO ", and whether it must
    // add exactly one synchronisation. The flag does not follow from the HTTP method alone: the
    // followers of a case do not synchronise, the followers of an object do, and both are GETs.
    struct Case {
        std::function<void()> call;
        const char* warning;
        bool synchronizes;
    };
    // The order matters, because the check after the loop picks the casetypes request by its
    // position, index 5.
    const Case cases[] = {
        {[&] { test::awaitTask(casesOf()->get(viewType)); }, "Unsupported GET cases(C-1)", false},
        {[&] { test::awaitTask(casesOf()->stages()->next()->post(viewType, Empty{}, ifMatch)); },
         "Unsupported POST cases(C-1).stages.next", true},
        {[&] {
             test::awaitTask(casesOf()->actions()->id("A-1")->save()->patch(
                 none, ZTAssignmentPatchRequest{}, ifMatch));
         },
         "Unsupported PATCH cases(C-1).actions(A-1).save", true},
        {[&] { test::awaitTask(casesOf()->followers()->get(none)); },
         "Unsupported GET cases(C-1).followers", false},
        {[&] { test::awaitTask(root->objects()->id("O-1")->followers()->get(none)); },
         "Unsupported GET objects(O-1).followers", true},
        {[&] { test::awaitTask(root->casetypes()->id("T-1")->get(none)); },
         "Unsupported GET casetypes", false},
        {[&] { test::awaitTask(root->attachments()->id("F-1")->delete_(none)); },
         "Unsupported DELETE attachments(F-1)", true},
    };
    for (const auto& c : cases) {
        // The count keeps growing through the loop and includes the first synchronisation, so each
        // row is judged by the difference.
        const int before = tree.store->synchronizations();
        c.call();
        EXPECT_TRUE(tree.logger->has(std::string("INFO ") + c.warning)) << c.warning;
        EXPECT_EQ(tree.store->synchronizations() - before, c.synchronizes ? 1 : 0) << c.warning;
    }
    // The log text for casetypes leaves out the id, so the request path is checked separately to
    // show that T-1 still reaches the server.
    EXPECT_EQ(tree.server->seen().at(5).request, "GET /casetypes/T-1");
    EXPECT_NE(root->cases()->id("C-1")->stages()->next(), nullptr);
}

TEST_F(NZTIOTest, TheGettersMakeTheirElementOnceAndPathsReachThem) {
    OfflineTree tree;
    auto root = tree.root();
    EXPECT_EQ(root->assignments(), root->assignments());
    EXPECT_EQ(root->dataViews(), root->dataViews());
    // The child is registered under its path name, data_views, not under the getter's name. The
    // cast makes both sides PathElement pointers, so the comparison is one of identity.
    EXPECT_EQ(*root->children().get("data_views"),
              std::static_pointer_cast<PathElement>(root->dataViews()));
    EXPECT_EQ(root->findPathLeaf("channels"),
              std::static_pointer_cast<PathElement>(root->channels()));
}

TEST(OfflineFailures, BodiesLeaveDefaultsOut) {
    EXPECT_EQ(
        failureBody(Response<Empty, HeadersContainer::Empty>(unsupportedOperationFailure("x"))),
        R"(405 {"localizedValue":"x"})");
    EXPECT_EQ(failureBody(Response<Empty, HeadersContainer::Empty>(ruleNotFoundFailure("gone"))),
              R"(404 {"localizedValue":"gone"})");
    // The cause's message becomes an entry in errorDetails. Without a cause, as in the next check,
    // the whole key disappears instead of holding an empty list.
    EXPECT_EQ(failureBody(Response<Empty, HeadersContainer::Empty>(ruleFetchFailure(
                  "x", std::make_shared<NZTIOClientStoreDatabaseFailure>("disk")))),
              R"(500 {"errorDetails":[{"localizedValue":"disk"}],"localizedValue":"x"})");
    EXPECT_EQ(failureBody(Response<Empty, HeadersContainer::Empty>(ruleFetchFailure("x"))),
              R"(500 {"localizedValue":"x"})");
    // This exception carries no message, so its detail entry stays in the list as an empty object,
    // while stackTrace still names the exception.
    auto internal = internalFailure("y", std::make_shared<const IllegalStateException>());
    EXPECT_EQ(internal.failureResponse->toString(),
              R"({"errorDetails":[{}],"localizedValue":"y","stackTrace":"IllegalStateException"})");
}

}  // namespace
}  // namespace orvane::testing
