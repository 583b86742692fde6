// The engine's offline case API over a real client store, filled by a synchronisation from the
// local server and read through the client's store bridge: cases and assignments, data views on
// the store's tables, hostile items a page may write, the server for what the store cannot
// answer, and the wait for the first synchronisation.

#include <gtest/gtest.h>

#include <atomic>

#include "LoopbackServer/CaseApiServerModule.h"
#include "LoopbackServer/LocalServer.h"
#include "LoopbackServer/OfflineCaseFixture.h"
#include "LoopbackServer/SynchronizationServerModule.h"
#include "Orvane/Application/Facade/OrvaneApplicationBuilder.h"
#include "Orvane/Application/Facade/OrvaneApplicationImpl.h"
#include "Orvane/Application/Injection/Injector.h"
#include "Orvane/CaseAPI/TransportZT.h"
#include "Orvane/CaseClient/OfflineAurivoZTClient.h"
#include "Orvane/CaseClient/Repository.h"
#include "Orvane/Host/ViewFactory.h"
#include "Orvane/OfflineAPI/Bridge/StoreReaders.h"
#include "Orvane/OfflineAPI/NZTIO.h"
#include "Orvane/OfflineAPI/Sql/QueryBuilder.h"
#include "Orvane/OfflineAPI/Utils/PageValues.h"
#include "Orvane/Runtime/SharedTask.h"
#include "Orvane/Tests/Host/HostDoubles.h"
#include "Orvane/Tests/Runtime/AwaitTask.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Shell/Offline/OfflineTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Offline/VKAClientStoreBridge.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteError.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreConfiguration.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreService.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreStatus.h"
#include "VeltraOffline/Sources/ClientStore/VKDNativeClientStoreBridge.h"
#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorage.h"
#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorageItemActions.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"
#include "VeltraOffline/Sources/Database/VKDDatabaseProvider.h"

namespace orvane::testing {
namespace {

using namespace std::chrono_literals;
using Query = DataViewsRequest::Query;

// The client's service URL and the synchronisation module are both built from this path; if they
// differ, the client's requests miss the module.
constexpr const char* kServicePath = "/kxweb/KXRestService";

// The builder asks for a view factory, but the tests work on the storage and the client from the
// injector, so null views are enough.
class NoScreens final : public ViewFactory {
  public:
    std::shared_ptr<ApplicationShellView> applicationShellView() override { return nullptr; }
    std::shared_ptr<ComposedView> composedView(const ViewId&) override { return nullptr; }
    std::shared_ptr<FormView> formView() override { return nullptr; }
};

// Sending throws, so a read that turned to the server instead of the store would show up as a
// failure.
class NoTransport final : public ApiTransport {
  public:
    Task<ApiReply> send(ApiRequest) override { throw IllegalStateException("nothing is sent"); }
};

class NoLogger final : public NZTIOLogger {
  public:
    void verbose(const std::string&, const ErrorPtr&) override {}
    void debug(const std::string&, const ErrorPtr&) override {}
    void info(const std::string&, const ErrorPtr&) override {}
    void warn(const std::string&, const ErrorPtr&) override {}
    void error(const std::string&, const ErrorPtr&) override {}
};

// Records the read queries on their way to the client's bridge.
class QueryRecordingBridge final : public NZTIOClientStoreBridge {
  public:
    explicit QueryRecordingBridge(std::shared_ptr<NZTIOClientStoreBridge> inner)
        : inner_(std::move(inner)) {}
    // The query is recorded before it runs, so one that SQLite rejects is still on the list. The
    // lock ends before the inner call, which keeps a slow query from blocking other threads that
    // record or look up.
    QueryResult runReadQuery(const std::string& query,
                             const std::vector<std::string>& args) override {
        {
            std::lock_guard lock(mutex_);
            queries_.emplace_back(query, args);
        }
        return inner_->runReadQuery(query, args);
    }
    void getItems(std::string type, std::string handle, ItemsCompletion completion) override {
        inner_->getItems(std::move(type), std::move(handle), std::move(completion));
    }
    void synchronize(UnitCompletion completion) override {
        inner_->synchronize(std::move(completion));
    }
    // The last query whose text holds `part`.
    std::pair<std::string, std::vector<std::string>> lastQueryWith(const std::string& part) const {
        std::lock_guard lock(mutex_);
        for (auto it = queries_.rbegin(); it != queries_.rend(); ++it) {
            if (it->first.find(part) != std::string::npos)
                return *it;
        }
        return {};
    }

