/*
 * Runs custom table definitions through parsing, staging and going live against a real client
 * store, and checks the rows, progress and errors that result. A definition is parsed from JSON,
 * built as a temporary table, filled by batches of operations and then swapped in under its public
 * name. Later batches are staged beside the live rows and stay out of sight until the apply
 * queries run. The fixture's helpers perform those steps, so most table tests begin with one full
 * load. The last test needs no store and checks the model types alone.
 */
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "VeltraOffline/Sources/Database/VKDSQLText.h"
#include "VeltraOffline/Sources/Database/VKDSoftFlags.h"
#include "VeltraOffline/Tests/Database/ClientStoreTestSupport.h"

namespace json = boost::json;

namespace {

// Column order matters here: upsert() supplies its values by position as id, total, city. The
// dotted name is one column, not a nested object, and an index entry may carry a sort direction,
// so name checks have to accept "qxTotal DESC".
const char* ordersDefinition = R"({
    "responsePartType": "createTable",
    "name": "qxOrders",
    "columns": [
        {"name": "qxId", "type": "text", "isKey": true, "maxLength": 40},
        {"name": "qxTotal", "type": "real", "isKey": false},
        {"name": "qxAddress.qxCity", "type": "text", "isKey": false, "isPageProperty": true}
    ],
    "indices": [["qxTotal DESC"], ["qxAddress.qxCity"]]
})";

// Builds operation kind 1 with a full row followed by its key values. The id is copied into the
// row because it is needed again for the key, while city is used once and can be moved.
VKDCUDOperation upsert(std::string id, double total, std::string city, bool last = false) {
    return VKDCUDOperation{1, {{std::string(id)}, {total}, {std::move(city)}}, {id}, last};
}

// Kind 2 carries only the key, both as its row and as its key values; the other columns have no
// entry.
VKDCUDOperation remove(std::string id, bool last = false) {
    return VKDCUDOperation{2, {{std::string(id)}}, {id}, last};
}

}  // namespace

class VKDCustomTablesTest : public ClientStoreTest {
  protected:
    // Progress is read back through getDefault(), so a default synchronization record is set up
    // before each test body runs.
    VKDCustomTablesTest() {
        auto info = daoProvider->synchronizationInfo();
        info->initializeDefault();
    }

    VKDCustomTable definition(const char* text = ordersDefinition) {
        // get_object() does not check the kind of value, so the text must hold a JSON object at
        // its top level.
        return VKDCustomTable::fromJSON(json::parse(text).get_object());
    }

    // A full synchronisation defines the table, fills it and applies it.
    void createLiveTable(const std::vector<VKDCUDOperation>& records) {
        auto table = definition();
        auto temporary = daoProvider->temporaryTables();
        json::array indices;
        for (const auto& index : table.indices) {
            json::array entries;
            for (const auto& entry : index)
                entries.emplace_back(entry);
            indices.push_back(entries);
        }
        temporary->createTemporaryTable(table.tableName, table.columnsJSONRepresentation(),
                                        indices);
        // A failed ASSERT leaves only this helper, not the test that called it, so the test would
        // carry on without a live table.
        ASSERT_TRUE(temporary->isTemporaryTable("qxOrders"));
        // True is passed here and to softTableTransaction because the table is still temporary;
        // the delta tests pass false for both once it is live.
        auto info = daoProvider->schemaInfo(false)->getTableInfo("qxOrders", true);
        daoProvider->customTables(false)->softTableTransaction(*info, records, true);
        // Removal comes before applying because it drops tables by their src_ prefix, which the
        // new live table also carries. One transaction holds all three steps, so the swap happens
        // whole or not at all.
        VKDClientStoreStorageManager(daoProvider).inTransaction([&] {
            temporary->removeLiveCustomTables();
            temporary->applyTemporaryCustomTables();
            daoProvider->schemaInfo(false)->applySoftTransaction();
        });
    }

    // Reads through the public name, as a reader would. std::to_string writes six decimals, so
    // 11.5 appears as "11.500000", and the sort by id keeps comparisons stable.
    std::vector<std::string> view() {
        std::vector<std::string> rows;
        auto statement = daoProvider->connection(false)->prepare(
            "SELECT \"qxId\", \"qxTotal\" FROM \"qxOrders\" ORDER BY \"qxId\"");
        while (statement->step())
            rows.push_back(*statement->column<std::optional<std::string>>(0) + "=" +
                           std::to_string(statement->column<double>(1)));
        return rows;
    }

    // Makes staged changes visible by running the deletion queries and then the update queries on
    // src_qxOrders, the table behind the public name.
    void applyDelta() {
        auto storage = daoProvider->generic(false);
        for (const auto& sql : VKDCustomTableQueryBuilder::applyDeletedItemsQuery(
                 std::vector<std::string>{"src_qxOrders"}, 1))
            storage->connection()->exec(sql);
        for (const auto& sql : VKDCustomTableQueryBuilder::applyUpdatedItemsQuery(
                 std::vector<std::string>{"src_qxOrders"}, 0, 2))
            storage->connection()->exec(sql);
    }
};

