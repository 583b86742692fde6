/*
 * Indexes three sample cases for full text search and checks what the index answers. The fixture
 * writes the cases through a temporary table and applies it, so the tests start from a filled
 * table. A configuration parsed from JSON then goes to the search index object, which builds the
 * virtual table, and the tests query that table directly on the connection. Later tests change the
 * source rows to see the index follow, and feed in configurations that must be refused.
 */
#include <boost/json/parse.hpp>

#include "VeltraOffline/Sources/Database/VKDSearchIndexQueryBuilder.h"
#include "VeltraOffline/Tests/Database/ClientStoreTestSupport.h"

namespace json = boost::json;

namespace {

// The first three columns are unindexed, so a MATCH looks only in content, title and description.
// The apostrophe in the category class checks that the text reaches the SQL as a literal, since
// unescaped it would end the string early.
const char* configurationText = R"({
    "responsePartType": "SearchConfiguration",
    "name": "search_index",
    "module": {"name": "fts5", "arguments": {
        "columns": [{"name": "ins_key", "isUnindexed": true}, {"name": "cid", "isUnindexed": true},
                    {"name": "source", "isUnindexed": true}, {"name": "content"},
                    {"name": "title"}, {"name": "description"}],
        "options": [{"name": "prefix", "value": "1 2"}, {"name": "tokenize", "value": "unicode61"}]}},
    "sourceTables": [{"name": "qxCases", "categoryClass": "Case's class", "titleSource": "qxLabel",
                      "descriptionSource": "qxStatus", "indexedColumns": ["qxLabel", "qxStatus"]}]
})";

// The values stand in the column order of the table: id, label, status. The id is also the key, so
// it is copied into both lists while the other two are moved. The final operation of a batch
// passes true for last.
VKDCUDOperation upsert(std::string id, std::string label, std::string status, bool last = false) {
    return VKDCUDOperation{1, {{id}, {std::move(label)}, {std::move(status)}}, {id}, last};
}

}  // namespace

// Each test starts with C-1, C-2 and a third case whose key needs escaping in JSON.
class VKDSearchIndexTest : public ClientStoreTest {
  protected:
    VKDSearchIndexTest() {
        daoProvider->synchronizationInfo()->initializeDefault();
        auto temporary = daoProvider->temporaryTables();
        json::array columns{json::object{{"name", "qxId"}, {"type", "text"}, {"isKey", true}},
                            json::object{{"name", "qxLabel"}, {"type", "text"}, {"isKey", false}},
                            json::object{{"name", "qxStatus"}, {"type", "text"}, {"isKey", false}}};
        // The table must exist before its info is looked up and rows are written to it. Here the
        // lookup passes true, as the table is still temporary; after it has been applied, the
        // delta test passes false.
        temporary->createTemporaryTable("qxCases", columns, {});
        auto info = daoProvider->schemaInfo(false)->getTableInfo("qxCases", true);
        daoProvider->customTables(false)->softTableTransaction(
            *info,
            {upsert("C-1", "Water waste", "open"), upsert("C-2", "Wall repair", "closed"),
             upsert("Q\"uote\\d", "Window", "open", true)},
            true);
        temporary->applyTemporaryCustomTables();
        daoProvider->schemaInfo(false)->applySoftTransaction();
    }

    // get_object does not check the kind of the value, so the text must hold an object at its top
    // level.
    VKDSearchConfiguration configuration() {
        return VKDSearchConfiguration::fromJSON(json::parse(configurationText).get_object());
    }

    // Gives the keys of the matching rows, best match first. The match text is a whole FTS5
    // expression: "wa" in double quotes followed by * finds words that begin with wa.
    std::vector<std::string> search(const std::string& match) {
        std::vector<std::string> keys;
        auto statement = daoProvider->connection(false)->prepare(
            "SELECT ins_key, title FROM virtual_search_index WHERE virtual_search_index MATCH ? "
            "ORDER BY rank");
        // Parameters count from 1, but columns count from 0.
        statement->bind(match, 1);
        while (statement->step())
            keys.push_back(*statement->column<std::optional<std::string>>(0));
        return keys;
    }
};

TEST_F(VKDSearchIndexTest, AStagedConfigurationBuildsAnIndexThatAnswersPrefixQueriesByRank) {
    auto dao = daoProvider->searchIndex();
    dao->stage(configuration());
    auto staged = dao->getStagedSearchConfigurations();
    ASSERT_EQ(staged.size(), 1u);
    // Reading the staged configurations also takes them, so a second read finds none.
    EXPECT_TRUE(dao->getStagedSearchConfigurations().empty());
    dao->updateSearchIndex(staged.front());
    // "wa" matches both; the first case holds it twice, so it ranks first.
    EXPECT_EQ(search("\"wa\"*"),
              (std::vector<std::string>{R"([{"qxId":"C-1"}])", R"([{"qxId":"C-2"}])"}));
    // The key is JSON inside the index, so the quote and the backslash of the id each gain a
    // backslash.
    EXPECT_EQ(search("\"win\"*"), (std::vector<std::string>{R"([{"qxId":"Q\"uote\\d"}])"}));
    EXPECT_EQ(count("SELECT count(*) FROM schema_info WHERE tableName = 'virtual_search_index' AND "
                    "virtual = '1' AND softflag = 0"),
              1);
}

// Quoted arguments inside an option's value reach FTS5 as it reads them, a doubled quote too.
TEST_F(VKDSearchIndexTest, AnOptionValueWithQuotedArgumentsBuildsTheIndex) {
    std::string text = configurationText;
    const std::string plain = R"("value": "unicode61")";
    // Inside the quoted argument a doubled quote stands for one, so the extra token characters are
    // -, ' and _. The searched text must match the configuration to the space: were it not found,
    // replace would throw.
    text.replace(text.find(plain), plain.size(), R"("value": "unicode61 tokenchars '-''_'")");
    daoProvider->searchIndex()->updateSearchIndex(
        VKDSearchConfiguration::fromJSON(json::parse(text).get_object()));
    EXPECT_EQ(count("SELECT count(*) FROM virtual_search_index"), 3);
}