  private:
    std::shared_ptr<NZTIOClientStoreBridge> inner_;
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, std::vector<std::string>>> queries_;
};

class OfflineCaseAPIIntegrationTest : public VeltraTest {
  protected:
    // The database pool is opened and the server has its modules and its standing answer before
    // the shared service learns the URL, so a synchronisation that starts early already finds the
    // fixture's data.
    OfflineCaseAPIIntegrationTest() {
        VKDDatabaseProviderPool::instance()->open();
        server.install(synchronization);
        server.install(caseApi);
        synchronization->setStandingAnswer(
            SynchronizationServerModule::Answer{200, {}, fixture.stream(), 0});
        VKDClientStoreNiceConfiguration nice;
        nice.setServiceURL(URL::make(server.url(kServicePath)));
        VKDClientStoreService::shared()->setConfiguration(nice.configuration());
    }
    // Held answers are released first, so that no request is left hanging while the engine and the
    // service stop. The pool closes after the service that uses its databases, and the
    // process-wide logger is cleared last.
    ~OfflineCaseAPIIntegrationTest() override {
        synchronization->releaseHeldAnswers();
        if (facade)
            facade->onDestroy();
        stopSharedClientStoreService();
        VKDDatabaseProviderPool::instance()->close();
        Logger::init(nullptr);
    }

    // The engine as the native layout builds it, offline, over the client's store bridge.
    std::shared_ptr<Storage> engine() {
        OrvaneApplicationBuilder builder;
        builder.url(server.url("/kxweb"))
            .appName("OrderApp")
            .channelId("mobile")
            .offlineEnabled(true)
            .clientStoreBridge(bridge)
            .logger(logger)
            .views(std::make_shared<NoScreens>())
            .authorizationHelper(std::make_shared<FakeAuthorizationHelper>());
        facade = std::static_pointer_cast<OrvaneApplicationImpl>(builder.build());
        return facade->injector()->inject<Storage>().get();
    }

    // Runs the task off the main thread while the main queue turns (the SDK's session needs it).
    template <class T>
    T run(Task<T> task) {
        auto result = SharedTask<T>::start(std::move(task), backgroundExecutor());
        EXPECT_TRUE(pumpMainQueueUntil([&] { return result.isCompleted(); }, 20s));
        return test::awaitTask([](SharedTask<T> r) -> Task<T> { co_return co_await r; }(result));
    }

    std::size_t synchronizationRequests() const {
        return synchronization->synchronizationRequests().size();
    }
    // A count of zero is how the tests show that an answer came from the store alone.
    std::size_t caseApiRequests() const {
        std::size_t count = 0;
        for (const auto& request : server.requests())
            count += request.path.starts_with(caseApi->apiPath());
        return count;
    }

    // Rewrites a stored item as the page's writeItems does.
    void writeItem(const std::string& type, const std::string& handle, const std::string& content) {
        std::promise<bool> written;
        VKDClientStoreService::shared()->offlineStorage()->execute(
            {std::make_shared<VKDOfflineStorageWriteItem>(type, handle, content)},
            [&](Result<std::vector<VKDOfflineStorageResult>> result) {
                written.set_value(result.isSuccess());
            });
        auto future = written.get_future();
        ASSERT_TRUE(waitForReady(future));
        ASSERT_TRUE(future.get());
    }

