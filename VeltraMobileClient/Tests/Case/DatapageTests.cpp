/*
 * Exercises the path a list page takes from server answer to searchable local rows. JSON objects
 * become rows through a field mapping, a store swaps a page's whole contents inside an encrypted
 * SQLite database, and readers ask for counts and position ranges, optionally narrowed by a search
 * phrase. The lower fixture opens the shared database for each test and removes it afterwards; the
 * fixture built on it adds a local HTTP server, so downloads run end to end. Writes go through the
 * coordinator's queue, while reads are called straight on the store. A failed step is expected to
 * leave the previously stored rows readable.
 */
#include <sqlcipher/sqlite3.h>

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <atomic>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackServer/DataPageServerModule.h"
#include "LoopbackServer/LocalServer.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TestLabels.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Lists/ListTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/DatapageOperations.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/DatapageStore.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/PlainResultsProcessor.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListDataSource.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListQueries.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/DeviceLocale.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteConnection.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"

namespace {

// No phrase and an empty phrase both give no expression, while a phrase of blanks alone gives an
// empty one. Only spaces split words here: the tab in the sixth case stays inside its token. A
// quote within a word is doubled, so a lone quote becomes four quotes and a star: the outer pair
// delimits the token and the inner pair stands for the character.
TEST(ListQueryMatchExpression, WordsBecomeQuotedPrefixTokensOfOnePhrase) {
    struct Case {
        std::optional<std::string> phrase;
        std::optional<std::string> expression;
    };
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"   ", ""},
        {"qx", R"("qx"*)"},
        {"  qx   qy ", R"("qx"* + "qy"*)"},
        {"qx\tqy", "\"qx\tqy\"*"},
        // A quote stays inside its token instead of ending it.
        {R"(qx"qy)", R"("qx""qy"*)"},
        {R"(")", R"(""""*)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phrase.value_or("<none>"));
        EXPECT_EQ(ListQuery::matchExpression(c.phrase), c.expression);
    }
}

// Row i gets the title "<prefix> i", the description "qxDesc<i>", the status "qxOpen", no icon,
// and a small JSON object as userInfo. Since the number appears in the title, a test can tell from
// a single row which position it was read from.
std::vector<DatapageEntity> numberedRows(std::size_t count, const std::string& prefix = "qx row") {
    std::vector<DatapageEntity> rows;
    for (std::size_t i = 0; i < count; ++i)
        rows.push_back({prefix + " " + std::to_string(i), "qxDesc" + std::to_string(i), "qxOpen",
                        std::nullopt, R"({"qxId":)" + std::to_string(i) + "}"});
    return rows;
}

// Gives each test an open, empty cache. The coordinator is a process-wide instance, so whatever
// one test left in it would be visible to the next if the destructor did not remove the storage.
class ListCacheTest : public VeltraTest {
  protected:
    ListCacheTest() {
        coordinator.queue()->sync([this] { coordinator.initializeConnection(); });
    }
    ~ListCacheTest() override {
        // This also runs after tests that have already removed the storage themselves, so
        // removeStorage has to accept being called a second time.
        coordinator.queue()->sync([this] { coordinator.removeStorage(); });
    }
    // Writes on the coordinator's queue and waits for the result. An exception thrown by the store
    // comes back out of sync to the caller, which the failed-replacement test relies on.
    void replace(LocalDatapageStore& store, const std::vector<DatapageEntity>& rows) {
        coordinator.queue()->sync([&] {
            coordinator.withConnection(
                [&](VKTSQLiteConnection& connection) { store.replaceContents(rows, connection); });
        });
    }
    // Texts longer than `length` bytes fail to bind on the writing connection.
    void limitTextLength(int length) {
        // The limit belongs to this one connection and lasts as long as it stays open, so tests
        // set it only after the rows they want to keep have been written.
        coordinator.withConnection([&](VKTSQLiteConnection& connection) {
            sqlite3_limit(connection.handle(), SQLITE_LIMIT_LENGTH, length);
        });
    }

    ListsDatabaseCoordinator& coordinator = ListsDatabaseCoordinator::shared();
};

TEST_F(ListCacheTest, RowsComeBackInServerOrderByPageAndSearch) {
    LocalDatapageStore store(coordinator, "qxCustomers");
    auto rows = numberedRows(50);
    // A row with an empty title and nothing else. It keeps its position in the page but matches no
    // search, which is why the search for qx further down counts 49 of the 50 rows.
    rows[3] = {"", std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    replace(store, rows);

    EXPECT_EQ(store.count(listCount()), 50);
    // Ranges are half open: 20 to 40 yields the twenty rows at positions 20 to 39.
    const auto twenty = store.fetch(listPage(20, 40));
    ASSERT_EQ(twenty.size(), 20u);
    EXPECT_EQ(twenty.front(), rows[20]);
    EXPECT_EQ(twenty.back(), rows[39]);
    // An empty range reads the one row at its position.
    EXPECT_EQ(store.fetch(listPage(5, 5)), std::vector<DatapageEntity>{rows[5]});
    // NULL title and description read as empty text, the rest as absent.
    EXPECT_EQ(store.fetch(listPage(3, 4)),
              (std::vector<DatapageEntity>{{"", "", std::nullopt, std::nullopt, std::nullopt}}));

    // Prefix search over the words in order: "qx row 4" and "qx row 40".."qx row 49".
    EXPECT_EQ(store.count(listCount("qx ro 4")), 11);
    // With a search, positions count within the matches and not within the page, so 0 to 2 gives
    // rows 4 and 40, the first two hits in server order.
    EXPECT_EQ(store.fetch(listPage(0, 2, "qx ro 4")),
              (std::vector<DatapageEntity>{rows[4], rows[40]}));
    EXPECT_EQ(store.count(listCount("qzNothing")), 0);
    EXPECT_TRUE(store.fetch(listPage(0, 10, "qzNothing")).empty());
    // A quote in the phrase is no broken query: the tokenizer drops it like any punctuation.
    EXPECT_EQ(store.count(listCount(R"(qx")")), 49);
    // The quote separates qx and row for the tokenizer, so the phrase reads as qx, row, 7. With
    // titles ending at 49, only "qx row 7" has a last word starting with 7.
    EXPECT_EQ(store.count(listCount(R"(qx"row 7)")), 1);

    // Replacing with no rows is a valid write that empties the page, not a request to leave it
    // alone.
    replace(store, {});
    EXPECT_EQ(store.count(listCount()), 0);
    EXPECT_TRUE(store.fetch(listPage(0, 10)).empty());
}

TEST_F(ListCacheTest, EachPageNameHasATableOfItsOwn) {
    // Names that would otherwise meet another page's shadow tables or a reserved name.
    const std::vector<std::string> names{"P",       "P_data",  "P_idx",      "sqlite_master",
                                         "qx page", "qx-page", R"(qx"page)", "qx/page"};
    std::vector<std::unique_ptr<LocalDatapageStore>> stores;
    for (std::size_t i = 0; i < names.size(); ++i) {
        stores.push_back(std::make_unique<LocalDatapageStore>(coordinator, names[i]));
        // Page i receives i + 1 rows titled with its own name, so two names sharing one table
        // would show up in the count or in the first title.
        replace(*stores.back(), numberedRows(i + 1, names[i]));
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(stores[i]->count(listCount()), static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(stores[i]->fetch(listPage(0, 1)).front().title, names[i] + " 0");
    }
    // Replacing one page leaves the others as they were.
    replace(*stores[0], numberedRows(30));
    EXPECT_EQ(stores[0]->count(listCount()), 30);
    EXPECT_EQ(stores[1]->count(listCount()), 2);
}

TEST_F(ListCacheTest, AFailedReplacementKeepsThePreviousRowsAndSaysSo) {
    LocalDatapageStore store(coordinator, "qxCustomers");
    replace(store, numberedRows(5));
    auto rows = numberedRows(20);
    // The tenth row carries 2000 bytes against a limit of 1000, so the write breaks off after nine
    // rows that would fit. Finding the original five afterwards shows that the removal of the old
    // rows and the nine inserts were undone together.
    rows[9].userInfo = std::string(2000, 'x');
    limitTextLength(1000);
    EXPECT_THROW(replace(store, rows), VKTSQLiteError);
    EXPECT_EQ(store.count(listCount()), 5);
    EXPECT_EQ(store.fetch(listPage(0, 1)).front(), numberedRows(5).front());
}

TEST_F(ListCacheTest, TheFileHoldsNoRowTextAndAClosedCacheReadsNothing) {
    LocalDatapageStore store(coordinator, "qxCustomers");
    replace(store, numberedRows(100, "qxSecretName"));
    coordinator.queue()->sync([this] { coordinator.removeStorage(); });
    // Closing checkpoints the WAL into the file: nothing of it was left unencrypted.
    EXPECT_EQ(store.count(listCount()), 0);
    EXPECT_TRUE(store.fetch(listPage(0, 10)).empty());
    // Reads on a closed cache quietly return nothing, but asking for the connection itself throws,
    // so a writer cannot mistake a closed cache for a successful save.
    EXPECT_THROW(coordinator.withConnection([](VKTSQLiteConnection&) {}), VKTSQLiteError);

    coordinator.queue()->sync([this] { coordinator.initializeConnection(); });
    replace(store, numberedRows(100, "qxSecretName"));
    // In WAL mode, recent writes can still sit in the -wal file beside the database, so both files
    // are searched for the title text.
    for (const auto& suffix : {"", "-wal"}) {
        std::ifstream file(coordinator.databasePath().string() + suffix, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find("qxSecretName"), std::string::npos) << suffix;
    }
}

TEST_F(ListCacheTest, ReadsDuringAReplacementSeeThePageBeforeOrAfter) {
    LocalDatapageStore store(coordinator, "qxCustomers");
    replace(store, numberedRows(1000));
    std::atomic<bool> replaced{false};
    // Touched only by the reader thread until join returns, and only by the test afterwards, so it
    // needs no lock.
    std::set<std::int64_t> seen;
    std::thread reader([&] {
        while (!replaced) {
            seen.insert(store.count(listCount()));
            // Positions 990 to 1000 exist in both the old page of 1000 rows and the new one of
            // 20000, so this must give 10 at any moment. A reader catching the page emptied or
            // half filled would record some other number.
            seen.insert(static_cast<std::int64_t>(store.fetch(listPage(990, 1000)).size()));
        }
    });
    replace(store, numberedRows(20000));
    replaced = true;
    reader.join();
    for (const auto value : seen)
        EXPECT_TRUE(value == 10 || value == 1000 || value == 20000) << value;
    EXPECT_EQ(store.count(listCount()), 20000);
}

// Number formatting follows the device locale, so it is pinned here; the grouping comma expected
// in "1,235" depends on en_US.
class ResultsProcessorTest : public VeltraTest {
  protected:
    ResultsProcessorTest() { DeviceLocale::setCurrent("en_US", "UTC"); }

    static DatapageEntity process(const DataMapping& mapping, const std::string& json) {
        PlainResultsProcessor processor(mapping, PrepareRemoteDatapageOperation::separator,
                                        PrepareRemoteDatapageOperation::placeholder);
        return processor.process(boost::json::parse(json).as_object());
    }
    static constexpr const char* placeholder = PrepareRemoteDatapageOperation::placeholder;
};

TEST_F(ResultsProcessorTest, MissingValuesReadAsThePlaceholder) {
    using Component = DataMapping::Component;
    // Here result is the JSON object fed to the processor, and row is what must come out of it,
    // leaving userInfo aside.
    struct Case {
        const char* name;
        DataMapping mapping;
        const char* result;
        DatapageEntity row;
    };
    const std::string ph = placeholder;
    const std::string sep = PrepareRemoteDatapageOperation::separator;
    // Missing descriptions keep their place: with only qxB present, the text is placeholder, b,
    // placeholder, joined by the separator. If none is found, a single placeholder stands for the
    // whole list, and an empty list gives no description at all. A title that is a number counts
    // as missing, but an empty string is kept. An unreadable date becomes empty text and an
    // unreadable integer status is absent, while "1234.6" rounds to "1,235". List positions start
    // at 1, so Items(2) is the second element and 0 or -1 finds nothing.
    const std::vector<Case> cases{
        {"missing title", {{"qxName"}}, R"({})", {ph}},
        {"empty title", {{"qxName"}}, R"({"qxName": ""})", {""}},
        {"number title", {{"qxName"}}, R"({"qxName": 12})", {ph}},
        {"second of three descriptions",
         {{"qxName"}, std::vector<Component>{{"qxA"}, {"qxB"}, {"qxC"}}},
         R"({"qxName": "n", "qxB": "b"})",
         {"n", ph + sep + "b" + sep + ph}},
        {"no description found",
         {{"qxName"}, std::vector<Component>{{"qxA"}, {"qxB"}, {"qxC"}}},
         R"({"qxName": "n"})",
         {"n", ph}},
        {"bad date",
         {{"qxName"}, std::vector<Component>{{"qxDate", ListFieldContentType::date}}},
         R"({"qxName": "n", "qxDate": "2024-01-31"})",
         {"n", ""}},
        {"empty description list",
         {{"qxName"}, std::vector<Component>{}},
         R"({"qxName": "n"})",
         {"n"}},
        {"integer status",
         {{"qxName"},
          std::nullopt,
          std::nullopt,
          Component{"qxAmount", ListFieldContentType::integer}},
         R"({"qxName": "n", "qxAmount": "1234.6"})",
         {"n", std::nullopt, "1,235"}},
        {"status that is no number",
         {{"qxName"},
          std::nullopt,
          std::nullopt,
          Component{"qxAmount", ListFieldContentType::integer}},
         R"({"qxName": "n", "qxAmount": "qx"})",
         {"n"}},
        {"list element and icon",
         {{"Items(2).Name"}, std::nullopt, "qxIcon"},
         R"({"Items": [{"Name": "a"}, {"Name": "b"}], "qxIcon": "pi pi-user"})",
         {"b", std::nullopt, std::nullopt, "pi pi-user"}},
        {"position 0", {{"Items(0).Name"}}, R"({"Items": [{"Name": "a"}]})", {ph}},
        {"position -1", {{"Items(-1).Name"}}, R"({"Items": [{"Name": "a"}]})", {ph}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto row = process(c.mapping, c.result);
        // userInfo carries the entire source object. Both sides are parsed before comparing, so
        // spacing and key order do not matter; it is then cleared because the expected rows leave
        // it out.
        EXPECT_EQ(boost::json::parse(*row.userInfo), boost::json::parse(c.result));
        row.userInfo.reset();
        EXPECT_EQ(row, c.row);
    }
}

struct Preparation {
    std::optional<Result<std::shared_ptr<DatapageStore>>> result;
};

// Adds a local server to the open cache. The server URL lives in a shared object, so the
// destructor clears it to keep later tests from pointing at a server that is gone.
class DatapagePreparationTest : public ListCacheTest {
  protected:
    DatapagePreparationTest() {
        server.install(pages);
        VKTVeltra::shared()->setServerURL(URL::make(server.url("/kx")));
    }
    ~DatapagePreparationTest() override { VKTVeltra::shared()->setServerURL(std::nullopt); }

    // Runs one complete download and save. The main queue is pumped while waiting, so work handed
    // to it can still run. An empty optional means the operation did not finish within 30 seconds,
    // which callers can tell apart from a finished operation that failed.
    std::optional<Result<std::shared_ptr<DatapageStore>>> prepare(const std::string& name) {
        auto operation = PrepareRemoteDatapageOperation::make(
            name, DataMapping{{"qxName"}, std::vector<DataMapping::Component>{{"qxCity"}}},
            session);
        queue->addOperation(operation);
        if (!pumpMainQueueUntil([&] { return operation->isFinished(); }, std::chrono::seconds(30)))
            return std::nullopt;
        return operation->result();
    }
    // The ASSERT checks return from this helper only, so the calling test carries on after a
    // mismatch. They come first because the later lines dereference the result and its error.
    static void expectFailure(const std::optional<Result<std::shared_ptr<DatapageStore>>>& result,
                              std::int64_t code) {
        ASSERT_TRUE(result);
        ASSERT_FALSE(result->isSuccess());
        EXPECT_EQ(result->error()->domain(), DatapageOperationError::prepareDomain);
        EXPECT_EQ(result->error()->code(), code);
    }

    LocalServer server;
    // Shared with the server, so a test can change the answers after installation. The path has to
    // lie under the /kx of the server URL set in the constructor for requests to reach it.
    std::shared_ptr<DataPageServerModule> pages =
        std::make_shared<DataPageServerModule>("/kx/KXRestService");
    std::shared_ptr<VKTHTTPSession> session =
        std::make_shared<VKTHTTPSession>(URLSessionConfiguration::ephemeralConfiguration());
    std::shared_ptr<VKTOperationQueue> queue = VKTOperationQueue::make();
};
VELTRA_FIXTURE_STARTS_SERVERS(DatapagePreparationTest);

TEST_F(DatapagePreparationTest, APageLandsInTheCacheAndBadAnswersKeepWhatWasThere) {
    pages->setRows("qxCustomers", 10000);
    auto prepared = prepare("qxCustomers");
    ASSERT_TRUE(prepared && prepared->isSuccess());
    auto store = prepared->value();
    EXPECT_EQ(store->count(listCount()), 10000);
    const auto first = store->fetch(listPage(0, 26));
    ASSERT_EQ(first.size(), 26u);
    EXPECT_EQ(first[25].title, "qx item 25");
    EXPECT_EQ(first[25].desc, "qxCity4");
    // Titles run from 0 to 9999, so the prefix 999 matches item 999 and items 9990 to 9999, eleven
    // in all.
    EXPECT_EQ(store->count(listCount("qx item 999")), 11);

    // Failed downloads leave the stored rows alone.
    struct Bad {
        const char* name;
        std::string body;
        int status;
    };
    for (const auto& bad : std::vector<Bad>{{"unavailable", "{}", 503},
                                            {"undecodable", "{\"qxResults\": [", 200},
                                            {"not an array", R"({"qxResults": 3})", 200}}) {
        SCOPED_TRACE(bad.name);
        pages->setPage("qxCustomers", bad.body, bad.status);
        expectFailure(prepare("qxCustomers"), DatapageOperationError::fetchResultsError);
        EXPECT_EQ(store->count(listCount()), 10000);
    }
    // A page the server no longer has is reported with the same code as an unusable answer.
    pages->removePage("qxCustomers");
    expectFailure(prepare("qxCustomers"), DatapageOperationError::fetchResultsError);

    // Answers that store an empty page.
    for (const char* empty : {R"({})", R"({"qxResults": null})", R"({"qxResults": []})",
                              R"({"qxResults": [{"qxName": "a"}, 1]})"}) {
        SCOPED_TRACE(empty);
        // A missing or null result list counts as a page without rows, unlike the number 3 above,
        // which is an error. One element that is not an object empties the whole page: the valid
        // row "a" next to the 1 is not stored either.
        pages->setPage("qxCustomers", empty);
        prepared = prepare("qxCustomers");
        ASSERT_TRUE(prepared && prepared->isSuccess());
        EXPECT_EQ(prepared->value()->count(listCount()), 0);
    }
}

TEST_F(DatapagePreparationTest, NamesStayInTheirSegmentAndDotNamesAreNotSent) {
    for (const char* name : {"qx page/one", R"(qx "quoted")"}) {
        SCOPED_TRACE(name);
        pages->setRows(name, 3);
        const auto prepared = prepare(name);
        ASSERT_TRUE(prepared && prepared->isSuccess());
        EXPECT_EQ(prepared->value()->count(listCount()), 3);
        // The server sees the original name again after decoding, so the slash in "qx page/one"
        // did not split it into two path segments.
        EXPECT_EQ(pages->requestedNames().back(), name);
    }
    const auto base = *URL::make("https://qx.test/kx/KXRestService");
    EXPECT_EQ(datapageRequestURL(base, "qx page/one")->absoluteString(),
              "https://qx.test/kx/KXRestService/mobile/v1/list/source/datapage/qx%20page%2Fone");

    const auto sent = server.requestCount();
    // Dot segments are resolved away in a URL path and an empty name adds no segment, so any of
    // these would address something other than a page. No URL is built for them, and the unchanged
    // request count shows the operation fails before contacting the server.
    for (const char* name : {".", "..", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(datapageRequestURL(base, name), std::nullopt);
        expectFailure(prepare(name), DatapageOperationError::fetchResultsError);
    }
    EXPECT_EQ(server.requestCount(), sent);
}

TEST_F(DatapagePreparationTest, AFailedSaveFailsThePreparation) {
    pages->setRows("qxCustomers", 5);
    auto prepared = prepare("qxCustomers");
    ASSERT_TRUE(prepared && prepared->isSuccess());
    pages->setRows("qxCustomers", 50);
    // Set after the first save, which has to succeed. Ten bytes are too few for the JSON kept with
    // each row: {"qxName":"qx item 0"} alone takes 22.
    limitTextLength(10);
    expectFailure(prepare("qxCustomers"), DatapageOperationError::cacheError);
    EXPECT_EQ(prepared->value()->count(listCount()), 5);
}

TEST_F(DatapagePreparationTest, AClosedCacheThatCannotOpenFailsThePreparation) {
    pages->setRows("qxCustomers", 5);
    // The cache must be closed first, so that the preparation has to open it again and runs into
    // the blocked folder.
    coordinator.queue()->sync([this] { coordinator.removeStorage(); });
    // A file in place of the cache's folder.
    const auto folder = coordinator.databasePath().parent_path();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder.parent_path());
    // The temporary stream closes at the end of this statement, so the file is in place before the
    // preparation starts.
    std::ofstream(folder) << "qx";
    expectFailure(prepare("qxCustomers"), DatapageOperationError::cacheError);
    // Clears the way for the next test, whose fixture has to create this folder again.
    std::filesystem::remove(folder);
}

TEST_F(DatapagePreparationTest, TheListSourceServesItsLastGoodCopy) {
    auto source = std::make_shared<RemoteDatapageListSource>(
        "qxCustomers",
        DataMapping{{"qxName"}, std::nullopt, "qxIcon", DataMapping::Component{"qxCity"}}, session);
    const auto prepareSource = [&] {
        // Two levels of absence: an empty optional means the callback has not run yet, while a
        // null error inside it means the preparation succeeded.
        std::optional<ErrorPtr> outcome;
        source->prepare([&](ErrorPtr error) { outcome = std::move(error); });
        EXPECT_TRUE(pumpMainQueueUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(nullptr);
    };
    // Before any preparation, and after a failed one, there is nothing to count.
    EXPECT_EQ(source->count(std::nullopt), 0);
    // The server has not been given this page yet, so the first download fails. The source reports
    // it under its own domain and keeps the operation's error as the underlying cause.
    const auto failure = prepareSource();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->domain(), RemoteDatapageListSource::errorDomain);
    ASSERT_NE(failure->underlyingError(), nullptr);
    EXPECT_EQ(failure->underlyingError()->code(), DatapageOperationError::fetchResultsError);
    EXPECT_EQ(source->count(std::nullopt), 0);
    EXPECT_TRUE(source->fetch(listPage(0, 10)).empty());

    pages->setRows("qxCustomers", 60);
    EXPECT_EQ(prepareSource(), nullptr);
    // The second preparation fails, yet the 60 rows from the first stay available. The search
    // finds item 5 and items 50 to 59, hence 11.
    pages->setPage("qxCustomers", "{}", 503);
    EXPECT_NE(prepareSource(), nullptr);
    EXPECT_EQ(source->count(std::nullopt), 60);
    EXPECT_EQ(source->count("qx item 5"), 11);
    const auto items = source->fetch(listPage(20, 40));
    ASSERT_EQ(items.size(), 20u);
    EXPECT_EQ(items[0]->title, "qx item 20");
    EXPECT_EQ(items[0]->status, "qxCity6");
    EXPECT_EQ(items[0]->icon, "pi pi-user");
    const auto details = source->userInfo(*items[0]);
    ASSERT_TRUE(details);
    EXPECT_EQ(*details->find("qxName")->stringValue(), "qx item 20");

    // Details exist only when the stored text is a JSON object. No text, an array, text that is
    // not JSON and empty text each give no details instead of an error.
    for (const std::optional<std::string>& text :
         {std::optional<std::string>(), std::optional<std::string>("[1]"),
          std::optional<std::string>("qx"), std::optional<std::string>("")}) {
        SCOPED_TRACE(text.value_or("<none>"));
        EXPECT_EQ(source->userInfo(ListItemData{"t", {}, {}, {}, text}), std::nullopt);
    }
}

}  // namespace