TEST_F(VKDCustomTablesTest, ATableIsCreatedFromItsDefinitionAndFilledThroughBatches) {
    // O-1 is written twice and O-2 is written then removed within one batch, so only O-1 with its
    // later total, 11.5, may remain.
    createLiveTable({upsert("O-1", 10.5, "Leiden"), upsert("O-2", 20, "Delft"),
                     upsert("O-1", 11.5, "Leiden"), remove("O-2", true)});
    EXPECT_EQ(view(), (std::vector<std::string>{"O-1=11.500000"}));
    EXPECT_EQ(
        count(
            "SELECT count(*) FROM sqlite_master WHERE type='index' AND name GLOB 'qxOrders_idx*'"),
        3);
    // The recorded size is 3 although one row is visible, so it must not be read as a count of
    // live rows.
    EXPECT_EQ(daoProvider->schemaInfo(false)->getTableSize("qxOrders"), 3);
    auto progress = daoProvider->synchronizationInfo()->getDefault();
    EXPECT_EQ(progress.completedItemNumber, 2u);  // the table creation and the batch
    EXPECT_FALSE(progress.currentCUDKey);
}

// The repeated key spans two transactions: O-1 is staged as 2, then as 3 by the batch marked last.
// Applying must give 3 for O-1 and still bring in O-2 from the first batch.
TEST_F(VKDCustomTablesTest, ADeltaUpsertingOneKeyTwiceStagesOnlyTheLatestRow) {
    createLiveTable({upsert("O-1", 1, "A", true)});
    auto info = daoProvider->schemaInfo(false)->getTableInfo("qxOrders", false);
    auto dao = daoProvider->customTables(false);
    dao->softTableTransaction(*info, {upsert("O-1", 2, "B"), upsert("O-2", 5, "C")}, false);
    dao->softTableTransaction(*info, {upsert("O-1", 3, "D", true)}, false);
    EXPECT_EQ(view(), (std::vector<std::string>{"O-1=1.000000"}));  // readers still see the old row
    EXPECT_EQ(daoProvider->synchronizationInfo()->getDefault().currentCUDKey, std::nullopt);
    applyDelta();
    EXPECT_EQ(view(), (std::vector<std::string>{"O-1=3.000000", "O-2=5.000000"}));
}

TEST_F(VKDCustomTablesTest, AFailingBatchLeavesNoRecordAndNoProgress) {
    createLiveTable({upsert("O-1", 1, "A", true)});
    auto info = daoProvider->schemaInfo(false)->getTableInfo("qxOrders", false);
    auto before = daoProvider->synchronizationInfo()->getDefault().completedItemNumber;
    // With neither row nor key values, the key cannot be built. It follows a valid O-5 in the
    // batch, so the test shows that work already done is undone: src_qxOrders keeps its single
    // row, O-1.
    VKDCUDOperation shortRow{1, {}, {}, true};
    auto message = thrownMessage([&] {
        daoProvider->customTables(false)->softTableTransaction(
            *info, {upsert("O-5", 1, "X"), shortRow}, false);
    });
    EXPECT_EQ(message,
              "Failed to execute soft table transaction Cannot prepare key. Data row "
              "mismatch with key column index.");
    EXPECT_EQ(count("SELECT count(*) FROM src_qxOrders"), 1);
    EXPECT_EQ(daoProvider->synchronizationInfo()->getDefault().completedItemNumber, before);
    EXPECT_EQ(thrownMessage([&] {
                  daoProvider->customTables(false)->softTableTransaction(*info, {}, false);
              }),
              "Empty batchCUD array.");
}

TEST_F(VKDCustomTablesTest, HostileNamesFromASyncPartAreRefusedBeforeAnythingRuns) {
    // Each text puts the bad name in a different place: table, column, index entry, and finally
    // SQLite's reserved sqlite_ prefix.
    const char* hostile[] = {
        R"({"name": "x\"; DROP TABLE offline_storage; --", "columns": [], "indices": []})",
        R"({"name": "qxT", "columns": [{"name": "a]; DROP TABLE queue; --", "type": "text", "isKey": true}], "indices": []})",
        R"({"name": "qxT", "columns": [{"name": "a", "type": "text", "isKey": true}], "indices": [["a; DELETE FROM info"]]})",
        R"({"name": "sqlite_master", "columns": [], "indices": []})",
    };
    for (const char* text : hostile) {
        auto message = thrownMessage([&] { definition(text); });
        // rfind from position 0 can match only at the start, so this is a prefix test; a message
        // without the prefix gives npos and fails.
        EXPECT_EQ(message.rfind("Invalid ", 0), 0u) << text;
    }
    // The builders refuse too, whatever reached them.
    auto tablesBefore = count("SELECT count(*) FROM sqlite_master");
    // These columns are valid and go straight to the builder, bypassing fromJSON, so a refusal can
    // come only from the table name or the index entry.
    json::array columns{json::object{{"name", "a"}, {"type", "text"}, {"isKey", true}}};
    EXPECT_NE(thrownMessage([&] {
                  daoProvider->temporaryTables()->createTemporaryTable("x\"; DROP TABLE queue; --",
                                                                       columns, {});
              }),
              "");
    EXPECT_NE(thrownMessage([&] {
                  daoProvider->temporaryTables()->createTemporaryTable(
                      "qxT", columns,
                      // One index of one entry (a lone array inside braces would be copied).
                      json::array{json::value(json::array{"a); DROP TABLE queue; --"})});
              }),
              "");
    // Unchanged counts show that the refusals left no table, schema record or progress behind.
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master"), tablesBefore);
    EXPECT_EQ(count("SELECT count(*) FROM schema_info"), 0);
    EXPECT_EQ(daoProvider->synchronizationInfo()->getDefault().completedItemNumber, 0u);
}