    // Members are destroyed in reverse order, so the facade, declared last, lets go of the engine
    // before the bridge, the server and the modules it works with are released.
    OfflineCaseFixture fixture = OfflineCaseFixture::make();
    std::shared_ptr<SynchronizationServerModule> synchronization =
        std::make_shared<SynchronizationServerModule>(kServicePath);
    std::shared_ptr<CaseApiServerModule> caseApi =
        std::make_shared<CaseApiServerModule>("/kxweb/KXAuth/app/OrderApp");
    LocalServer server;
    std::shared_ptr<QueryRecordingBridge> bridge =
        std::make_shared<QueryRecordingBridge>(std::make_shared<VKAClientStoreBridge>());
    std::shared_ptr<RecordingLogger> logger = std::make_shared<RecordingLogger>();
    std::shared_ptr<OrvaneApplicationImpl> facade;
};

TEST_F(OfflineCaseAPIIntegrationTest, TheEngineOpensACaseAndItsAssignmentFromTheSynchronizedStore) {
    auto storage = engine();
    // The store is still empty here, so this first read also brings the one synchronisation that
    // the test counts below.
    auto caseView = run(storage->fetchCaseView(OfflineCaseFixture::caseKey));
    ASSERT_TRUE(caseView.isSuccess());
    const CaseInfo& info = caseView.success()->value.data.caseInfo;
    EXPECT_EQ(info.name, "Order O-1");  // the class table's row, not the item store's stale copy
    // The text is compared as a whole, so the order of the properties counts as well as their
    // values. Numbers and dates are expected as strings, the total with both decimals.
    EXPECT_EQ(
        info.content->toString(),
        R"({"qyCustomerName":"Ada","qyTotal":"125.50","qyDueDate":"2024-03-10","classID":"QX-ORDER-WORK"})");
    EXPECT_EQ(synchronizationRequests(), 1u);

    auto form = run(
        storage->openAssignment("assignments/" + std::string(OfflineCaseFixture::assignmentKey)));
    ASSERT_TRUE(form.isSuccess());
    // The save time stored with the case doubles as the ETag of the opened form.
    EXPECT_EQ(form.headers()->ETag(), OfflineCaseFixture::saveDateTime);
    const UIResources& ui = *form.success()->value.uiResources;
    EXPECT_EQ(ui.resources->views.size(), 3u);
    EXPECT_EQ(ui.resources->fields.get("qyDueDate")->front().displayAs, "calendar");
    EXPECT_TRUE(ui.components.contains("TextInput"));
    auto names = [](const std::vector<ActionButton>& buttons) {
        std::vector<std::string> result;
        for (const auto& button : buttons)
            result.push_back(button.name);
        return result;
    };
    // The main button depends on the flow: here another step follows the assignment, so it is
    // "Next". The cyclic flow in a later test has no further assignment and gives "Submit".
    EXPECT_EQ(names(*ui.actionButtons.get("main")), (std::vector<std::string>{"Next"}));
    EXPECT_EQ(names(*ui.actionButtons.get("secondary")),
              (std::vector<std::string>{"Previous", "Cancel"}));

    // There is no assignment for O-9 in the store. The engine answers with a 404 of its own, and
    // the zero count below shows that the server was not asked.
    auto missing = run(storage->openAssignment("assignments/ASSIGN-WORKLIST QX-ORDER-WORK O-9"));
    ASSERT_NE(missing.httpFailure(), nullptr);
    EXPECT_EQ(missing.httpFailure()->code, 404);
    EXPECT_EQ(caseApiRequests(), 0u);
}

TEST_F(OfflineCaseAPIIntegrationTest, ADataPageQueryRunsOnTheStoresTables) {
    auto storage = engine();
    // These are the values for the data view's own filter, which joins them as "status AND (since
    // OR shipped) AND category AND deliveredBy".
    auto parameters = offline::decodePage(
        R"({"status":"open","since":"2024-03-01T10:00:00.000Z","shipped":"false","category":"ool",
            "deliveredBy":"2024-03-13"})");
    Query sorted(false, {}, {Query::SortBy{"qyLineID", "ASC"}});
    auto page = run(storage->data(OfflineCaseFixture::orderLinesView, parameters, sorted,
                                  DataViewsRequest::Paging{3, 20}));
    ASSERT_TRUE(page.isSuccess());

