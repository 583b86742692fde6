/*
 * Checks remote search from the JSON the server sends up to the merged result list. The pure
 * parts, which are configuration, preferences, recent items and list merging, run on literal data.
 * The networked parts run against a loopback server whose module records the queries and icon
 * requests it gets, so a test can count what was sent as well as what came back. Completions of
 * the remote index and the icon cache are moved to the main queue, and a test has to pump that
 * queue before it reads an answer. Server URL, channel id, localization bundle and diagnostic
 * level are process-wide, so they are put back after use.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "LoopbackServer/BoundedWait.h"
#include "LoopbackServer/LocalServer.h"
#include "LoopbackServer/SearchServerModule.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/PropertyListJSON.h"
#include "Platform/OSLog/CapturingOSLogSink.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/URLLoading/URLError.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TestLabels.h"
#include "TestSupport/TestMedia.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/RecentsSearchIndex.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/RemoteSearchIndex.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/RemoteSearchOperation.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchHistoryController.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchIconCache.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchIndexCoordinator.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchRecords.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchResultList.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"

using namespace std::chrono_literals;

namespace {

using Results = std::vector<std::shared_ptr<SearchResult>>;

std::shared_ptr<SearchCategory> remoteTestCategory(const char* id, const char* title = "") {
    return std::make_shared<SearchCategory>(id, title, std::nullopt);
}
// The default subtitle is not empty because SearchResultList leaves out a result whose subtitle
// is, as e1 shows in the merging test.
std::shared_ptr<SearchResult> remoteTestResult(const char* id,
                                               const std::shared_ptr<SearchCategory>& of,
                                               const char* subtitle = "qxSub") {
    return std::make_shared<SearchResult>(id, of, std::string("Title ") + id, subtitle);
}
// Keeps the order of the results, so comparing the returned ids checks the order and the absence
// of duplicates too.
std::vector<std::string> remoteTestIDs(const Results& results) {
    std::vector<std::string> out;
    for (const auto& r : results)
        out.push_back(r->id);
    return out;
}

TEST(SearchConfiguration, CategoriesAndPreferencesReadAsThePortalWritesThem) {
    struct Case {
        const char* json;
        const char* error;  // empty when it reads
        std::size_t categories;
        int phraseLength;
    };
    // A wrong type in an optional field falls back to the default: the text "5" gives the phrase
    // length 3, not 5. A wrong type or a missing value in a required field fails the whole
    // configuration, and an object in place of the categories array is reported as not found.
    const Case cases[] = {
        {R"({"categories": [{"id": "a", "title": "A", "iconUrl": 4, "userInfo": "x"}]})", "", 1, 3},
        {R"({"categories": [], "remoteSearchPhraseLength": 5})", "", 0, 5},
        {R"({"categories": [], "remoteSearchPhraseLength": "5"})", "", 0, 3},
        {R"({"categories": {}})", "SearchConfiguration `categories` not found in JSON object.", 0,
         0},
        {R"({"categories": [{"title": "A"}]})", "SearchCategory `id` not found in JSON object.", 0,
         0},
        {R"({"categories": [{"id": "a"}]})", "SearchCategory `title` not found in JSON object.", 0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto configuration = SearchConfiguration::fromJSON(boost::json::parse(c.json));
        // Looks at the first character of the expected error, which is the terminator for an empty
        // string, so a case without error text goes on to the value checks.
        if (*c.error) {
            ASSERT_FALSE(configuration);
            EXPECT_EQ(configuration.error()->localizedDescription(), c.error);
            continue;
        }
        ASSERT_TRUE(configuration);
        EXPECT_EQ(configuration.value().categories.size(), c.categories);
        EXPECT_EQ(configuration.value().remoteSearchPhraseLength, c.phraseLength);
    }
    const auto first = SearchConfiguration::fromJSON(boost::json::parse(
                                                         R"({"categories": [{"id": "a", "title":
        "A", "iconUrl": 4, "userInfo": "x"}]})"))
                           .value();
    // The number given as icon and the text given as user info both read as absent, while the
    // category itself is kept.
    EXPECT_FALSE(first.categories[0]->iconID);
    EXPECT_TRUE(first.categories[0]->userInfo.empty());

    const auto configuration = SearchConfiguration::fromJSON(boost::json::parse(
        R"({"categories": [{"id": "a", "title": "A"}, {"id": "b", "title": "B"}]})"));
    // Writes the outcome as the chosen category ids run together, a slash, then the default
    // category's id or a dash. For example "ba/-" means b, then a, and no default.
    const auto pick = [&](const char* options) {
        const auto preferences = SearchPreferences::make(
            *propertyListFromJSON(boost::json::parse(options)).dictionaryValue(),
            configuration.value());
        std::string text;
        for (const auto& c : preferences.categories)
            text += *c->id;
        return text + "/" + (preferences.defaultCategory ? *preferences.defaultCategory->id : "-");
    };
    // The options decide the order, and the id x, which the configuration does not have, is
    // dropped both from the list and as default.
    EXPECT_EQ(pick(R"({"categories": ["b", "x", "a"], "defaultCategory": "x"})"), "ba/-");
    // One entry that is not a text makes the whole list count as not given, so both configured
    // categories come back in the configuration's order. The default is still read on its own.
    EXPECT_EQ(pick(R"({"categories": ["b", 1], "defaultCategory": "a"})"), "ab/a");
    EXPECT_EQ(pick(R"({})"), "ab/-");
    // Without a configuration there is nothing to match the id against, so the result is empty and
    // not an error.
    EXPECT_TRUE(SearchPreferences::make({{"categories", PropertyList::Array{"a"}}}, std::nullopt)
                    .categories.empty());
}

TEST(RecentsSearchIndex, KeepsObjectItemsAnswersTheirUserInfoAndNeverSearches) {
    RecentsSearchIndex index;
    index.replace({{"r1", std::nullopt, "One", "first", "qxIcon", R"({"qxKey": 1})"},
                   {"r2", std::nullopt, "Two", "second", std::nullopt, "[1]"},
                   {"r3", std::nullopt, "Three", "third", std::nullopt, "not json"},
                   {"r4", std::nullopt, "Four", "fourth", std::nullopt, "{}"}});
    // The array is skipped, the text that is not JSON stops the loading.
    const auto recents = index.recentlyOpened();
    // The object in r4 would be accepted by itself, so its absence shows that loading ended at r3
    // and did not just pass over it.
    ASSERT_EQ(remoteTestIDs(recents), std::vector<std::string>{"r1"});
    // The icon given with the recent item ends up on the category of its result.
    EXPECT_EQ(recents[0]->category->iconID, "qxIcon");
    const auto info = index.userInfo(*recents[0]);
    ASSERT_TRUE(info);
    EXPECT_EQ(propertyListToJSON(*info), boost::json::parse(R"({"qxKey": 1})"));
    EXPECT_FALSE(index.userInfo(*remoteTestResult("r9", recents[0]->category)));

    bool answered = false;
    // The completion has to run before find returns, since the flag is read without pumping a
    // queue. It gets neither results nor an error, which is different from an empty list of
    // results.
    index.find("One", {}, [&](SearchIndex::Results results, ErrorPtr error) {
        answered = !results && !error;
    });
    EXPECT_TRUE(answered);
}

TEST(SearchResultList, MergesBatchesOfTheLatestUpdateOnly) {
    const auto claims = remoteTestCategory("qxClaims", "Claims");
    const auto people = remoteTestCategory("qxPeople");
    SearchResultList all;
    SearchResultList onlyClaims(claims);
    EXPECT_EQ(all.title(), "All");
    EXPECT_EQ(onlyClaims.title(), "Claims");

    // The returned generation ties later batches to this update. Beginning another update makes it
    // stale, and deliver then returns false and adds nothing.
    const auto old = all.beginUpdate();
    EXPECT_EQ(all.placeholderText(), "Fetching results...");
    const auto current = all.beginUpdate();
    // A slow index answering the earlier phrase does not join the new list.
    EXPECT_FALSE(all.deliver(old, {remoteTestResult("stale", claims)}, true));
    // The false at the end says that more batches follow, so the list stays in its updating state.
    // The result e1 has an empty subtitle and is left out, which leaves c1 and p1.
    EXPECT_TRUE(all.deliver(current,
                            {remoteTestResult("c1", claims), remoteTestResult("p1", people),
                             remoteTestResult("e1", claims, "")},
                            false));
    EXPECT_TRUE(all.isUpdating());
    EXPECT_TRUE(all.deliver(
        current, {remoteTestResult("c1", claims), remoteTestResult("c2", claims)}, true));
    // The second batch repeated c1, which stays in its first place once, and c2 is appended.
    EXPECT_EQ(remoteTestIDs(all.results()), (std::vector<std::string>{"c1", "p1", "c2"}));
    EXPECT_FALSE(all.isUpdating());

    const auto generation = onlyClaims.beginUpdate();
    // A list made for one category filters what it is given: p1 belongs to another category and is
    // dropped.
    onlyClaims.deliver(generation, {remoteTestResult("c1", claims), remoteTestResult("p1", people)},
                       true);
    EXPECT_EQ(remoteTestIDs(onlyClaims.results()), std::vector<std::string>{"c1"});
    // An update that ends without results turns the placeholder from the fetching text into the
    // text for nothing found.
    onlyClaims.deliver(onlyClaims.beginUpdate(), {}, true);
    EXPECT_EQ(onlyClaims.placeholderText(), "No results found");
}

// The list of all categories is titled in the user's language; a category keeps the title the
// server gave it, even one that happens to be a text the client translates.
class SearchTitlesTest : public VeltraTest {};

TEST_F(SearchTitlesTest, AllIsTranslatedAndACategoryTitleIsNot) {
    const auto folder = home().root() / "Texts.bundle";
    std::filesystem::create_directories(folder / "en.lproj");
    // The temporary stream closes at the end of this statement, so the strings are on disk before
    // the bundle is made from the folder.
    std::ofstream(folder / "en.lproj" / "Localizable.strings")
        << "\"All\" = \"Qx alles\";\n\"Cancel\" = \"Qx afbreken\";\n";
    VKTSetLocalizationBundle(Bundle::make(folder));
    // A null category stands for the list of all categories, whose title is looked up in the
    // localization bundle.
    const auto all = SearchResultsController::make(nullptr);
    const auto named = SearchResultsController::make(remoteTestCategory("qxCancel", "Cancel"));
    const auto titles = std::pair{all->title(), named->title()};
    const auto listTitle = SearchResultList().title();
    // The titles are copied out before this reset, because a title asked for later could be looked
    // up without the test's bundle.
    VKTSetLocalizationBundle(nullptr);
    EXPECT_EQ(titles.first, "Qx alles");
    EXPECT_EQ(titles.second, "Cancel");
    EXPECT_EQ(listTitle, "Qx alles");
}

// Answers after the test lets it, so that an earlier phrase's answer can arrive last.
class HeldIndex : public SearchIndex {
  public:
    // Only stores the call. The test decides through release when, and in which order, the
    // searches are answered.
    void find(const std::string& phrase, const std::vector<std::shared_ptr<SearchCategory>>&,
              Completion completion) override {
        std::lock_guard lock(mutex);
        held.push_back({phrase, std::move(completion)});
    }
    std::optional<PropertyList> userInfo(const SearchResult&) override { return std::nullopt; }
    void release(std::size_t index) {
        std::pair<std::string, Completion> call;
        {
            // Taken out: a completion kept would keep the coordinator's search, and so this index.
            std::lock_guard lock(mutex);
            // The emptied entry stays in the vector, so count and the positions of the other calls
            // do not change. A position that has not been reached yet makes at() throw, so wait on
            // count first.
            call = std::move(held.at(index));
        }
        // Called after the lock is gone, so a completion that leads back into this index does not
        // block on the mutex. The phrase serves as the result's id, which lets a test see which
        // search an answer belongs to.
        call.second(std::vector<std::shared_ptr<SearchResult>>{remoteTestResult(
                        call.first.c_str(), remoteTestCategory("qx"))},
                    nullptr);
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return held.size();
    }
    std::mutex mutex;
    std::vector<std::pair<std::string, Completion>> held;
};

TEST(SearchResultList, ASlowIndexsAnswerToAnEarlierPhraseNeverJoinsTheList) {
    const auto coordinator = SearchIndexCoordinator::make();
    const auto held = std::make_shared<HeldIndex>();
    coordinator->registerIndex(held);
    SearchResultList list;
    int lastBatches = 0;
    // Each search captures its own generation by value, so an answer is delivered under the update
    // it was started for, even after a later search has begun.
    const auto search = [&](const std::string& phrase) {
        const auto generation = list.beginUpdate();
        fetchSearchResults(coordinator, phrase, {}, [&, generation](const Results& r, bool last) {
            // Counts final batches that the list accepted. deliver stands first in the condition
            // so that it also runs for batches that are not the last; a stale final batch adds 0.
            lastBatches += list.deliver(generation, r, last) && last;
        });
    };
    search("qxold");
    search("qxnew");
    // Both calls must be held before they are released by position.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return held->count() == 2; }));
    // The newer phrase is answered first and the older one last, the order in which a list without
    // generations would end up with the old result.
    held->release(1);
    held->release(0);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return lastBatches == 1; }));
    // Gives the stale answer time to arrive, as the wait above may end before it does.
    EXPECT_TRUE(drainMainQueue());
    EXPECT_EQ(remoteTestIDs(list.results()), std::vector<std::string>{"qxnew"});

    // Nothing to search for answers at once.
    search("");
    // The count goes from 1 to 2 without pumping and without a release, so the empty phrase was
    // answered inside the call.
    EXPECT_EQ(lastBatches, 2);
    EXPECT_EQ(list.placeholderText(), "No results found");
}

// Shared ground for the index and icon tests. The server runs from the start, but the client
// learns its URL only through useServer, so a test can first check what happens without one.
class SearchServerTest : public VeltraTest {
  protected:
    SearchServerTest() {
        // All three titles contain qxwinter, so the categories asked for decide which items that
        // phrase returns: claims alone gives C-1, claims and people give C-1 and P-1.
        module->setItems(
            {{"C-1", "qxClaims", "qxwinter claim", "Open", R"({"qxKey": "C-1"})", std::nullopt},
             {"P-1", "qxPeople", "qxwinter person", "Gold", R"({"qxKey": "P-1"})", "qxPersonIcon"},
             {"N-1", "qxOther", "qxwinter note", "", "not json", std::nullopt}});
        server.install(module);
    }
    // The shared VKTVeltra object outlives the test, and a URL left in it would lead the next test
    // to a server that is gone.
    ~SearchServerTest() override {
        VKTVeltra::shared()->setServerURL(std::nullopt);
        VKTVeltra::shared()->setChannelId(std::nullopt);
    }
    void useServer() { VKTVeltra::shared()->setServerURL(URL::make(server.url("/kx"))); }

    std::shared_ptr<VKTHTTPSession> session =
        std::make_shared<VKTHTTPSession>(URLSessionConfiguration::ephemeralConfiguration());
    std::shared_ptr<SearchServerModule> module =
        std::make_shared<SearchServerModule>("/kx/KXRestService");
    // Declared last and therefore destroyed first, ahead of the module it serves and the session
    // that talks to it.
    LocalServer server;
};

// Held by shared pointer, so a completion that comes after the test stopped waiting still has
// somewhere to write. The called flag tells no answer yet from an answer without results or error.
struct Answer {
    bool called = false;
    SearchIndex::Results results;
    ErrorPtr error;
};

class RemoteSearchIndexTest : public SearchServerTest {
  protected:
    std::shared_ptr<Answer> find(const std::string& phrase,
                                 std::vector<std::shared_ptr<SearchCategory>> categories = {}) {
        auto answer = std::make_shared<Answer>();
        index->find(phrase, categories, [answer](SearchIndex::Results results, ErrorPtr error) {
            // The answer is filled in on the main queue, the one the test pumps, so it is not
            // written while the test reads it.
            DispatchQueue::main()->async([answer, results, error] {
                *answer = {true, results, error};
            });
        });
        // The index takes the search on its queue before the next one.
        index->queue()->sync([] {});
        return answer;
    }
    // Lets the delayed request leave and waits for its answer.
    bool settle(const std::shared_ptr<Answer>& answer) {
        // The test clock stands in for the typing pause: 50 ms is enough for a request to leave,
        // and 49 ms is not, as the typing test shows.
        clock().advance(50ms);
        return pumpMainQueueUntil([&] { return answer->called; });
    }
    std::shared_ptr<RemoteSearchIndex> index = RemoteSearchIndex::make(session);
};
VELTRA_FIXTURE_STARTS_SERVERS(RemoteSearchIndexTest);

TEST_F(RemoteSearchIndexTest, TypingSendsOneRequestPerSettledPhrase) {
    useServer();
    VKTVeltra::shared()->setChannelId("qxChannel");
    const auto claims = remoteTestCategory("qxClaims", "Claims");
    std::vector<std::shared_ptr<Answer>> typed;
    // The phrases follow one another without the clock moving, so each one replaces the one before
    // while it still waits to be sent.
    for (const char* phrase : {"q", "qx", "qxw", "qxwi", "qxwinter"})
        typed.push_back(
            find(phrase, {claims, std::make_shared<SearchCategory>(std::nullopt, "", std::nullopt),
                          remoteTestCategory("qxPeople")}));
    // One millisecond short of the delay, so the server must not have seen anything yet. settle
    // then moves the clock past it.
    clock().advance(49ms);
    EXPECT_TRUE(drainMainQueue());
    EXPECT_TRUE(module->queries().empty());
    ASSERT_TRUE(settle(typed.back()));
    EXPECT_TRUE(drainMainQueue());
    // Phrases replaced before they were sent get no answer at all, not even a cancellation. The
    // bound i + 1 leaves out the last phrase, which was answered.
    for (std::size_t i = 0; i + 1 < typed.size(); ++i)
        EXPECT_FALSE(typed[i]->called) << i;

    const auto queries = module->queries();
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].phrase, "qxwinter");
    // The category without an id is left out and leaves no empty place between the commas.
    EXPECT_EQ(queries[0].categories, "qxClaims,qxPeople");
    EXPECT_EQ(queries[0].channelId, "qxChannel");
    const auto& results = *typed.back()->results;
    ASSERT_EQ(remoteTestIDs(results), (std::vector<std::string>{"C-1", "P-1"}));
    // Compares pointers: the result carries the very category object that was passed to find, not
    // a copy with the same id.
    EXPECT_EQ(results[0]->category, claims);
    EXPECT_EQ(results[1]->category->id, "qxPeople");

    // The texts of one answer serve one lookup.
    const auto info = index->userInfo(*results[0]);
    ASSERT_TRUE(info);
    EXPECT_EQ(propertyListToJSON(*info), boost::json::parse(R"({"qxKey": "C-1"})"));
    // P-1 had user info of its own and was not looked up before. Finding nothing shows that the
    // lookup of C-1 dropped the texts of the whole answer.
    EXPECT_FALSE(index->userInfo(*results[1]));
}

// A phrase of at least the minimum number of characters (graphemes, not bytes) goes to the
// server; a shorter one answers with nothing.
TEST_F(RemoteSearchIndexTest, APhraseOfTheMinimumLengthIsSentAndAShorterOneIsNot) {
    useServer();
    index->setMinimumPhraseLength(3);
    struct Case {
        const char* phrase;
        bool sent;
    };
    // The accented phrase of two characters takes three bytes in UTF-8, so counting bytes would
    // wrongly send it with a minimum of 3. The phrases of exactly three characters show that the
    // minimum itself is enough.
    for (const Case& c :
         {Case{"qx", false}, Case{"qxw", true}, Case{"q\u00E9", false}, Case{"q\u00E9w", true}}) {
        SCOPED_TRACE(c.phrase);
        // The module keeps the queries of earlier cases, so the check is on the increase and not
        // on the total.
        const std::size_t before = module->queries().size();
        const auto answer = find(c.phrase);
        ASSERT_TRUE(settle(answer));
        EXPECT_EQ(module->queries().size(), before + (c.sent ? 1 : 0));
        EXPECT_FALSE(answer->error);
    }
}

TEST_F(RemoteSearchIndexTest, ShortPhrasesFailuresAndSupersededRequests) {
    // Without a service URL nothing is sent.
    auto answer = find("qxwinter");
    // The clock is not moved here: a missing URL is reported without waiting for the typing delay.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return answer->called; }));
    ASSERT_TRUE(answer->error);
    EXPECT_EQ(answer->error->code(), URLError::badURL);

    useServer();
    index->setMinimumPhraseLength(3);
    const auto pending = find("qxwinter");
    // A phrase shorter than the minimum answers at once with nothing and cancels the pending one.
    answer = find("q\u00E9");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return answer->called; }));
    EXPECT_TRUE(answer->results && answer->results->empty());
    // Passes the delay of the replaced phrase, so a request that was merely late would show up in
    // the checks below.
    clock().advance(50ms);
    EXPECT_TRUE(drainMainQueue());
    EXPECT_FALSE(pending->called);
    EXPECT_TRUE(module->queries().empty());

    // A request already sent completes with its cancellation when a new phrase comes.
    module->setResultsDelay("qxslow", 2s);
    const auto slow = find("qxslow");
    clock().advance(50ms);
    // Waits until the server has the request. A phrase replaced earlier than that would be dropped
    // without an answer, and the cancellation checked below would not come.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return module->queries().size() == 1; }));
    const auto fast = find("qxwinter person");
    ASSERT_TRUE(settle(fast));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return slow->called; }));
    ASSERT_TRUE(slow->error);
    // A cancelled search hands over an error with null results, not an empty list that could be
    // taken for nothing found.
    EXPECT_FALSE(slow->results);
    EXPECT_TRUE(VKTHTTPError::isCancelledError(*slow->error));
    module->releaseDelayedAnswers();
    // A category that was not asked for gives a placeholder with the item's icon.
    ASSERT_EQ(remoteTestIDs(*fast->results), std::vector<std::string>{"P-1"});
    // No categories were passed to find, so the index has none to attach to P-1 and makes one
    // without an id.
    EXPECT_FALSE((*fast->results)[0]->category->id);
    EXPECT_EQ((*fast->results)[0]->category->iconID, "qxPersonIcon");

    // An answer that is not a list of items fails the search.
    module->setItems({{"X", "qx", "qxbroken", "", "{}", std::nullopt}});
    // Takes over the results route with status 200 and valid JSON, so what fails is the shape of
    // the body: an object where an array is expected.
    server.on("GET", module->path("results"),
              LocalServer::reply(200, "{\"id\": 1}", "application/json"));
    answer = find("qxbroken");
    ASSERT_TRUE(settle(answer));
    EXPECT_TRUE(answer->error);
    EXPECT_FALSE(answer->results);
}

// The request as the server reads it, an HTTP failure handed on with its status, and the debug
// line that says how long the answer took.
TEST_F(RemoteSearchIndexTest, TheOperationAsksOnceAndHandsOnTheServersStatus) {
    // Built directly and not sent. The space is escaped as %20, the category without an id leaves
    // the parameter in place but empty, and the trailing slash of the base is not doubled.
    const RemoteSearchRequest request(
        "qx winter", {std::make_shared<SearchCategory>(std::nullopt, "", std::nullopt)},
        *URL::make("https://qx.example/kx/"), std::nullopt);
    EXPECT_EQ(request.method(), VKTHTTPRequest::Method::get);
    EXPECT_EQ(request.timeoutInterval(), 60);
    EXPECT_EQ(request.url().absoluteString(),
              "https://qx.example/kx/mobile/v1/search/results?phrase=qx%20winter&categories=");

    useServer();
    auto sink = CapturingOSLogSink::install();
    VKTDiagnostics::shared()->setLevel(VKTDiagnosticLevel::debug);
    const auto found = find("qxwinter", {remoteTestCategory("qxClaims")});
    ASSERT_TRUE(settle(found));
    EXPECT_TRUE(sink->waitForEntry(
        [](const OSLogEntry& entry) {
            const auto at = entry.message.find("Found 1 results in ");
            // The prefix has 19 characters, so the size check leaves at least six after it and
            // keeps the index below inside the time. An ending like 0.012s. has its decimal point
            // sixth from the end, which means three decimals.
            return at != std::string::npos && entry.message.size() >= at + 25 &&
                   entry.message.compare(entry.message.size() - 2, 2, "s.") == 0 &&
                   entry.message[entry.message.size() - 6] == '.';
        },
        std::chrono::seconds(2)));
    // A lookup that finds its text says how long it took; one that finds none does not.
    ASSERT_TRUE(found->results && found->results->size() == 1);
    ASSERT_TRUE(index->userInfo(*(*found->results)[0]));
    // The first lookup used up the texts, so this one finds nothing and must not write a timing
    // line.
    EXPECT_FALSE(index->userInfo(*(*found->results)[0]));
    // Starting with the index's own description keeps entries of other objects from being counted.
    const std::string timing = index->description() + ": Fetched userInfo in ";
    const auto isTiming = [&](const OSLogEntry& entry) {
        return entry.message.find(timing) != std::string::npos && entry.message.ends_with("s.");
    };
    EXPECT_TRUE(sink->waitForEntry(isTiming, std::chrono::seconds(2)));
    const auto entries = sink->entries();
    // Two lookups were made and one found its text, so exactly one line is expected.
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), isTiming), 1);
    VKTDiagnostics::shared()->setLevel(VKTDiagnosticLevel::info);
    sink->uninstall();
    EXPECT_TRUE(drainMainQueue());
    EXPECT_EQ(server.requests("GET", module->path("results")).size(), 1u);

    for (const int status : {503, 404}) {
        SCOPED_TRACE(status);
        server.on("GET", module->path("results"),
                  LocalServer::reply(status, "{}", "application/json"));
        // Taken inside the loop because the server's record also holds the requests of the earlier
        // rounds.
        const std::size_t before = server.requests("GET", module->path("results")).size();
        const auto failed = find("qxwinter");
        ASSERT_TRUE(settle(failed));
        EXPECT_TRUE(drainMainQueue());
        // A failure is handed on as it came, not asked again.
        EXPECT_EQ(server.requests("GET", module->path("results")).size(), before + 1);
        ASSERT_TRUE(failed->error);
        EXPECT_FALSE(failed->results);
        // The error is held by its base type. The assertion below stops the test before a null
        // pointer would be read when it is of another kind.
        const auto* http = dynamic_cast<const VKTHTTPError*>(failed->error.get());
        ASSERT_NE(http, nullptr) << failed->error->localizedDescription();
        EXPECT_EQ(http->statusCode().rawValue, status);
    }
}

class SearchIconCacheTest : public SearchServerTest {
  protected:
    // The image pointer is written when the answer arrives, so the variable behind it must live
    // until wait has returned. Callers that need just the answer leave it null.
    std::shared_ptr<Answer> icon(const std::string& id, std::shared_ptr<UIImage>* image = nullptr) {
        auto answer = std::make_shared<Answer>();
        cache->icon(id, [answer, image](std::shared_ptr<UIImage> icon, ErrorPtr error) {
            DispatchQueue::main()->async([answer, image, icon, error] {
                if (image)
                    *image = icon;
                answer->called = true;
                answer->error = error;
            });
        });
        return answer;
    }
    // Unlike settle, this does not move the clock, as icon requests have no typing delay.
    bool wait(const std::shared_ptr<Answer>& answer) {
        return pumpMainQueueUntil([&] { return answer->called; });
    }
    std::shared_ptr<SearchIconCache> cache = SearchIconCache::make(session);
};
VELTRA_FIXTURE_STARTS_SERVERS(SearchIconCacheTest);

TEST_F(SearchIconCacheTest, EachIconIsFetchedOnceAndKeptWithinTheCostLimit) {
    // The id goes into the path as Base64 with its slash and padding left as they are: the bytes
    // of qx? give cXg/ and the remaining > gives Pg==.
    EXPECT_EQ(SearchIconCache::iconURL(*URL::make("http://h/kx"), "qx?>").absoluteString(),
              "http://h/kx/mobile/v1/search/icons/cXg/Pg==");
    auto answer = icon("qx");
    ASSERT_TRUE(wait(answer));
    EXPECT_EQ(answer->error->code(), URLError::badURL);

    useServer();
    const auto png = TestMedia::png(4, 4);
    // Room for two icons of this size and one byte more, so the third is sure to exceed the limit.
    cache = SearchIconCache::make(session, 2 * png.size() + 1);
    for (const char* id : {"qx?>", "qxB", "qxC"})
        module->setIcon(id, std::string(png.begin(), png.end()), "image/png");
    module->setIcon("qxText", "not an image", "text/plain");

    // Two requests during one download share it.
    std::shared_ptr<UIImage> first, second, third;
    const auto a = icon("qx?>", &first);
    const auto b = icon("qx?>", &second);
    ASSERT_TRUE(wait(a));
    ASSERT_TRUE(wait(b));
    ASSERT_TRUE(first);
    // Both callers get the same image object, not two decoded from one download.
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->size().width, 4);
    ASSERT_TRUE(wait(icon("qx?>", &third)));
    EXPECT_EQ(third, first);
    EXPECT_EQ(module->iconRequestCount("qx?>"), 1u);
    // The cost of an icon is the size of its encoded data, not of its decoded pixels.
    EXPECT_EQ(cache->totalCost(), png.size());

    // A missing icon and a body that is no image keep nothing, so each request asks again.
    for (int round = 0; round < 2; ++round) {
        // Starts out as a real image, so finding it null afterwards proves that the callback
        // passed null.
        std::shared_ptr<UIImage> image = first;
        answer = icon("qxMissing", &image);
        ASSERT_TRUE(wait(answer));
        EXPECT_TRUE(answer->error);
        EXPECT_FALSE(image);
        image = first;
        answer = icon("qxText", &image);
        ASSERT_TRUE(wait(answer));
        // A body that cannot be read as an image gives neither an image nor an error, so callers
        // must check the image itself.
        EXPECT_FALSE(answer->error);
        EXPECT_FALSE(image);
    }
    EXPECT_EQ(module->iconRequestCount("qxMissing"), 2u);
    EXPECT_EQ(module->iconRequestCount("qxText"), 2u);

    // The third icon goes past the limit: the least recently used one goes.
    ASSERT_TRUE(wait(icon("qxB")));
    // Asking again makes this icon the more recently used, so qxB is the one to go when qxC
    // arrives.
    ASSERT_TRUE(wait(icon("qx?>")));
    ASSERT_TRUE(wait(icon("qxC")));
    EXPECT_EQ(cache->totalCost(), 2 * png.size());
    // Must come before qxB is asked for: loading qxB pushes out the least recently used icon,
    // which would be this one without this request.
    ASSERT_TRUE(wait(icon("qx?>")));
    ASSERT_TRUE(wait(icon("qxB")));
    EXPECT_EQ(module->iconRequestCount("qx?>"), 1u);
    EXPECT_EQ(module->iconRequestCount("qxB"), 2u);
}

}  // namespace
