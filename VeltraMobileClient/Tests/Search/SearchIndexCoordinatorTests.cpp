/*
 * Tests how the coordinator registers and queries search indexes, then the index over the client
 * store and the one over a downloaded cache. Client store tests fill SQLite tables by hand, while
 * the downloaded index fetches its items from a loopback HTTP server. Answers arrive through
 * completions, so the tests carry them out through promises and wait for the future before
 * checking. The client store, the service URL, the channel and the log level are shared between
 * tests, and fixtures or test endings set them back.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "LoopbackServer/BoundedWait.h"
#include "LoopbackServer/LocalServer.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/PropertyListJSON.h"
#include "Platform/OSLog/CapturingOSLogSink.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/ClientStoreSearchIndex.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/LocalSearchIndex.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchIndexCoordinator.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchRecords.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteConnection.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStore.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreService.h"
#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"
#include "VeltraOffline/Sources/Database/VKDDatabaseProvider.h"

namespace {

// Answers every search at once with no results and the error it was given.
class NamedIndex : public SearchIndex {
  public:
    explicit NamedIndex(std::string name) : name(std::move(name)) {}
    // Using the name as the error text lets the coordinator test match each answer to the index
    // that gave it.
    void find(const std::string&, const std::vector<std::shared_ptr<SearchCategory>>&,
              Completion completion) override {
        completion(std::nullopt, makeError("qx", 1, name));
    }
    std::optional<PropertyList> userInfo(const SearchResult&) override { return std::nullopt; }
    std::string name;
};
// Adds nothing but a type of its own. A lookup that accepted subclasses would also take it for a
// NamedIndex, which the exact type rule forbids.
class DerivedIndex final : public NamedIndex {
  public:
    using NamedIndex::NamedIndex;
};

TEST(SearchIndexCoordinator, IndexesAreFoundByExactTypeOneOfEachKindTheNewest) {
    // A coordinator of its own keeps these registrations out of the shared one.
    const auto coordinator = SearchIndexCoordinator::make();
    EXPECT_EQ(coordinator->firstIndex<NamedIndex>(), nullptr);
    coordinator->registerIndex(std::make_shared<NamedIndex>("older"));
    coordinator->registerIndex(std::make_shared<DerivedIndex>("derived"));
    // Replaces "older", and "second" then replaces "first", while "derived" stays because its
    // exact type differs. Four registrations therefore leave two indexes.
    coordinator->registerIndex(std::make_shared<NamedIndex>("first"));
    coordinator->registerIndex(std::make_shared<NamedIndex>("second"));
    ASSERT_NE(coordinator->firstIndex<NamedIndex>(), nullptr);
    EXPECT_EQ(coordinator->firstIndex<NamedIndex>()->name, "second");
    EXPECT_EQ(coordinator->firstIndex<DerivedIndex>()->name, "derived");
    EXPECT_EQ(coordinator->registeredIndices().size(), 2u);

    // The completion shares ownership of the promise and the names, so an answer that comes after
    // a timed out wait still finds them alive.
    auto answered = std::make_shared<std::promise<std::vector<std::string>>>();
    auto names = std::make_shared<std::vector<std::string>>();
    coordinator->find("qx", {},
                      [coordinator, names, answered](const std::shared_ptr<SearchIndex>& index,
                                                     SearchIndex::Results results, ErrorPtr error) {
                          // Running on the coordinator's queue is what lets the completion append
                          // to the names without a lock.
                          EXPECT_TRUE(coordinator->queue()->isCurrent());
                          EXPECT_FALSE(results);
                          EXPECT_EQ(error->localizedDescription(),
                                    std::static_pointer_cast<NamedIndex>(index)->name);
                          names->push_back(error->localizedDescription());
                          // The completion runs once per index, but a promise takes just one
                          // value, so it is set when the last of the two answers is in.
                          if (names->size() == coordinator->indices().size())
                              answered->set_value(*names);
                      });
    auto future = answered->get_future();
    ASSERT_TRUE(waitForReady(future));
    // The order matters: "second" answers after "derived", although the first NamedIndex was
    // registered before it. A newer index does not take over the place of the one it replaces.
    EXPECT_EQ(future.get(), (std::vector<std::string>{"derived", "second"}));
}

// A plain TEST, because the fixture below would open the database pool and the failure expected
// here needs it closed.
TEST(SearchIndexCoordinator, TheClientStoreIndexFailsWhileTheStoreIsClosed) {
    const auto store = VKDClientStore::shared();
    ClientStoreSearchIndex index(store);
    EXPECT_EQ(index.clientStore(), store);
    std::promise<ErrorPtr> answer;
    index.find("qx", {},
               [&](SearchIndex::Results, ErrorPtr error) { answer.set_value(std::move(error)); });
    auto future = answer.get_future();
    ASSERT_TRUE(waitForReady(future));
    const auto error = future.get();
    // Stops the test on a missing error, since the next line reads through the pointer.
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->domain(), ClientStoreSearchIndex::errorDomain);
}

// Keeps the database pool open for the length of one test. The tests create virtual_search_index
// without IF NOT EXISTS, and one relies on its absence, so each has to start from a database
// without that table.
class ClientStoreSearchIndexTest : public VeltraTest {
  protected:
    ClientStoreSearchIndexTest() { VKDDatabaseProviderPool::instance()->open(); }
    ~ClientStoreSearchIndexTest() override { VKDDatabaseProviderPool::instance()->close(); }
};

TEST_F(ClientStoreSearchIndexTest, SearchesTheStoresTableWithinCategories) {
    auto connection = VKDClientStoreService::shared()->daoProvider()->connection(false);
    // The UNINDEXED columns are stored but not matched, so a phrase can hit just the title or the
    // description. The ins_key text is a JSON list of key pairs and comes back unchanged as the
    // result's id.
    connection->exec(
        "CREATE VIRTUAL TABLE virtual_search_index USING fts5(ins_key UNINDEXED, cid UNINDEXED, "
        "title, description, source UNINDEXED);"
        "INSERT INTO virtual_search_index VALUES "
        "('[{\"qzInsKey\":\"C-1\"}]', 'qxClaims', 'qxwinter claim', 'Open', 'src_qx'),"
        "('[{\"qzInsKey\":\"P-9\"}]', 'qxPeople', 'qxwin penny', NULL, 'src_qx');");
    ClientStoreSearchIndex index(VKDClientStore::shared());
    // Flattens each result to "id|category id|title|subtitle", with "-" for a category that has no
    // id, so that whole answers compare as strings.
    const auto search = [&](const std::string& phrase,
                            std::vector<std::shared_ptr<SearchCategory>> categories) {
        std::promise<SearchIndex::Results> found;
        index.find(phrase, categories,
                   [&](SearchIndex::Results results, ErrorPtr) { found.set_value(results); });
        auto future = found.get_future();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda has to
        // return rows.
        EXPECT_TRUE(waitForReady(future));
        std::vector<std::string> rows;
        // A failed search has no results and reads as an empty list here, just like a search
        // without matches.
        for (const auto& result :
             future.get().value_or(std::vector<std::shared_ptr<SearchResult>>{}))
            rows.push_back(result->id + "|" + result->category->id.value_or("-") + "|" +
                           result->title + "|" + result->subtitle);
        return rows;
    };
    const auto claims = std::make_shared<SearchCategory>("qxClaims", "Claims", "icon-c");
    // Both titles hold a word starting with "qxwin", so it is the category that leaves out P-9.
    EXPECT_EQ(search("qxwin", {claims}),
              (std::vector<std::string>{R"([{"qzInsKey":"C-1"}]|qxClaims|qxwinter claim|Open)"}));
    // Without categories, and for rows of other categories, a placeholder without icon.
    auto all = search("qxwin", {});
    // Sorted so that the check does not depend on the order in which the two rows are found.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{R"([{"qzInsKey":"C-1"}]|-|qxwinter claim|Open)",
                                             R"([{"qzInsKey":"P-9"}]|-|qxwin penny|)"}));
    // The title "qxwin penny" has both words, but in the other order, and words have to follow
    // each other as typed.
    EXPECT_TRUE(search("penny qxwin", {}).empty());
}

TEST_F(ClientStoreSearchIndexTest, AStoreWithoutASearchIndexAnswersEmptyWithoutAnError) {
    ClientStoreSearchIndex index(VKDClientStore::shared());
    std::promise<std::pair<SearchIndex::Results, ErrorPtr>> found;
    // Keeps results and error together, because the point is the difference between an empty list
    // and no list at all.
    index.find("qxwin", {}, [&](SearchIndex::Results results, ErrorPtr error) {
        found.set_value({std::move(results), std::move(error)});
    });
    auto future = found.get_future();
    ASSERT_TRUE(waitForReady(future));
    const auto [results, error] = future.get();
    EXPECT_EQ(error, nullptr);
    ASSERT_TRUE(results.has_value());
    EXPECT_TRUE(results->empty());
    // A lookup without the search table gives nothing as well, rather than failing.
    EXPECT_EQ(index.userInfo(SearchResult(R"([{"qxId":"1"}])", nullptr, "", "")), std::nullopt);
}

TEST_F(ClientStoreSearchIndexTest, AChosenResultsUserInfoIsItsSourceRow) {
    auto connection = VKDClientStoreService::shared()->daoProvider()->connection(false);
    // The table name contains a double quote, doubled in the SQL here but stored plain in the
    // source column, so the index has to quote the name itself when it reads the row. The second
    // index row has "[]" as its key, which makes that id one the index does hold, yet without any
    // pair to look up.
    connection->exec(
        "CREATE VIRTUAL TABLE virtual_search_index USING fts5(ins_key UNINDEXED, cid UNINDEXED, "
        "title, description, source UNINDEXED);"
        "CREATE TABLE \"qx\"\"orders\" (qxId TEXT, qxRegion TEXT, qxTotal REAL, qxCount INTEGER, "
        "qxNote TEXT);"
        "INSERT INTO \"qx\"\"orders\" VALUES ('1', 'north', 12.5, 3, NULL), "
        "('1', 'south', 99, 9, 'x');"
        "INSERT INTO virtual_search_index VALUES "
        "('[{\"qxId\":\"1\"},{\"qxRegion\":\"north\"}]', 'qxOrders', 'qxwin', '', "
        "'qx\"orders'),"
        "('[]', 'qxOrders', 'qxwin', '', 'qx\"orders');");
    ClientStoreSearchIndex index(VKDClientStore::shared());
    // The id repeats the first row's ins_key text. Both of its pairs are needed: qxId 1 fits two
    // orders, and qxRegion north picks the one with 12.5 and 3. The null category and empty texts
    // show that the id alone is enough for a lookup.
    const auto info =
        index.userInfo(SearchResult(R"([{"qxId":"1"},{"qxRegion":"north"}])", nullptr, "", ""));
    ASSERT_TRUE(info.has_value());
    // Texts, integers and reals by their type in the row; NULL left out.
    EXPECT_EQ(*info, PropertyList(PropertyList::Dictionary{{"qxId", PropertyList("1")},
                                                           {"qxRegion", PropertyList("north")},
                                                           {"qxTotal", PropertyList(12.5)},
                                                           {"qxCount", PropertyList(3)}}));
    // An id without key pairs, and one the index does not hold, give nothing.
    EXPECT_EQ(index.userInfo(SearchResult("[]", nullptr, "", "")), std::nullopt);
    EXPECT_EQ(index.userInfo(SearchResult(R"([{"qxId":"2"}])", nullptr, "", "")), std::nullopt);
}

// A search and a lookup each say, at debug level, how long they took.
TEST_F(ClientStoreSearchIndexTest, ASearchAndALookupLogTheirTime) {
    auto connection = VKDClientStoreService::shared()->daoProvider()->connection(false);
    connection->exec(
        "CREATE VIRTUAL TABLE virtual_search_index USING fts5(ins_key UNINDEXED, cid UNINDEXED, "
        "title, description, source UNINDEXED);"
        "CREATE TABLE qxOrders (qxId TEXT);"
        "INSERT INTO qxOrders VALUES ('1');"
        "INSERT INTO virtual_search_index VALUES "
        "('[{\"qxId\":\"1\"}]', 'qxOrders', 'qxwin', '', 'qxOrders');");
    auto sink = CapturingOSLogSink::install();
    // The timing messages are logged at debug level, so the level has to be raised before the
    // search and the lookup run.
    VKTDiagnostics::shared()->setLevel(VKTDiagnosticLevel::debug);
    ClientStoreSearchIndex index(VKDClientStore::shared());
    std::promise<void> found;
    index.find("qxwin", {}, [&](SearchIndex::Results, ErrorPtr) { found.set_value(); });
    auto future = found.get_future();
    ASSERT_TRUE(waitForReady(future));
    ASSERT_TRUE(index.userInfo(SearchResult(R"([{"qxId":"1"}])", nullptr, "", "")));
    for (const std::string text : {": Found 1 results in ", ": Fetched userInfo in "}) {
        SCOPED_TRACE(text);
        // "<index>: Found 1 results in 0.000123s."
        EXPECT_TRUE(sink->waitForEntry([&](const OSLogEntry& entry) {
            const auto& message = entry.message;
            const auto at = message.find(index.description() + text);
            // The shortest time, such as "0.000123s.", is 10 characters: one digit, the point, six
            // decimals and "s.". Counted from the end, "s." takes the last two places and the
            // decimals the six before them, which puts the decimal point at size - 9.
            return at != std::string::npos && message.ends_with("s.") &&
                   message.size() >= at + index.description().size() + text.size() + 10 &&
                   message[message.size() - 9] == '.';
        }));
    }
    // The diagnostics object is shared, so the level does not stay at debug for later tests.
    VKTDiagnostics::shared()->setLevel(VKTDiagnosticLevel::info);
    sink->uninstall();
}

class LocalSearchIndexIntegrationTest : public VeltraTest {
  protected:
    LocalSearchIndexIntegrationTest() {
        // The handler reads the answer member at each request, so a test changes the download by
        // assigning to it before a refresh.
        server.on("GET", cachePath, [this](const LocalServer::Request&, LocalServer::Response& r) {
            r.set_content(answer, "application/json");
        });
    }
    // Clears the shared service settings, since the refresh test begins by expecting that no URL
    // is set.
    ~LocalSearchIndexIntegrationTest() override {
        VKTVeltra::shared()->setServerURL(std::nullopt);
        VKTVeltra::shared()->setChannelId(std::nullopt);
    }
    // Gives the success flag of a refresh, or false when it does not finish in time. The future is
    // polled with a zero wait because blocking here would hold up the main thread that the session
    // needs. The completion shares the promise, which therefore outlives a timeout.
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

    // Drops the error, so a failed search looks like one without matches. searchError() tells the
    // two apart.
    std::vector<std::shared_ptr<SearchResult>> search(
        const std::string& phrase, std::vector<std::shared_ptr<SearchCategory>> categories = {}) {
        std::promise<SearchIndex::Results> found;
        index->find(phrase, categories,
                    [&](SearchIndex::Results results, ErrorPtr) { found.set_value(results); });
        auto future = found.get_future();
        EXPECT_TRUE(waitForReady(future));
        return future.get().value_or(std::vector<std::shared_ptr<SearchResult>>());
    }
    // Gives the error's text, or an empty string when the search succeeds.
    std::string searchError(const std::string& phrase) {
        std::promise<ErrorPtr> failed;
        index->find(phrase, {}, [&](SearchIndex::Results, ErrorPtr error) {
            failed.set_value(std::move(error));
        });
        auto future = failed.get_future();
        EXPECT_TRUE(waitForReady(future));
        const auto error = future.get();
        return error ? error->localizedDescription() : std::string();
    }

    // Covers the accepted shapes of an item: a description as a list with a blank part, as a list
    // of blanks and as plain text, with the category and the icon left out of the last one. The
    // userInfo is JSON inside a string, not a nested object.
    static constexpr const char* items =
        R"([{"id": "C-1", "categoryId": "qxClaims", "title": "qxwinter qxdrive",)"
        R"( "description": ["Open", "", "Gold"], "iconUrl": "icon-c",)"
        R"( "userInfo": "{\"qxKey\": \"C-1\"}"},)"
        R"( {"id": "P-9", "categoryId": "qxPeople", "title": "qxpenny", "description": ["", ""],)"
        R"( "userInfo": "[]"},)"
        R"( {"id": "N-2", "title": "other", "description": "plain", "userInfo": "{}"}])";

    LocalServer server;
    // Tests set the service URL to the loopback address plus "/kx", so everything after that
    // prefix has to be added by the client.
    const std::string cachePath = "/kx/KXRestService/mobile/v1/search/cache";
    std::string answer;
    std::shared_ptr<LocalSearchIndex> index = LocalSearchIndex::make(
        std::make_shared<VKTHTTPSession>(URLSessionConfiguration::ephemeralConfiguration()));
};

TEST_F(LocalSearchIndexIntegrationTest, ARefreshDownloadsTheCacheAgainAndKeepsOnlyAListOfItems) {
    // Without a service URL nothing is sent.
    EXPECT_FALSE(refresh());
    // A false refresh alone could also mean a failed request. The count shows that none reached
    // the server.
    EXPECT_EQ(server.requestCount(), 0u);

    VKTVeltra::shared()->setServerURL(URL::make(server.url("/kx")));
    VKTVeltra::shared()->setChannelId("qxChannel");
    answer = items;
    EXPECT_TRUE(refresh());
    // All three items count, including the one without a category.
    EXPECT_EQ(index->downloadedItemCount(), 3u);
    const auto requests = server.requests("GET", cachePath);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].query, "channelId=qxChannel");

    // A failed download keeps the previous table.
    for (const char* broken : {R"({"id": "qx3"})", "[1, 2]", "not json",
                               R"([{"id": "qx4", "title": "t", "userInfo": "{}"}])"}) {
        SCOPED_TRACE(broken);
        // In turn: an object instead of a list, a list of numbers, text that does not parse, and
        // an item without a description. That last item also lacks a categoryId, but this is
        // allowed, as N-2 in the good list shows.
        answer = broken;
        EXPECT_FALSE(refresh());
        EXPECT_EQ(index->downloadedItemCount(), 3u);
    }
    // This failure comes from the status alone, before any question of what the body holds.
    server.on("GET", cachePath,
              [](const LocalServer::Request&, LocalServer::Response& r) { r.status = 500; });
    EXPECT_FALSE(refresh());
    // The table of the first refresh can still be searched, not just counted: "qxw" finds C-1
    // through "qxwinter".
    EXPECT_EQ(search("qxw").size(), 1u);
}

// Unlike the client store index, which answers empty when its table is missing, this one reports
// an error until a refresh has succeeded.
TEST_F(LocalSearchIndexIntegrationTest,
       SearchesRankPrefixesWithinCategoriesAndKeepNoTextInTheFile) {
    // Before any refresh there is no table.
    EXPECT_FALSE(searchError("qx").empty());

    VKTVeltra::shared()->setServerURL(URL::make(server.url("/kx")));
    answer = items;
    ASSERT_TRUE(refresh());
    const auto claims = std::make_shared<SearchCategory>("qxClaims", "Claims", "icon-c");
    const auto people = std::make_shared<SearchCategory>("qxPeople", "People", std::nullopt);

    struct Case {
        const char* phrase;
        std::vector<std::shared_ptr<SearchCategory>> categories;
        std::vector<std::string> rows;  // "id/category id or -/subtitle"
    };
    // Each typed word matches as a prefix, in order: "qxwin qxdr" finds "qxwinter qxdrive" and the
    // reverse finds nothing. "q" would fit P-9 too, but the Claims category leaves C-1. In the
    // subtitle, parts are joined by a middle dot and a blank one becomes a dash, so "Open", "" and
    // "Gold" show all three places, while a list of blanks gives an empty subtitle.
    const Case cases[] = {
        {"qxw", {}, {"C-1/-/Open \u00B7 \u2014 \u00B7 Gold"}},
        {"qxwin qxdr", {}, {"C-1/-/Open \u00B7 \u2014 \u00B7 Gold"}},
        {"qxdr qxwin", {}, {}},
        {"qxpe", {claims, people}, {"P-9/qxPeople/"}},
        {"qxpe", {claims}, {}},
        {"q", {claims}, {"C-1/qxClaims/Open \u00B7 \u2014 \u00B7 Gold"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> rows;
        for (const auto& result : search(c.phrase, c.categories)) {
            rows.push_back(result->id + "/" + result->category->id.value_or("-") + "/" +
                           result->subtitle);
        }
        EXPECT_EQ(rows, c.rows) << c.phrase;
    }
    // Without categories a result carries a placeholder with the row's icon.
    EXPECT_EQ(search("qxw")[0]->category->iconID, "icon-c");

    const auto picked = search("qxw")[0];
    // The stored string is parsed on lookup, so the caller gets a dictionary and not JSON text.
    const auto info = index->userInfo(*picked);
    ASSERT_TRUE(info);
    EXPECT_EQ(propertyListToJSON(*info), boost::json::parse(R"({"qxKey": "C-1"})"));
    EXPECT_FALSE(index->userInfo(SearchResult("none", claims, "", "")));

    std::ifstream file(LocalSearchIndex::databaseURL(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    // An empty read would pass the next check without proving anything. "qxwinter" is part of a
    // stored title, so readable text would contain it.
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find("qxwinter"), std::string::npos);

    // A deleted file is made again, empty until the next refresh.
    VKTSQLiteConnection::removeDatabaseFiles(LocalSearchIndex::databaseURL());
    // The file comes back some time after its removal, while the index is still alive, so the main
    // queue is pumped until it exists.
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] { return std::filesystem::exists(LocalSearchIndex::databaseURL()); }));
    // The new file has no table yet, so a search fails as it did before the first refresh.
    EXPECT_FALSE(searchError("qxw").empty());
    ASSERT_TRUE(refresh());
    EXPECT_EQ(search("qxw").size(), 1u);

    // The index has to go first, because a live one would make the removed file again. The removal
    // takes the enclosing folder as well.
    index.reset();
    LocalSearchIndex::removeFiles();
    EXPECT_FALSE(std::filesystem::exists(LocalSearchIndex::databaseURL().parent_path()));
}

TEST(LocalSearchIndex, TheCacheURLAddsTheChannelOnlyWhenSet) {
    const URL service = *URL::make("https://qx.example/prweb/KXRestService");
    // Without a channel the URL ends at the path, with no empty query left behind.
    EXPECT_EQ(LocalSearchIndex::cacheURL(service, std::nullopt).absoluteString(),
              "https://qx.example/prweb/KXRestService/mobile/v1/search/cache");
    // The space in the channel is percent-encoded, so an id with such characters still gives a
    // valid query.
    EXPECT_EQ(
        LocalSearchIndex::cacheURL(service, "qx channel").absoluteString(),
        "https://qx.example/prweb/KXRestService/mobile/v1/search/cache?channelId=qx%20channel");
}

}  // namespace