    // The expected rows are worked out from the fixture's lines in C++, so the generated SQL is
    // checked against a second, separate evaluation. "open" finds "Open" because the query lowers
    // both sides, and "ool" is found inside "Tools".
    std::vector<OfflineFixtureOrderLine> expected;
    for (const auto& line : OfflineCaseFixture::orderLines()) {
        // "A AND (B OR C) AND D AND E"; delivered by the 13th is every number but 4 mod 5.
        if (line.status == "Open" && (line.number >= 10 || !line.shipped) &&
            line.category == "Tools" && line.number % 5 != 4)
            expected.push_back(line);
    }
    // Page 3 of 20 rows covers rows 41 to 60, so fewer than 60 matches would leave the page short.
    // Its first row is at index 40 of the expected list.
    ASSERT_GE(expected.size(), 60u);
    const auto& rows = page.success()->value.data();
    ASSERT_EQ(rows.size(), 20u);
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(offline::getStringOrNull(*rows[i], "qyLineID"), expected[40 + i].lineID);
    const auto& line = expected[40];
    char price[32];
    // %g leaves out trailing zeros, so a price of 5 prints as "5" and gets ".0" added, while 2.5
    // already has its point and stays as it is.
    std::snprintf(price, sizeof price, "%g", line.price);
    std::string priceText = price;
    if (priceText.find('.') == std::string::npos)
        priceText += ".0";
    char slot[32];
    std::snprintf(slot, sizeof slot, "%02d:%02d:00", 8 + line.number / 60, line.number % 60);
    // The properties follow the order of the selected columns. The stored milliseconds become a
    // full time for qyCreated and a bare date for qyDelivery, and the shipped flag becomes "true"
    // or "false". The value under qyNote is itself JSON text, which is why its quotes are escaped.
    EXPECT_EQ(
        rows[0]->toString(),
        "{\"qyLineID\":\"" + line.lineID + "\",\"qyQuantity\":\"" + std::to_string(line.number) +
            "\",\"qyShipped\":\"" + (line.shipped ? "true" : "false") + "\",\"qyCreated\":\"" +
            YDateTime(std::chrono::sys_seconds(std::chrono::seconds(line.createdMillis / 1000)))
                .toString() +
            "\",\"qyDelivery\":\"" +
            YDateTime(std::chrono::sys_seconds(std::chrono::seconds(line.deliveryMillis / 1000)))
                .date()
                .toString() +
            "\",\"qySlot\":\"" + slot + "\",\"qyPrice\":\"" + priceText +
            "\",\"qyNote\":\"{\\\"qyNote\\\":\\\"Line " + std::to_string(line.number) +
            "\\\"}\",\"P.qyName\":\"" + (line.productKey == "P-1" ? "Widget" : "Gadget") + "\"}");

    const auto [sql, args] = bridge->lastQueryWith("\"qxOrderLines\" \"PC0\"");
    // Values appear in the text just as question marks, while table and column names are written
    // out in quotes. ORDER BY 1 means the first selected column, qyLineID. The statement has no
    // LIMIT, so the page is cut from the rows after the query.
    EXPECT_EQ(sql, R"(SELECT 
  "PC0"."qyLineID",
  "PC0"."qyQuantity",
  "PC0"."qyShipped",
  "PC0"."qyCreated",
  "PC0"."qyDelivery",
  "PC0"."qySlot",
  "PC0"."qyPrice",
  "PC0"."qzPVStream",
  "P"."qyName" 
FROM
  "qxOrderLines" "PC0"
  LEFT JOIN "qxProducts" AS "P" ON (
    ("P"."qzInsKey" = "PC0"."qyProductKey")
    AND ("P"."qxobjclass" = ?)
    AND ("PC0"."qxobjclass" = ?)
  )
  WHERE (
    ((LOWER("PC0"."qyStatus") = LOWER(?)) AND (((DATETIME("PC0"."qyCreated"/1000, 'unixepoch') >= DATETIME(?/1000, 'unixepoch')) OR ("PC0"."qyShipped" = ?)) AND (("P"."qyCategory" LIKE '%' || ? || '%') AND (DATE("PC0"."qyDelivery"/1000, 'unixepoch') <= DATE(?/1000, 'unixepoch')))))
    AND ("PC0"."qxobjclass" = ?)
  )
  ORDER BY 1 ASC)");
    // The order has to match the question marks from top to bottom: the two classes of the join,
    // then the filter's values, then the class of the order lines once more. Times are bound as
    // milliseconds: 2024-03-01T10:00Z is 1709287200000 and midnight of 2024-03-13 is
    // 1710288000000. The "false" for shipped becomes "0".
    EXPECT_EQ(args, (std::vector<std::string>{"QX-Data-Product", "QX-Data-OrderLine", "open",
                                              "1709287200000", "0", "ool", "1710288000000",
                                              "QX-Data-OrderLine"}));