TEST_F(VKDSearchIndexTest, TriggersFollowAppliedDeltasAndASecondConfigurationReplacesTheIndex) {
    auto dao = daoProvider->searchIndex();
    dao->updateSearchIndex(configuration());
    auto info = daoProvider->schemaInfo(false)->getTableInfo("qxCases", false);
    // C-2 is already in the table and gets a new label, while C-3 is new, so one batch covers both
    // a change and an insertion.
    daoProvider->customTables(false)->softTableTransaction(
        *info, {upsert("C-2", "Wallpaper", "open"), upsert("C-3", "Warehouse fire", "open", true)},
        false);
    auto connection = daoProvider->connection(false);
    // These statements touch only the source table. Nothing calls updateSearchIndex in between, so
    // what the searches below find can only come from the triggers.
    connection->exec(VKDCustomTableQueryBuilder::applyDeletedItemsQuery("src_qxCases", 1));
    connection->exec(VKDCustomTableQueryBuilder::applyUpdatedItemsQuery("src_qxCases", 0, 2));
    EXPECT_EQ(search("\"wallp\"*"), (std::vector<std::string>{R"([{"qxId":"C-2"}])"}));
    // The old label of C-2 was "Wall repair". Finding nothing shows that its old entry went away,
    // and not just that a new one was added.
    EXPECT_TRUE(search("\"repair\"*").empty());
    EXPECT_EQ(search("\"wareh\"*"), (std::vector<std::string>{R"([{"qxId":"C-3"}])"}));
    // The server sends the configuration again: it is rebuilt inside the same transaction.
    VKDClientStoreStorageManager(daoProvider).inTransaction([&] {
        dao->updateSearchIndex(configuration());
    });
    // Three cases from the fixture plus C-3 make 4; C-2 was changed, not added. Rows left from the
    // first build would raise the count.
    EXPECT_EQ(count("SELECT count(*) FROM virtual_search_index"), 4);
    // The rebuild must replace the triggers of the first build too, or their number would grow
    // with each configuration.
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM schema_info WHERE tableName = 'virtual_search_index'"),
              1);
}

TEST(VKDSearchConfigurationTest, ConfigurationsAreValidatedAndRoundTrip) {
    struct Case {
        const char* json;
        const char* message;
    };
    // The source tables are empty throughout, so each refusal comes from the module part. Module
    // and option names stand unquoted in the SQL, as the statement at the end shows, so a name
    // with other characters has to be refused.
    const Case cases[] = {
        {R"({"name": "i", "module": "fts5", "sourceTables": []})",
         "Invalid or missing SearchConfiguration \"module\" param"},
        {R"({"name": "i", "module": {"name": "fts5", "arguments": {"columns": []}}, "sourceTables": []})",
         "Invalid or missing SearchConfigurationModule \"options\" param"},
        {R"({"name": "i", "module": {"name": "fts5); DROP TABLE queue; --", "arguments": {"columns": [], "options": []}}, "sourceTables": []})",
         "Invalid search module name: fts5); DROP TABLE queue; --"},
        {R"({"name": "i", "module": {"name": "fts5", "arguments": {"columns": [], "options": [{"name": "prefix=1'); --", "value": "x"}]}}, "sourceTables": []})",
         "Invalid search option name: prefix=1'); --"},
        // A quote that FTS5 would read as an unterminated literal, or where a bareword belongs.
        {R"({"name": "i", "module": {"name": "fts5", "arguments": {"columns": [], "options": [{"name": "tokenize", "value": "unicode61 tokenchars '"}]}}, "sourceTables": []})",
         "Invalid search option value: unicode61 tokenchars '"},
        {R"({"name": "i", "module": {"name": "fts5", "arguments": {"columns": [], "options": [{"name": "tokenize", "value": "unicode61 tokenchars '-'_'"}]}}, "sourceTables": []})",
         "Invalid search option value: unicode61 tokenchars '-'_'"},
        {R"({"name": "i", "module": {"name": "fts5", "arguments": {"columns": [], "options": [{"name": "tokenize", "value": "porter\"unicode61"}]}}, "sourceTables": []})",
         "Invalid search option value: porter\"unicode61"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(thrownMessage(
                      [&] { VKDSearchConfiguration::fromJSON(json::parse(c.json).get_object()); }),
                  c.message)
            << c.json;
    auto configuration =
        VKDSearchConfiguration::fromJSON(json::parse(configurationText).get_object());
    // The title and description sources become two mappings, the title first.
    ASSERT_EQ(configuration.sourceTables.front().mapping.size(), 2u);
    EXPECT_EQ(configuration.sourceTables.front().mapping[0].column, "title");
    EXPECT_EQ(VKDSearchConfiguration::fromJSON(configuration.jsonRepresentation()), configuration);
    // Option values and category texts are literals, whatever they hold.
    auto sql = VKDSearchIndexQueryBuilder::createVirtualTableQuery(
        "virtual_x", VKDSearchConfigurationModule{
                         "fts5", {{"a", false}}, {{"tokenize", "x'); DROP TABLE queue; --"}}});
    // The quote in the value is doubled, so the literal runs on to the last quote and the DROP
    // TABLE stays text within it.
    EXPECT_EQ(sql,
              "CREATE VIRTUAL TABLE \"virtual_x\" USING fts5(\"a\", tokenize = 'x''); DROP TABLE "
              "queue; --');");
}
