/*
 * Exercises the offline storage through its callback interface against a real store: item and
 * action URLs, handle patterns, read-only queries, batches and concurrent writers. The helpers
 * wait for each callback and hand back its result, so the tests read as straight sequences. A
 * batch travels from JSON operations through the parser and the action factory into one execute
 * call, and its results then go to the service, which announces the queued actions. The tests
 * count rows and look for files afterwards, because a failed call must leave neither changed.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <set>
#include <thread>

#include "VeltraMobileSDK/Sources/Core/VKTSQLiteStatement.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreBatchOperation.h"
#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorageItemActions.h"
#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorageReadActions.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreFileSystem.h"
#include "VeltraOffline/Sources/Uploads/VKDDataUploads.h"
#include "VeltraOffline/Tests/ClientStore/ClientStoreServiceTestSupport.h"

namespace {

namespace json = boost::json;
using Code = VKDClientStoreErrorCode;

class VKDOfflineStorageTest : public ClientStoreServiceTest {
  protected:
    VKDOfflineStorage& storage() { return *service->offlineStorage(); }

    // The assertion leaves this helper and not the calling test, so a failed write is reported and
    // the test carries on.
    void write(const std::string& type, const std::string& handle, const std::string& content) {
        auto result = await<std::vector<VKDOfflineStorageResult>>([&](auto done) {
            storage().execute({std::make_shared<VKDOfflineStorageWriteItem>(type, handle, content)},
                              std::move(done));
        });
        ASSERT_TRUE(result.isSuccess()) << messageOf(result.error());
    }
    // Answers the id of the queued action, or -1 on failure. It uses EXPECT because gtest's ASSERT
    // macros cannot be used in a function that returns a value.
    std::int64_t addAction(const std::string& name) {
        auto result = await<std::int64_t>([&](auto done) {
            storage().addAction(VKDClientStoreForwardAction(json::object{{"qxAction", name}}, {}),
                                std::move(done));
        });
        EXPECT_TRUE(result.isSuccess()) << messageOf(result ? nullptr : result.error());
        return result ? result.value() : -1;
    }
    // The storage actions of batch operation dictionaries.
    static std::vector<VKDOfflineStorageActionPtr> batch(const json::array& operations) {
        std::vector<VKDOfflineStorageActionPtr> actions;
        for (const auto& operation : operations) {
            // An operation that does not parse is reported and left out, so the list can come out
            // shorter than the input.
            auto parsed = VKDOperationParser::operation(operation.as_object());
            EXPECT_TRUE(parsed) << json::serialize(operation);
            if (parsed)
                actions.push_back(VKDOfflineStorageBatchActionFactory::storageAction(*parsed));
        }
        return actions;
    }
    // Runs a batch as the page does and answers the ids of the actions it queued.
    Result<std::vector<std::int64_t>> runBatch(const json::array& operations) {
        // The same action objects are needed twice, first to execute and then to be matched with
        // their results, so the callback keeps its own copy of the list.
        const auto actions = batch(operations);
        return await<std::vector<std::int64_t>>([&](auto done) {
            storage().execute(actions,
                              [this, actions, done = std::move(done)](
                                  Result<std::vector<VKDOfflineStorageResult>> results) mutable {
                                  // Called with failed results too, so the outcome of the whole
                                  // batch reaches the waiting test through this one path. The
                                  // lambda is mutable so that it can move done out.
                                  service->notifyActionsAdded(actions, results, std::move(done));
                              });
        });
    }
    // A file in the store's storage and its document identifier.
    static std::string storedFile(const std::string& name) {
        // The tests use both names of the file: batch operations take the returned document
        // identifier, while the table and disk checks look for the plain file name.
        auto fileSystem = VKDClientStoreFileManager::fileSystem();
        fileSystem->createFile(name, std::vector<std::uint8_t>{'q', 'x'});
        return fileSystem->getDocumentIdFromFileReference(name);
    }
};

}  // namespace

TEST_F(VKDOfflineStorageTest, ReadersAndWritersNeverShareAList) {
    // The read comes first in the list, so a check made one action at a time would notice the
    // conflict only at the write.
    const auto mixed = await<std::vector<VKDOfflineStorageResult>>([&](auto done) {
        storage().execute({std::make_shared<VKDOfflineStorageReadItems>("qxType", "a"),
                           std::make_shared<VKDOfflineStorageWriteItem>("qxType", "a", "text")},
                          std::move(done));
    });
    ASSERT_FALSE(mixed.isSuccess());
    EXPECT_EQ(messageOf(mixed.error()),
              "Exclusive database transaction cannot contain both readOnly and readWrite "
              "actions,\nbecause they use different connections, which would lock each other.");
    // The list is refused as a whole, so its write has left no row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM offline_storage"), 0);
}

TEST_F(VKDOfflineStorageTest, ItemAndActionIdentifiers) {
    // The slash and the space have to be escaped in a URL: a/b becomes a%2Fb and x y becomes
    // x%20y.
    write("a/b", "x y", "content");
    struct Case {
        VKDOfflineStorage::ItemUrlOptions options;
        std::string url;
    };
    // The first option chooses between /T/ and /B/. An extension is added as "/." and its text,
    // with its own slash escaped: t/x ends the URL as /.t%2Fx. Without an extension nothing is
    // added.
    for (const auto& c : {Case{{}, "clientstore://I/T/a%2Fb/x%20y"},
                          Case{{true, "pdf"}, "clientstore://I/B/a%2Fb/x%20y/.pdf"},
                          Case{{false, "t/x"}, "clientstore://I/T/a%2Fb/x%20y/.t%2Fx"}}) {
        auto url = await<std::string>(
            [&](auto done) { storage().getItemUrl("a/b", "x y", c.options, std::move(done)); });
        ASSERT_TRUE(url.isSuccess()) << messageOf(url.error());
        EXPECT_EQ(url.value(), c.url);
    }

    // A missing item fails both calls, but with different messages: the URL call reports an empty
    // result, while getItem names the type and handle it looked for.
    auto missingUrl = await<std::string>(
        [&](auto done) { storage().getItemUrl("a/b", "none", {}, std::move(done)); });
    ASSERT_FALSE(missingUrl.isSuccess());
    EXPECT_EQ(messageOf(missingUrl.error()), "getItem returns empty result.");
    auto missing = await<VKDStringDictionary>(
        [&](auto done) { storage().getItem("a/b", "none", std::move(done)); });
    ASSERT_FALSE(missing.isSuccess());
    EXPECT_EQ(dynamic_cast<const VKDClientStoreError&>(*missing.error()).errorCode(),
              Code::itemNotFound);
    EXPECT_EQ(messageOf(missing.error()), "Could not find item with type: a/b and handle: none.");

    // An action's URL is built from its id alone and ends in /.txt.
    const auto id = addAction("qxOpen");
    auto actionUrl =
        await<std::string>([&](auto done) { storage().getActionUrl(id, std::move(done)); });
    ASSERT_TRUE(actionUrl.isSuccess());
    EXPECT_EQ(actionUrl.value(), "clientstore://A/T/" + std::to_string(id) + "/.txt");
}

TEST_F(VKDOfflineStorageTest, HandlePatternsAndIncompleteRequests) {
    write("qxType", "abc1", "one");
    write("qxType", "abc2", "two");
    write("qxType", "abd", "three");
    // The answer joins the requests' results in order: two items for abc*, one for abd and none
    // for the last, so index 2 is abd. A request without a match does not fail the others.
    auto items = await<VKDStringDictionaries>([&](auto done) {
        storage().getItems({{{"type", "qxType"}, {"handle", "abc*"}},
                            {{"type", "qxType"}, {"handle", "abd"}},
                            {{"type", "qxType"}, {"handle", "none"}}},
                           std::move(done));
    });
    ASSERT_TRUE(items.isSuccess()) << messageOf(items.error());
    ASSERT_EQ(items.value().size(), 3u);
    EXPECT_EQ(items.value()[0].at("content"), "one");
    EXPECT_EQ(items.value()[2].at("handle"), "abd");

    // A "*" stands for any run of characters, none or several; a handle without one is read
    // exactly.
    write("qxType", "abc", "none after");
    write("qxType", "abc12", "two after");
    // In SQL's LIKE an underscore matches any single character, so a handle handed to it unescaped
    // would make ab_1 find abc1 as well.
    write("qxType", "ab_1", "underscore");
    struct Case {
        const char* handle;
        std::set<std::string> found;
    };
    // For example, *1 finds abc1 and ab_1 but not abc12, which does not end in 1, while a*2 finds
    // abc2 and abc12. The plain abc must not find abc1.
    for (const Case& c :
         {Case{"abc*", {"abc", "abc1", "abc2", "abc12"}}, Case{"*1", {"abc1", "ab_1"}},
          Case{"a*2", {"abc2", "abc12"}}, Case{"abc", {"abc"}}, Case{"ab_1", {"ab_1"}}}) {
        SCOPED_TRACE(c.handle);
        auto read = await<VKDStringDictionaries>([&](auto done) {
            storage().getItems({{{"type", "qxType"}, {"handle", c.handle}}}, std::move(done));
        });
        ASSERT_TRUE(read.isSuccess()) << messageOf(read.error());
        // Compared as sets, since the order of the matches is not what is checked here.
        std::set<std::string> found;
        for (const auto& item : read.value())
            found.insert(item.at("handle"));
        EXPECT_EQ(found, c.found);
    }

    // A request without a type reads nothing, rather than the type of the one before it.
    auto refused = await<VKDStringDictionaries>([&](auto done) {
        // The second request has no type. The whole call has to fail, although the first request
        // could be answered.
        storage().getItems({{{"type", "qxType"}, {"handle", "abd"}}, {{"handle", "abd"}}},
                           std::move(done));
    });
    ASSERT_FALSE(refused.isSuccess());
    EXPECT_EQ(dynamic_cast<const VKDClientStoreError&>(*refused.error()).errorCode(),
              Code::illegalArgumentsError);
}

TEST_F(VKDOfflineStorageTest, SuppliedQueriesOnlyRead) {
    // One item and one unforwarded action are put in place, so that any refused statement that ran
    // after all would change a count.
    write("qxType", "kept", "content");
    addAction("qxKept");
    // Besides plain writes the list holds statements that change the connection, a transaction
    // start, a temporary table and second statements behind a harmless first. SELECT 1; SELECT 2
    // writes nothing and is refused just the same.
    const char* refused[] = {
        "DELETE FROM offline_storage",
        "UPDATE queue SET forwarded = 1",
        "ATTACH DATABASE 'qx.db' AS qx",
        "SELECT 1; DROP TABLE queue",
        "SELECT 1; SELECT 2",
        "PRAGMA journal_mode = DELETE",
        "PRAGMA full_column_names = OFF",
        "BEGIN IMMEDIATE",
        "CREATE TEMP TABLE qx (a)",
    };
    for (const char* sql : refused) {
        SCOPED_TRACE(sql);
        // Both ways in have to refuse the statement: runQuery answers with a failed result,
        // rawQuery throws.
        auto rows = await<json::array>(
            [&](auto done) { storage().runQuery(sql, {}, std::nullopt, std::move(done)); });
        ASSERT_FALSE(rows.isSuccess());
        EXPECT_EQ(dynamic_cast<const VKDClientStoreError&>(*rows.error()).errorCode(),
                  Code::clientDatabaseFailure);
        try {
            storage().rawQuery(sql, {});
            ADD_FAILURE() << "rawQuery ran it";
        } catch (const VKDClientStoreError& error) {
            EXPECT_EQ(error.errorCode(), Code::clientDatabaseFailure);
        }
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM offline_storage"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM queue WHERE forwarded = 0"), 1);

    // Reads still run, bound in order, on both paths.
    auto rows = await<json::array>([&](auto done) {
        storage().runQuery("SELECT content FROM offline_storage WHERE handle = ?", {"kept"},
                           std::nullopt, std::move(done));
    });
    ASSERT_TRUE(rows.isSuccess()) << messageOf(rows.error());
    ASSERT_EQ(rows.value().size(), 1u);
    auto statement =
        storage().rawQuery("SELECT content FROM offline_storage WHERE handle = ?", {"kept"});
    // The statement is left standing on its row, neither reset nor finished, while the write and
    // the read below go on.
    ASSERT_TRUE(statement->step());
    EXPECT_EQ(statement->column<std::optional<std::string>>(0), "content");
    // A handed-out statement holds no snapshot of the store's own reads.
    write("qxType", "later", "written meanwhile");
    auto later = await<VKDStringDictionary>(
        [&](auto done) { storage().getItem("qxType", "later", std::move(done)); });
    EXPECT_TRUE(later.isSuccess());
    auto introspection = await<json::array>([&](auto done) {
        storage().runQuery("PRAGMA table_info(queue)", {}, std::nullopt, std::move(done));
    });
    EXPECT_TRUE(introspection.isSuccess()) << messageOf(introspection.error());

    // Two placeholders and one value. SQLite itself would read the unbound one as NULL and answer
    // a row, so the count has to be compared beforehand.
    auto wrongCount = await<json::array>([&](auto done) {
        storage().runQuery("SELECT ?, ?", {"one"}, std::nullopt, std::move(done));
    });
    ASSERT_FALSE(wrongCount.isSuccess());
    EXPECT_NE(messageOf(wrongCount.error()).find("Invalid number of arguments."),
              std::string::npos);
}

TEST_F(VKDOfflineStorageTest, ABatchLandsWholeOrNotAtAll) {
    const auto first = storedFile("qxfirst.bin");
    const auto second = storedFile("qxsecond.bin");
    // Builds an operation that queues an action referring to the item of the given type and
    // handle, whose file goes along with the action.
    const auto action = [](const char* type, const char* handle) {
        return json::object{{"action", "addActionWithItemReference"},
                            {"offlineStorageType", type},
                            {"offlineStorageHandle", handle},
                            {"metadata", {{"qxAction", "attach"}}},
                            {"data", json::object{}}};
    };
    // The order matters: the action refers to item one, which the first operation of the same
    // batch has only just written.
    const json::array written{{{"action", "writeBinaryItem"},
                               {"type", "qxFile"},
                               {"handle", "one"},
                               {"fileReference", first}},
                              {{"action", "writeBinaryItem"},
                               {"type", "qxFile"},
                               {"handle", "two"},
                               {"fileReference", second}},
                              action("qxFile", "one")};
    auto ids = runBatch(written);
    ASSERT_TRUE(ids.isSuccess()) << messageOf(ids.error());
    // Three operations give one id, because only the action is queued.
    ASSERT_EQ(ids.value().size(), 1u);
    EXPECT_EQ(notifications.events(), std::vector<std::string>{"actionadded"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM offline_storage WHERE softflag = 3"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM offline_storage_referenced_files"), 2);
    // The action refers to item one, so the first file is linked to the queue entry and registered
    // for upload.
    EXPECT_EQ(count("SELECT COUNT(*) FROM queue_referenced_data WHERE fileReferenceId = "
                    "'qxfirst.bin'"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM uploads WHERE fileReferenceId = 'qxfirst.bin'"), 1);

    // The third operation needs a file the item does not have: nothing of the batch stays.
    const auto third = storedFile("qxthird.bin");
    // The first two operations can succeed on their own. The action then refers to a text item,
    // which has no file, and so the two writes before it have to be undone.
    const json::array failing{
        {{"action", "writeBinaryItem"},
         {"type", "qxFile"},
         {"handle", "three"},
         {"fileReference", third}},
        {{"action", "writeItem"}, {"type", "qxText"}, {"handle", "four"}, {"content", "text"}},
        action("qxText", "four")};
    auto failed = runBatch(failing);
    ASSERT_FALSE(failed.isSuccess());
    // A deletion the failed list marked is not carried out either.
    const json::array deletingThenFailing{
        {{"action", "deleteItemWithAction"}, {"type", "qxFile"}, {"handle", "two"}},
        action("qxText", "missing")};
    ASSERT_FALSE(runBatch(deletingThenFailing).isSuccess());
    std::error_code error;
    // Removing a file cannot be rolled back with the database, so the second file must still be
    // there after the list that deleted its item has failed.
    EXPECT_TRUE(std::filesystem::exists(
        VKDClientStoreFileManager::fileSystem()->rootDirectory() / "qxsecond.bin", error));
    EXPECT_TRUE(messageOf(failed.error()).starts_with("Failed to execute transactional actions "))
        << messageOf(failed.error());
    // The same counts as after the first batch: two items, two file references and one action.
    EXPECT_EQ(count("SELECT COUNT(*) FROM offline_storage"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM offline_storage_referenced_files"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM queue"), 1);
}

TEST_F(VKDOfflineStorageTest, DeletingAnItemDropsItsFileOnlyWithTheTransaction) {
    const auto document = storedFile("qxgone.bin");
    ASSERT_TRUE(runBatch({{{"action", "writeBinaryItem"},
                           {"type", "qxFile"},
                           {"handle", "gone"},
                           {"fileReference", document}}})
                    .isSuccess());
    // Deletes the item and queues an action in one call. Both have to land: no item is left and
    // one action is waiting.
    auto deleted = await<void>([&](auto done) {
        storage().deleteItem("qxFile", "gone",
                             std::vector<VKDClientStoreForwardAction>{VKDClientStoreForwardAction(
                                 json::object{{"qxAction", "delete"}}, json::object{})},
                             std::move(done));
    });
    ASSERT_TRUE(deleted.isSuccess()) << messageOf(deleted.error());
    EXPECT_EQ(count("SELECT COUNT(*) FROM offline_storage"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM queue"), 1);
    std::error_code error;
    // Once the deletion has gone through, the item's file has to be gone from the disk as well.
    EXPECT_FALSE(std::filesystem::exists(
        VKDClientStoreFileManager::fileSystem()->rootDirectory() / "qxgone.bin", error));
}

TEST_F(VKDOfflineStorageTest, ConcurrentWritersNeverMeetInOneTransaction) {
    // Single actions, lists and registry writes from several threads at once: each lands whole.
    constexpr int rounds = 40;
    auto uploads = service->dataUploads();
    std::vector<std::thread> threads;
    // Atomic, because the three threads count into it at the same time.
    std::atomic<int> failures = 0;
    threads.emplace_back([&] {
        for (int i = 0; i < rounds; ++i)
            if (addAction("single-" + std::to_string(i)) < 0)
                ++failures;
    });
    threads.emplace_back([&] {
        for (int i = 0; i < rounds; ++i) {
            auto handle = "list-" + std::to_string(i);
            // Each round writes an item and queues an action together, so a batch that landed by
            // halves would set the two tables' counts apart.
            auto ids = runBatch({{{"action", "writeItem"},
                                  {"type", "qxList"},
                                  {"handle", handle},
                                  {"content", "c"}},
                                 {{"action", "addAction"},
                                  {"metadata", {{"qxFor", handle}}},
                                  {"data", json::object{}}}});
            if (!ids)
                ++failures;
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < rounds; ++i) {
            // An exception that left the thread's function would end the whole process, so it is
            // counted here.
            try {
                uploads->addUpload("upload-" + std::to_string(i));
            } catch (...) {
                ++failures;
            }
        }
    });
    // The counts below are read once all writers are done.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    // 40 single actions and 40 from the lists make 80 queue rows, while the items and the uploads
    // are 40 each.
    EXPECT_EQ(count("SELECT COUNT(*) FROM queue"), 2 * rounds);
    EXPECT_EQ(count("SELECT COUNT(*) FROM offline_storage"), rounds);
    EXPECT_EQ(count("SELECT COUNT(*) FROM uploads"), rounds);
}