    // The request's own filter applies to the rows before they are paged.
    Query filtered = sorted;
    // The first argument is the filter's logic, and its "1" names the condition stored under the
    // key "1" in the page.
    filtered.filter = Query::Filter(
        "1",
        offline::decodePage(
            R"({"1":{"lhs":{"field":"qyLineID"},"comparator":"ENDSWITH","rhs":{"value":"5"}}})"));
    // Page 1 with three rows must give the first three lines that end in 5. Were the page cut
    // first, the filter would see three rows in total and return fewer.
    auto fives = run(storage->data(OfflineCaseFixture::orderLinesView, parameters, filtered,
                                   DataViewsRequest::Paging{1, 3}));
    std::vector<std::string> ids;
    for (const auto& row : fives.success()->value.data())
        ids.push_back(offline::getStringOrNull(*row, "qyLineID").value_or(""));
    std::vector<std::string> expectedFives;
    for (const auto& candidate : expected) {
        if (candidate.lineID.back() == '5' && expectedFives.size() < 3)
            expectedFives.push_back(candidate.lineID);
    }
    EXPECT_EQ(ids, expectedFives);
}

TEST_F(OfflineCaseAPIIntegrationTest, RecordListsAndSnapshotsComeFromTheirItems) {
    auto storage = engine();
    // Just qyName is selected, yet the expected row also carries the class and the two fields used
    // for sorting. With Oslo excluded, cities rise from Bergen, and within a city the highest
    // score comes first.
    Query sorted(true, {Query::Select{"qyName"}},
                 {Query::SortBy{"qyCity", "ASC"}, Query::SortBy{"qyScore", "DESC"}});
    auto customers = run(storage->data(OfflineCaseFixture::customersView,
                                       offline::decodePage(R"({"excludedCity":"Oslo"})"), sorted,
                                       DataViewsRequest::Paging{1, 4}));
    ASSERT_TRUE(customers.isSuccess());
    const auto& rows = customers.success()->value.data();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(
        rows[0]->toString(),
        R"({"qxObjClass":"QX-Data-Customer","qyName":"Customer 6","qyCity":"Bergen","qyScore":"6"})");
    // Without paging the whole list is returned, and resultCount gives its length after the
    // country filter.
    auto regions =
        run(storage->data(OfflineCaseFixture::regionsView,
                          offline::decodePage(R"({"country":"NO"})"), Query(), std::nullopt));
    ASSERT_TRUE(regions.isSuccess());
    EXPECT_EQ(regions.success()->value.resultCount, 2);
    EXPECT_EQ(offline::getStringOrNull(*regions.success()->value.data()[0], "qyOpened"),
              "2020-04-01");
    EXPECT_EQ(caseApiRequests(), 0u);
}

TEST_F(OfflineCaseAPIIntegrationTest, HostileItemsFailInTheBuilderAndValuesTravelBound) {
    auto storage = engine();
    Query sorted(false, {}, {Query::SortBy{"qyLineID", "ASC"}});
    auto parameters = offline::decodePage(R"({"status":"open"})");
    // The unchanged rule has to work first, so that the failures below can be put down to the
    // altered items. This read also fills the store whose items are then rewritten.
    ASSERT_TRUE(run(storage->data(OfflineCaseFixture::orderLinesView, parameters, sorted,
                                  DataViewsRequest::Paging{1, 1}))
                    .isSuccess());
    // This relies on the fixture listing the class map as its first item.
    const std::string original = fixture.items[0].content;  // the class map
    std::string dataPage;
    // The loop ends with the fixture's last data page rule. It has to be the one for
    // D_QXORDERLINES, because it is written back under that handle.
    for (const auto& item : fixture.items) {
        if (item.type == "DATA-PAGE-RULE")
            dataPage = item.content;
    }
    // If the text to be replaced is not found, replace() throws out_of_range. A changed fixture
    // therefore stops the test instead of letting an unaltered item pass as a hostile one.
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case {
        std::string type;
        std::string handle;
        std::string content;
    };
    // The three cases put SQL text in the places where a value cannot be bound: the kind of join,
    // the alias of the joined table and the name of a table.
    const Case cases[] = {
        {"DATA-PAGE-RULE", "D_QXORDERLINES",
         replaced(dataPage, R"("type":"LEFT")", R"("type":"LEFT JOIN x; --")")},
        {"DATA-PAGE-RULE", "D_QXORDERLINES",
         replaced(dataPage, R"("prefix":"P")", R"("prefix":"a b")")},
        {"CLASS-MAP", "CLASS-MAP",
         replaced(original, R"("tableName":"qxProducts")",
                  R"("tableName":"qxProducts;DELETE FROM queue")")},
    };
    for (const auto& c : cases) {
        writeItem(c.type, c.handle, c.content);
        // The latest data view query is noted before the attempt and compared afterwards; a newly
        // built statement would have taken its place on the bridge.
        const auto before = bridge->lastQueryWith("\"PC0\"");
        auto answer = run(storage->data(OfflineCaseFixture::orderLinesView, parameters, sorted,
                                        DataViewsRequest::Paging{1, 1}));
        ASSERT_NE(answer.httpFailure(), nullptr) << c.content;
        EXPECT_EQ(answer.httpFailure()->code, 500);
        EXPECT_EQ(bridge->lastQueryWith("\"PC0\""), before);  // nothing reached SQLite
        // Both items are put back whichever one was changed, so that every case differs from the
        // working state in one spot.
        writeItem("DATA-PAGE-RULE", "D_QXORDERLINES", dataPage);
        writeItem("CLASS-MAP", "CLASS-MAP", original);
    }
    // A work item's class table with a semicolon is refused before its query.
    writeItem(
        "CLASS-MAP", "CLASS-MAP",
        replaced(original, R"("tableName":"qxOrderWork")", R"("tableName":"qxOrderWork; --")"));
    auto caseView = run(storage->fetchCaseView(OfflineCaseFixture::caseKey));
    EXPECT_TRUE(caseView.isFailure());
    writeItem("CLASS-MAP", "CLASS-MAP", original);

    // A literal with quotes and a NUL matches as a value, not as SQL.
    using namespace std::string_literals;
    // The JSON escape turns into a real NUL character at the end of the value. The expected text
    // below needs the s suffix, since a plain literal would be cut off at the NUL.
    auto hostile = offline::decodePage("{\"status\":\"x' OR '1'='1\\u0000\"}");
    auto none =
        run(storage->data(OfflineCaseFixture::orderLinesView, hostile, sorted, std::nullopt));
    ASSERT_TRUE(none.isSuccess());
    EXPECT_TRUE(none.success()->value.data().empty());
    // Index 2 is the status: the two class names of the join are bound ahead of it.
    EXPECT_EQ(bridge->lastQueryWith("\"PC0\"").second.at(2), "x' OR '1'='1\0"s);
}

// The table definitions come from the server's stream, not from items: a column name with a quote
// in one fails the data view in the builder all the same.
TEST_F(OfflineCaseAPIIntegrationTest, AColumnNameWithAQuoteFailsTheQueryBeforeSQLite) {
    // The constructor has already set an answer made from the unaltered tables, so after this
    // change the stream has to be built again and set before the engine's first read fetches it.
    for (auto& table : fixture.tables) {
        const std::string column = R"("name":"qyLineID")";
        if (table.name == "qxOrderLines")
            table.ctip.replace(table.ctip.find(column), column.size(),
                               R"("name":"qyLineID\" FROM queue --")");
    }
    synchronization->setStandingAnswer(
        SynchronizationServerModule::Answer{200, {}, fixture.stream(), 0});
    auto storage = engine();
    auto answer = run(storage->data(
        OfflineCaseFixture::orderLinesView, offline::decodePage(R"({"status":"open"})"),
        Query(false, {}, {Query::SortBy{"qyLineID", "ASC"}}), DataViewsRequest::Paging{1, 1}));
    ASSERT_NE(answer.httpFailure(), nullptr);
    EXPECT_EQ(answer.httpFailure()->code, 500);
    // The backslash belongs to the expected text: the failure is printed as JSON, which escapes
    // the quote inside the column name.
    EXPECT_NE(answer.httpFailure()->failureResponse->toString().find(
                  R"(Refused the column name: qyLineID\" FROM queue --)"),
              std::string::npos);
    // An empty pair means that no statement with this alias was recorded since the test began, so
    // the refusal came before the bridge.
    EXPECT_EQ(bridge->lastQueryWith("\"PC0\""),
              (std::pair<std::string, std::vector<std::string>>{}));
    EXPECT_EQ(caseApiRequests(), 0u);
}

TEST_F(OfflineCaseAPIIntegrationTest, CyclicFlowsAndSelfReferencingViewsAnswer) {
    auto storage = engine();
    // The synchronisation has to be over before the items are rewritten, so that the writes below
    // replace what it stored.
    ASSERT_TRUE(run(storage->fetchCaseView(OfflineCaseFixture::caseKey)).isSuccess());
    // The view lists itself among its own children. A walk through nested views has to remember
    // the names it has visited, or it would not end. The metadata are JSON texts inside JSON
    // strings, hence the escaped quotes.
    writeItem(
        "RULE-UI-VIEW", "QX-ORDER-WORK!QYCUSTOMERDETAILS",
        R"({"qxInsName":"C","qyRuleName":"QyCustomerDetails","qxViewMetadata":"{\"type\":\"Text\"}",
                  "qxContextMetadata":"{\"$views\":[{\"name\":\"QyCustomerDetails\"},{\"name\":\"QyEnterDetails\"}]}"})");
    // After Assignment2 the flow runs from Loop1 to Loop2 and back to Loop1 without reaching
    // another assignment. A search for the next step has to notice the circle and give up.
    writeItem("RULE-OBJ-FLOW", "RULE-OBJ-FLOW QX-ORDER-WORK!QYORDERFLOW",
              R"({"qyCategory":"ScreenFlow",
"qyModelProcess":{"qyShapes":{
 "Assignment2":{"qxSubscript":"Assignment2","qxObjClass":"Data-MO-Activity-Assignment-WorkAction"},
 "Loop1":{"qxSubscript":"Loop1","qxObjClass":"Data-MO-Gateway-Decision"},
 "Loop2":{"qxSubscript":"Loop2","qxObjClass":"Data-MO-Gateway-Decision"}}},
"qyFromTasks":[{"qyFromTaskName":"Assignment2","qyToTasks":{"Loop1":{}}},
 {"qyFromTaskName":"Loop1","qyToTasks":{"Loop2":{}}},{"qyFromTaskName":"Loop2","qyToTasks":{"Loop1":{}}}]})");
    auto form = run(
        storage->openAssignment("assignments/" + std::string(OfflineCaseFixture::assignmentKey)));
    ASSERT_TRUE(form.isSuccess());
    // With no assignment left to reach, the step counts as the last one and is submitted.
    EXPECT_EQ(form.success()->value.uiResources->actionButtons.get("main")->front().name, "Submit");
}