TEST_F(VKDCustomTablesTest, OnlyTablesWithTheExactSourcePrefixAreDroppedAsOrphans) {
    auto connection = daoProvider->connection(false);
    // In a LIKE pattern the underscore matches any one character and ASCII case is ignored, so
    // 'src_%' would match all four names. Only src_old has the literal prefix.
    for (const char* name : {"src_old", "srcx", "SRC_upper", "srcAbc"})
        connection->exec(std::string("CREATE TABLE \"") + name + "\" (a)");
    daoProvider->temporaryTables()->removeLiveCustomTables();
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE name = 'src_old'"), 0);
    EXPECT_EQ(
        count("SELECT count(*) FROM sqlite_master WHERE name IN ('srcx', 'SRC_upper', 'srcAbc')"),
        3);
}

TEST_F(VKDCustomTablesTest, MetadataIsStagedAppliedAndRejected) {
    auto dao = daoProvider->customTables(false);
    dao->upsertMetadata({"qxOrders", "S1"});
    dao->applyMetadata();
    // Two stagings of one name follow the applied S1. Reads must keep returning S1 before and
    // after the rejection, and the later S4 must apply normally, with nothing left of S2 or S3.
    dao->upsertMetadata({"qxOrders", "S2"});
    dao->upsertMetadata({"qxOrders", "S3"});
    EXPECT_EQ(dao->metadata().metadata, (std::vector<VKDCustomTableMetadata>{{"qxOrders", "S1"}}));
    dao->rejectMetadata();
    EXPECT_EQ(dao->metadata().metadata, (std::vector<VKDCustomTableMetadata>{{"qxOrders", "S1"}}));
    dao->upsertMetadata({"qxOrders", "S4"});
    dao->applyMetadata();
    EXPECT_EQ(json::serialize(dao->metadata().jsonRepresentation()),
              R"({"qxOrders":{"ctip":"S4"}})");
}

TEST(VKDCustomTableModelTest, DefinitionsAreReadStrictly) {
    struct Case {
        const char* json;
        const char* message;
    };
    // Values of the wrong kind are refused, not converted: a number as an index entry or "yes" for
    // isKey fails. Messages are compared whole, so even a final full stop counts.
    const Case cases[] = {
        {R"({"columns": [], "indices": []})", "Invalid or missing CustomTable \"name\" param."},
        {R"({"name": "t"})", "Invalid or missing CustomTable \"columns\" param."},
        {R"({"name": "t", "columns": [], "indices": [[1]]})",
         "Invalid or missing CustomTable \"indices\" param."},
        {R"({"name": "t", "columns": [{"name": "a", "type": "dateTime", "isKey": true}], "indices": []})",
         "Unsupported custom table \"type\" type parameter."},
        {R"({"name": "t", "columns": [{"name": "a", "type": "text", "isKey": "yes"}], "indices": []})",
         "Invalid or missing CustomTableColumn \"isKey\" param"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            thrownMessage([&] { VKDCustomTable::fromJSON(json::parse(c.json).get_object()); }),
            c.message)
            << c.json;
    auto column = VKDCustomTableColumn::fromJSON(
        json::parse(R"({"name": "a", "type": "text", "isKey": true})").get_object());
    // The comparison is on text, so member order counts, and optional members absent from the
    // input, such as maxLength, must not be written out.
    EXPECT_EQ(json::serialize(column.jsonRepresentation()),
              R"({"name":"a","type":"text","isKey":true})");
    VKDCustomTableInfo info(
        "t",
        R"([{"name":"A","type":"text","isKey":true},{"name":"B","type":"real","isKey":false},{"name":"C","type":"number","isKey":true}])",
        "", false);
    // Positions count from zero over all columns, not just the keys: A is 0 and C is 2, with the
    // non-key B skipped.
    EXPECT_EQ(info.keyColumnsIndexes(), (std::vector<std::size_t>{0, 2}));
    EXPECT_TRUE(info.indices().empty());
}
