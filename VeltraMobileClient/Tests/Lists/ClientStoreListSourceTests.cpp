/*
 * Tests the list source that reads its rows from the local client store, from the SQL it builds up
 * to a list on screen. The statement tests need no database and compare texts and bound arguments.
 * The fixture fills a store with a full-text table of 30 list rows and a data table with one
 * record, and a row's ins_key leads from the first to the second. Synchronisation is simulated by
 * posting status notifications, and failing queries are recognised by their log entries.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "Platform/Foundation/PropertyListJSON.h"
#include "Platform/OSLog/CapturingOSLogSink.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Lists/ListTestSupport.h"
#include "VeltraMobileClient/Tests/Shell/ClientPluginLaunchReset.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ClientStoreListSource.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/DefaultListCellView.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListScreens.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteConnection.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStore.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreService.h"
#include "VeltraOffline/Sources/ClientStore/VKDNotification.h"
#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"
#include "VeltraOffline/Sources/Database/VKDDatabaseProvider.h"

namespace {

TEST(ClientStoreListSourceStatement, NamesQuotedTablesAndBindsEveryText) {
    const ClientStoreListSourceStatement plain("qxCustomers", std::nullopt, nullptr);
    EXPECT_EQ(plain.virtualTableName(), "virtual_qxCustomers");
    // A key never appears in the table name itself, only as a hexadecimal suffix derived from it.
    const ClientStoreListSourceStatement keyed("qxCustomers", "k", nullptr);
    EXPECT_EQ(
        keyed.virtualTableName(),
        "virtual_qxCustomers_8254c329a92850f6d539dd376f4816ee2764517da5e0235514af433164480d7a");
    // An empty key is still a key and gets a suffix; only an absent one leaves the name bare.
    EXPECT_EQ(ClientStoreListSourceStatement("qx", "", nullptr).virtualTableName(),
              "virtual_qx_e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    struct Case {
        std::optional<std::string> phrase;
        std::string text;
        std::vector<std::string> arguments;
    };
    // An absent and an empty phrase both drop the MATCH clause. Otherwise the phrase is split at
    // spaces, and each word is quoted, has its inner quotes doubled and gets a * for prefix
    // search, so a"b becomes "a""b"*. In FTS5 the + requires the words to follow one another.
    for (const auto& c : {Case{std::nullopt, "SELECT count(*) FROM \"virtual_qxCustomers\"", {}},
                          Case{"", "SELECT count(*) FROM \"virtual_qxCustomers\"", {}},
                          Case{"qx a\"b",
                               "SELECT count(*) FROM \"virtual_qxCustomers\" WHERE "
                               "\"virtual_qxCustomers\" MATCH ?",
                               {"\"qx\"* + \"a\"\"b\"*"}}}) {
        const auto made = plain.countQuery(listCount(c.phrase));
        EXPECT_EQ(made.text, c.text);
        EXPECT_EQ(made.arguments, c.arguments);
    }
    const std::string columns =
        "SELECT title, description, status, icon_id, ins_key FROM \"virtual_qxCustomers\"";
    // The two numbers are the start and end of a range: 45 - 20 gives LIMIT 25, and the start is
    // the OFFSET.
    EXPECT_EQ(plain.pageQuery(listPage(20, 45)).text, columns + " LIMIT 25 OFFSET 20;");
    // An empty range still asks for one row, not for LIMIT 0.
    EXPECT_EQ(plain.pageQuery(listPage(7, 7)).text, columns + " LIMIT 1 OFFSET 7;");
    EXPECT_EQ(plain.pageQuery(listPage(0, 5, "qx")).arguments, std::vector<std::string>{"\"qx\"*"});

    // A quote in a name stays inside its one identifier; values travel as arguments, in order.
    const ClientStoreListSourceStatement quoted("qx\"page", std::nullopt, nullptr);
    const auto record = quoted.recordQuery({{"a", "1"}, {"b\"", "2"}});
    EXPECT_EQ(record.text, "SELECT * FROM \"qx\"\"page\" WHERE \"a\" = ? AND \"b\"\"\" = ?;");
    EXPECT_EQ(record.arguments, (std::vector<std::string>{"1", "2"}));
    // Without pairs there is no condition that could single out a record, so the query is refused.
    EXPECT_THROW(quoted.recordQuery({}), std::invalid_argument);
}

TEST(ListDetailKeys, OnlyArraysOfTextObjectsGivePairs) {
    EXPECT_EQ(listDetailKeyPairs(R"([{"qzInsKey": "C-1"}, {"qxId": "7"}])"),
              (ListDetailKeyPairs{{"qzInsKey", "C-1"}, {"qxId", "7"}}));
    // In order: no text, empty text, text that is not JSON, an object outside an array, a value
    // that is a number, and an array in place of an object. All give an empty list instead of an
    // exception.
    for (const std::optional<std::string>& text :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("qx"), std::optional<std::string>(R"({"a": "1"})"),
          std::optional<std::string>(R"([{"a": 1}])"), std::optional<std::string>(R"([["a"]])")}) {
        SCOPED_TRACE(text.value_or("<none>"));
        EXPECT_TRUE(listDetailKeyPairs(text).empty());
    }
}

class ClientStoreListSourceTest : public VeltraTest {
  protected:
    // The member initialisers run before this body, so `source` is made while the tables do not
    // exist yet. Making a source must therefore not depend on them.
    ClientStoreListSourceTest() : sink(CapturingOSLogSink::install()) {
        VKDDatabaseProviderPool::instance()->open();
        auto connection = VKDClientStoreService::shared()->daoProvider()->connection(false);
        std::string rows;
        // Row n is titled "qx item n", has the subtitle qxCity(n % 7) and no status, and refers to
        // the key K-n. The counts and texts expected in the tests follow from this.
        for (int i = 0; i < 30; ++i) {
            const auto n = std::to_string(i);
            rows += std::string(rows.empty() ? "" : ",") + "('qx item " + n + "', 'qxCity" +
                    std::to_string(i % 7) + "', NULL, 'pi pi-user', '[{\"qxKey\": \"K-" + n +
                    "\"}]')";
        }
        // Only K-3 has a record behind its list row, with one column for each type the details
        // have to handle. The UNINDEXED columns are stored but not searched, so a phrase cannot
        // match an icon or a key.
        connection->exec(
            "CREATE TABLE qxCustomers (qxKey TEXT, qxName TEXT, qxAmount REAL, qxCount INTEGER, "
            "qxPhoto BLOB);"
            "INSERT INTO qxCustomers VALUES ('K-3', 'qx item 3', 3.5, 3, x'00');"
            "CREATE VIRTUAL TABLE virtual_qxCustomers USING fts5(title, description, status, "
            "icon_id UNINDEXED, ins_key UNINDEXED);"
            "INSERT INTO virtual_qxCustomers VALUES " +
            rows + ";");
    }
    ~ClientStoreListSourceTest() override {
        VKDDatabaseProviderPool::instance()->close();
        sink->uninstall();
    }
    bool logged(const std::string& text) {
        return sink->waitForEntry(
            [&](const OSLogEntry& entry) { return entry.message.find(text) != std::string::npos; },
            std::chrono::seconds(2));
    }
    static void post(VKDClientStoreEvent event) {
        // The flag passed with the event is true for `started` alone, so every other event
        // describes a run that is over.
        postVKDNotification(std::make_shared<VKDClientStoreDidUpdateStatusNotification>(
            std::make_shared<VKDClientStoreStatus>(event == VKDClientStoreEvent::started, event)));
    }

    std::shared_ptr<CapturingOSLogSink> sink;
    std::shared_ptr<ClientStoreListSource> source =
        ClientStoreListSource::make("qxCustomers", std::nullopt, VKDClientStore::shared());
};

TEST_F(ClientStoreListSourceTest, CountsPagesAndReadsDetailsFromTheStore) {
    EXPECT_EQ(source->count(std::nullopt), 30);
    // The last word matches as a prefix: item 1 and items 10 to 19 make 11.
    EXPECT_EQ(source->count("qx item 1"), 11);
    const auto rows = source->fetch(listPage(20, 40));
    // The range asks for 20 rows, but only rows 20 to 29 exist; a short page is no error.
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0]->title, "qx item 20");
    // Row 20 gives 20 % 7 = 6.
    EXPECT_EQ(rows[0]->subtitle, "qxCity6");
    EXPECT_EQ(rows[0]->status, std::nullopt);
    EXPECT_EQ(rows[0]->icon, "pi pi-user");

    const auto third = source->fetch(listPage(3, 4));
    ASSERT_EQ(third.size(), 1u);
    // The row's reference [{"qxKey": "K-3"}] becomes the condition that finds the one record in
    // qxCustomers.
    const auto details = source->userInfo(*third[0]);
    ASSERT_TRUE(details && details->dictionaryValue());
    const auto& fields = *details->dictionaryValue();
    EXPECT_EQ(*fields.find("qxName")->stringValue(), "qx item 3");
    EXPECT_EQ(*fields.find("qxAmount")->realValue(), 3.5);
    EXPECT_EQ(*fields.find("qxCount")->integerValue(), 3);
    // A blob has no place in the details.
    EXPECT_FALSE(fields.contains("qxPhoto"));
    // A row that is not there, and a reference without pairs.
    EXPECT_FALSE(source->userInfo(ListItemData{"t", {}, {}, {}, R"([{"qxKey": "K-99"}])"}));
    // Nothing can be selected without pairs; the caller gets no details and no exception.
    EXPECT_FALSE(source->userInfo(ListItemData{"t", {}, {}, {}, "[]"}));
    EXPECT_TRUE(logged("Fetch failed with error: "));

    // Queries that fail count nothing and fetch nothing.
    auto connection = VKDClientStoreService::shared()->daoProvider()->connection(false);
    // A single row without a title spoils the whole page: the 30 good rows in the range are not
    // returned either. The row is added this late because it would change the counts above.
    connection->exec("INSERT INTO virtual_qxCustomers VALUES (NULL, 'x', NULL, NULL, '[]');");
    EXPECT_TRUE(source->fetch(listPage(0, 40)).empty());
    EXPECT_TRUE(logged("Fetching failed with error: Failed to get native list title."));
    // No table exists under this name, so the count query itself fails; the result is 0 and a log
    // entry.
    const auto missing =
        ClientStoreListSource::make("qxNobody", std::nullopt, VKDClientStore::shared());
    EXPECT_EQ(missing->count(std::nullopt), 0);
    EXPECT_TRUE(logged("Error occurred while getting records count: "));
}

TEST_F(ClientStoreListSourceTest, APreparationWaitsForARunningSynchronisation) {
    int prepared = 0;
    const auto prepare = [&] {
        source->prepare([&](ErrorPtr error) {
            EXPECT_EQ(error, nullptr);
            ++prepared;
        });
    };
    // Before any run: the store's rows as they are.
    prepare();
    // With no run under way the callback is called before prepare returns, which is why nothing is
    // pumped here.
    EXPECT_EQ(prepared, 1);
    // A source that has seen no event reports `succeeded`, so the first preparation does not wait
    // for a run that may never start.
    EXPECT_EQ(source->lastSyncEvent(), VKDClientStoreEvent::succeeded);

    post(VKDClientStoreEvent::started);
    prepare();
    EXPECT_EQ(prepared, 1);
    post(VKDClientStoreEvent::succeeded);
    EXPECT_EQ(prepared, 2);
    post(VKDClientStoreEvent::started);
    prepare();
    // A failed run still shows what the store holds.
    post(VKDClientStoreEvent::failed);
    EXPECT_EQ(prepared, 3);
    // A waiting callback is used up by the event that ends its run, so a later success does not
    // call it again.
    post(VKDClientStoreEvent::succeeded);
    EXPECT_EQ(prepared, 3);
}

TEST_F(ClientStoreListSourceTest, OfflineAPageOpensTheListOverTheStore) {
    std::shared_ptr<VeltraMobileClient::ApplicationPlugin> plugin =
        std::make_shared<VeltraMobileClient::ApplicationPlugin>();
    // Has to be in place before applicationWillFinishLaunching, so that the launch finds offline
    // use switched on.
    VeltraMobileClient::ApplicationPlugin::setConfigurationSource([] {
        VeltraMobileClient::ConfiguredFeatureSwitches switches;
        switches.offlineEnabled = true;
        return std::optional(switches);
    });
    ASSERT_TRUE(plugin->applicationWillFinishLaunching(*UIApplication::shared(), {}));
    auto window = UIWindow::make(CGRect::make(0, 0, 320, 568));
    window->makeKeyAndVisible();
    const auto component = std::dynamic_pointer_cast<ListComponent>(VKTViewComponent::makeComponent(
        "list", "qxHome",
        VKTJSValue::fromPage(propertyListFromJSON(boost::json::parse(R"({
                "header": {}, "source": {"type": "datapage", "id": "qxCustomers"},
                "content": {"title": {"source": "qxName"}},
                "actions": {"click": [{}]}})")))
            .dictionaryValue()));
    ASSERT_TRUE(component);
    window->setRootViewController(UINavigationController::make(component));
    // The configuration only names a datapage; that the list reads from the client store follows
    // from the offline switch.
    ASSERT_TRUE(std::dynamic_pointer_cast<ClientStoreListSource>(
        component->listDataSource()->dataSource()));
    const auto& list = component->listController();
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        // The parent is checked first, so the table is not asked for its rows until the list has
        // been placed on the screen.
        return list->parentViewController() && list->tableView()->numberOfRowsInSection(0) == 30;
    }));
    std::vector<VKTJSValue> selected;
    // Must listen before the tap, or the selection would go unnoticed.
    listenForUserSelect(*component, selected);
    // Row 3 is the one whose key has a record in qxCustomers, so the selected item can carry its
    // fields.
    list->tableView()->tapRow(3);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].dictionaryValue().at("item").dictionaryValue().at("qxKey").stringValue(),
              "K-3");
    // The screen goes first, then the work it left on the main queue, and only then is the launch
    // undone for the tests that follow.
    window->setRootViewController(nullptr);
    drainMainQueue();
    resetClientPluginLaunch();
}

}  // namespace