TEST_F(OfflineCaseAPIIntegrationTest, WhatTheStoreCannotAnswerGoesToTheServer) {
    auto storage = engine();
    // The result does not matter here; the read is made so that the first synchronisation is done
    // and the counts below start from one.
    run(storage->fetchCaseView(OfflineCaseFixture::caseKey));
    ASSERT_EQ(synchronizationRequests(), 1u);
    auto environment = run(storage->environmentInfo(std::nullopt));
    EXPECT_TRUE(environment.isSuccess());
    // The store has no answer for this, so exactly one request goes to the case API, and reading
    // it does not start another synchronisation.
    EXPECT_EQ(server.requests("GET", caseApi->apiPath() + "/environmentInfo").size(), 1u);
    EXPECT_EQ(synchronizationRequests(), 1u);

    auto client = facade->injector()->inject<ZTClient>().get();
    // The call names a version of the case through its If-Match value, and "stale" does not match
    // the one the server holds.
    auto patch = run(client->call2([](std::shared_ptr<ZT> zt) {
        return zt->assignments()->id("A-1")->actions()->id("Submit")->patch(
            std::make_shared<const OutcomeParameter>(), ZTAssignmentPatchRequest{},
            std::make_shared<const IfMatchContainer>("stale"));
    }));
    EXPECT_NE(patch.httpFailure(), nullptr);  // the server's 409 for a stale ETag
    EXPECT_EQ(
        server.requests("PATCH", caseApi->apiPath() + "/assignments/A-1/actions/Submit").size(),
        1u);
    // An update brings one more synchronisation even though the server refused it, which makes two
    // in all.
    EXPECT_EQ(synchronizationRequests(), 2u);
}

TEST_F(OfflineCaseAPIIntegrationTest, ItemReadsWaitForTheFirstSynchronizationOnlyUntilTheBound) {
    auto answer = SynchronizationServerModule::Answer{200, {}, fixture.stream(), 0};
    answer.holdAfter = 100;  // a server that stops in the middle of its answer
    synchronization->setStandingAnswer(answer);
    // The root is built by hand because this test needs its own 30-second bound and a transport
    // that must stay unused. It has no facade, so the fixture's tear-down has no engine to destroy
    // here.
    auto root = std::make_shared<NZTIO>(
        makeTransportZT(std::make_shared<NoTransport>()), std::make_shared<VKAClientStoreBridge>(),
        std::make_shared<NoLogger>(), NZTIOSettings{.initialSynchronizationWait = 30s});
    auto read = SharedTask<PageRef>::start(offline::getClassMapOrNull(root->io()->bridge),
                                           backgroundExecutor());
    // The test goes on once the server holds the request, so the synchronisation is known to be
    // under way before the clock is moved.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return synchronization->heldAnswers() == 1; }, 20s));
    // A read query goes at once.
    auto query = root->io()->bridge->runReadQuery("SELECT 1", {});
    ASSERT_TRUE(query.isSuccess());
    query.success()->value->close();
    // The two steps pin the bound: after 29 seconds the read still waits, and with one more it
    // reaches 30 and ends although the server has not finished.
    clock().advance(29s);
    EXPECT_FALSE(read.isCompleted());
    clock().advance(1s);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return read.isCompleted(); }, 20s));
    // The store held nothing yet.
    EXPECT_FALSE(test::awaitTask(
        [](SharedTask<PageRef> r) -> Task<PageRef> { co_return co_await r; }(read)));
    synchronization->releaseHeldAnswers();
}

TEST(VKAClientStoreBridge, StoreErrorsMapToTheEnginesFailureKinds) {
    struct Case {
        ErrorPtr error;
        const char* kind;
    };
    // The message is the same for each code, so the expected kind can depend on nothing but the
    // code.
    auto storeError = [](VKDClientStoreErrorCode code) -> ErrorPtr {
        return std::make_shared<const VKDClientStoreError>(VKDClientStoreError::create("m", code));
    };
    // Four codes have a kind of their own. An expired session and an error from another domain
    // both end up as the internal failure, which acts as the fallback.
    const Case cases[] = {
        {storeError(VKDClientStoreErrorCode::networkFailure), "NZTIOClientStoreNetworkFailure"},
        {storeError(VKDClientStoreErrorCode::serverFailure),
         "NZTIOClientStoreServerInternalFailure"},
        {storeError(VKDClientStoreErrorCode::clientDatabaseFailure),
         "NZTIOClientStoreDatabaseFailure"},
        {storeError(VKDClientStoreErrorCode::authenticationError),
         "NZTIOClientStoreServerAuthenticationFailure"},
        {storeError(VKDClientStoreErrorCode::sessionExpired), "NZTIOClientStoreInternalFailure"},
        {std::make_shared<const Error>("other", 4, UserInfo{}), "NZTIOClientStoreInternalFailure"},
    };
    for (const auto& c : cases) {
        auto failure = VKAClientStoreBridge::failureOf(c.error);
        EXPECT_STREQ(failure->kindName(), c.kind);
        // The mapping changes the kind but must carry the error's description over unchanged.
        EXPECT_EQ(failure->message(), c.error->localizedDescription());
    }
}

TEST_F(OfflineCaseAPIIntegrationTest, TheCursorReadsTypedColumnsAndNothingAfterClose) {
    auto storeBridge = std::make_shared<VKAClientStoreBridge>();
    // Broken SQL is reported by runReadQuery itself, as a failed result, so callers do not have to
    // wait for the first row to learn of it.
    auto failed = storeBridge->runReadQuery("SELECT FROM nowhere", {});
    ASSERT_FALSE(failed.isSuccess());
    EXPECT_STREQ(failed.failure()->kindName(), "NZTIOClientStoreDatabaseFailure");
    // One row holds a NULL, an integer and a bound argument. Arguments are passed as strings, so
    // column c tests that the text "7" can still be read as the number 7.
    auto result = storeBridge->runReadQuery("SELECT NULL AS a, 5 AS b, ? AS c", {"7"});
    ASSERT_TRUE(result.isSuccess());
    auto cursor = result.success()->value;
    EXPECT_EQ(cursor->getColumnNames(), (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_TRUE(cursor->moveToNext());
    // A NULL column must come back as no value in each of the four types, not as an empty string
    // or zero.
    EXPECT_EQ(cursor->getStringOrNull(0), std::nullopt);
    EXPECT_EQ(cursor->getDoubleOrNull(0), std::nullopt);
    EXPECT_EQ(cursor->getLongOrNull(0), std::nullopt);
    EXPECT_EQ(cursor->getBlobOrNull(0), std::nullopt);
    // The integer 5 is read through the floating-point getter, so the type asked for may differ
    // from the one stored.
    EXPECT_EQ(cursor->getDoubleOrNull(1), 5.0);
    EXPECT_EQ(cursor->getLongOrNull(2), 7);
    EXPECT_FALSE(cursor->moveToNext());
    cursor->close();
    // After close() the cursor stays usable as an object: it has no further row and gives no
    // values, but it still knows its three column names.
    EXPECT_FALSE(cursor->moveToNext());
    EXPECT_EQ(cursor->getLongOrNull(1), std::nullopt);
    EXPECT_EQ(cursor->getColumnNames().size(), 3u);
}

}  // namespace
}  // namespace orvane::testing
