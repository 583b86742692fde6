// The SQL built from a data page's report definition: its layout, quoted identifiers and one
// "?" per value in order; the filter translation by data type; refused store data; the rows read
// back as typed text.

#include <gtest/gtest.h>

#include "Orvane/OfflineAPI/Sql/DataPageExecutor.h"
#include "Orvane/OfflineAPI/Utils/PageValues.h"
#include "Orvane/Tests/OfflineAPI/OfflineTestSupport.h"
#include "Platform/Foundation/JSONString.h"
#include "TestSupport/VeltraTest.h"

namespace orvane::testing {
namespace {

using offline::DataPage;
using offline::decodePage;
using offline::sql::AssembledQuery;
using offline::sql::QueryBuilderFactory;
using offline::sql::SortBy;

// Turns data page definitions into SQL against an in-memory store double and compares the text,
// the bound values or the failure message exactly. A page comes either from the loaded fixture or
// from JSON that linesWith() assembles, then passes through build(), which awaits the query
// builder factory and returns a query or a failure text. whereClauseOf() shortens that result to
// one line for the table-driven filter test. The store must be filled before tree.root() is first
// called, because that call creates the tree and waits for its first synchronisation. The last
// test skips the builder and feeds prepared rows straight to the result reader.
class OfflineQueryTest : public VeltraTest {
  protected:
    // Members are constructed before this body runs, so both exist here, and the store is filled
    // before build() first asks for tree.root().
    OfflineQueryTest() { load(*tree.store, fixture); }

    DataPage storedPage() {
        // The first item of this type wins. The result is decoded anew on each call, so a test may
        // change its page freely.
        for (const auto& item : fixture.items) {
            if (item.type == "DATA-PAGE-RULE")
                return decodeJson<DataPage>(item.content);
        }
        // Throwing stops the test at once; an empty page would instead fail later with a
        // misleading builder message.
        throw std::logic_error("no data page");
    }

    // The query, or the builder's failure as "Kind: message".
    std::variant<AssembledQuery, std::string> build(DataPage page, std::string parameters,
                                                    std::vector<SortBy> sortBy = {}) {
        // The try spans both creating the builders and build(), so a failure in either step
        // reaches the test in the same text form. Exceptions that are not a Throwable pass through
        // to the test framework.
        try {
            auto builders = test::awaitTask(
                QueryBuilderFactory(tree.root()->io())
                    .createDataPageQueryBuilders(std::move(page), {decodePage(parameters)},
                                                 std::move(sortBy)));
            // Only the first builder is used, which is enough for linesWith(), whose pages have a
            // single source.
            return builders.begin()->second->build();
        } catch (const Throwable& e) {
            // A failure without a message still gives its kind, followed by a colon and a space.
            return std::string(e.name()) + ": " + e.message().value_or("");
        }
    }

    // A page over the order lines with these filters, logic and declared parameters.
    DataPage linesWith(const std::string& filters, const std::string& logic,
                       const std::string& declared = "[]") {
        // The filters and declared parameters are pasted in as raw JSON, so callers must pass
        // complete arrays. The logic is plain text and is escaped by jsonString(). The page has no
        // joins, so the bound values are those of the filters followed by the class name.
        return decodeJson<DataPage>(
            R"({"name":"t","sources":[{"useImplementationClass":false,"associations":[],
            "fields":[{"isAssociation":false,"name":".qyLineID","isFunction":false}],"filters":)" +
            filters +
            R"(,"joins":[],"implementationClassName":"QX-Data-OrderLine","filterLogic":)" +
            jsonString(logic) + R"(,"dataTransformName":"","dataSourceParameters":[],
            "usesParametersPage":false,"declaredParameters":)" +
            declared + R"(,"qyRuleName":"t"}]})");
    }

    // Kept after loading because storedPage() reads the page definition from these items, not from
    // the store.
    OfflineCaseFixture fixture = OfflineCaseFixture::make();
    OfflineTree tree;
};

// Everything is off by default, so a case names just the flag it turns on with a designated
// initialiser.
struct ReportFilterFlags {
    bool useNullIfEmpty = false;
    bool caseInsensitive = false;
    bool rightFunction = false;
};

// The dataType is always left empty, so the conversions seen in the tests, such as "007" bound as
// 7, cannot come from the filter's own type. Label, operands and operation are escaped, which lets
// a test pass quotes or control characters.
std::string reportFilterJSON(const std::string& label, const std::string& left,
                             const std::string& op, const std::string& right,
                             ReportFilterFlags flags = {}) {
    auto flag = [](bool value) { return value ? "true" : "false"; };
    return R"({"isAssociation":false,"leftOperand":)" + jsonString(left) +
           R"(,"isLeftOperandAFunction":false,"isRightOperandAFunction":)" +
           flag(flags.rightFunction) + R"(,"dataType":"","rightOperand":)" + jsonString(right) +
           R"(,"operation":)" + jsonString(op) + R"(,"label":)" + jsonString(label) +
           R"(,"associationClassName":"","associationName":"","useNullIfEmpty":)" +
           flag(flags.useNullIfEmpty) + R"(,"caseInsensitive":)" + flag(flags.caseInsensitive) +
           "}";
}

// The name is inserted without escaping, so it must not hold quotes or backslashes. The "required"
// key is left out unless it is true, so the optional cases also cover its absence.
std::string declaredParameterJSON(const std::string& name, bool required = false) {
    return R"({"name":")" + name + R"(","type":"Text","defaultValue":"")" +
           (required ? R"(,"required":true)" : "") + "}";
}

// The condition of the WHERE clause alone, and the values, as one line.
std::string whereClauseOf(const std::variant<AssembledQuery, std::string>& built) {
    // A failure is returned as it stands, so one expected string per case can describe either
    // outcome.
    if (const auto* failure = std::get_if<std::string>(&built))
        return *failure;
    const auto& query = std::get<AssembledQuery>(built);
    const std::string& sql = query.sqlQuery;
    // The searched text is 12 characters long: seven for "WHERE (", one line break and four
    // spaces. The sum is therefore the index of the condition's first character. This relies on
    // the builder's exact layout, so a change of indentation there must be matched here.
    const std::size_t from = sql.find("WHERE (\n    ") + 12;
    // The condition is on one line and the class condition starts on the next with the same
    // indent, so this line break ends it. An empty condition gives an empty text.
    const std::size_t to = sql.find("\n    ", from);
    std::string line = sql.substr(from, to - from) + " |";
    for (const auto& value : query.parameterList)
        line += " " + value;
    return line;
}

TEST_F(OfflineQueryTest, TheDataPageRendersInItsLayoutWithQuotedNamesAndBoundValues) {
    auto built = build(
        storedPage(), R"({"status":"open","since":"2024-03-01T10:00:00.000 GMT","category":"ool"})",
        {SortBy{"qyLineID", "ASC"}});
    // The streamed std::get is evaluated only when the assertion fails, which is when the variant
    // does hold the text; on success it would throw.
    ASSERT_TRUE(std::holds_alternative<AssembledQuery>(built)) << std::get<std::string>(built);
    const auto& query = std::get<AssembledQuery>(built);
    // The comparison is exact, including the space after SELECT and the one after the last column.
    // ORDER BY uses the one-based position of the sorted column, so qyLineID becomes 1. The
    // "contains" filter adds its percent signs in SQL, which leaves the bound value as plain
    // "ool".
    EXPECT_EQ(query.sqlQuery, R"(SELECT 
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
    ((LOWER("PC0"."qyStatus") = LOWER(?)) AND ((DATETIME("PC0"."qyCreated"/1000, 'unixepoch') >= DATETIME(?/1000, 'unixepoch')) AND ("P"."qyCategory" LIKE '%' || ? || '%')))
    AND ("PC0"."qxobjclass" = ?)
  )
  ORDER BY 1 ASC)");
    // The values follow the placeholders from top to bottom: two classes in the join, three filter
    // values, then the class in WHERE, six in all. The "since" text is bound as epoch
    // milliseconds, 1709287200000 for 10:00 on 2024-03-01, which is why the SQL divides by 1000.
    EXPECT_EQ(query.parameterList,
              (std::vector<std::string>{"QX-Data-Product", "QX-Data-OrderLine", "open",
                                        "1709287200000", "ool", "QX-Data-OrderLine"}));
    // Indexes count from zero, so 7 is the qzPVStream column. qyNote is not selected by itself; it
    // points to that shared column and is marked as not optimized.
    EXPECT_EQ(query.propertyToColumn.get("qyNote")->index, 7);
    EXPECT_FALSE(query.propertyToColumn.get("qyNote")->isOptimized);
    // A joined property keeps its alias prefix both as the key and as the column name.
    EXPECT_EQ(query.propertyToColumn.get("P.qyName")->columnName, "P.qyName");
}

TEST_F(OfflineQueryTest, FiltersTranslateByTheirDataType) {
    struct Case {
        std::string filters;
        std::string logic;
        std::string parameters;
        std::string declared;
        std::string where;
    };
    // The single quotes belong to the value: the expected lists below show 'o' bound with them.
    const std::string a = reportFilterJSON("A", ".qyStatus", "=", "'o'");
    // Declared but not required, so a case may leave out its value without a failure.
    const std::string optional = "[" + declaredParameterJSON("city") + "]";
    // An optional parameter without a value removes its filter, so "A OR B" shrinks to A alone.
    // With useNullIfEmpty the filter becomes IS NULL and binds nothing, even for "!=". A required
    // parameter given as the JSON number 7 counts as missing, and labels match by exact case.
    // Values are normalised by column: "007" becomes 7, "5" becomes 5.0 for the price, "True"
    // becomes 1, and "083000" becomes 30600000, that is 30600 seconds in milliseconds. Text that
    // does not fit the column, such as 7.5 for a whole number, fails.
    const Case cases[] = {
        {"[" + a + "," + reportFilterJSON("B", ".qyStatus", "=", "Param.city") + "]", "A OR B",
         "{}", optional, R"(("PC0"."qyStatus" = ?) | 'o' QX-Data-OrderLine)"},
        {"[" + a + "," +
             reportFilterJSON("B", ".qyStatus", "!=", "Param.city", {.useNullIfEmpty = true}) + "]",
         "A OR B", "{}", optional,
         R"((("PC0"."qyStatus" = ?) OR ("PC0"."qyStatus" IS NULL)) | 'o' QX-Data-OrderLine)"},
        {"[" + a + "," + reportFilterJSON("B", ".qyQuantity", ">", "3") + "," +
             reportFilterJSON("C", ".qyPrice", "<", "5") + "]",
         "(A OR B) AND C", "{}", "[]",
         R"(((("PC0"."qyStatus" = ?) OR ("PC0"."qyQuantity" > ?)) AND ("PC0"."qyPrice" < ?)) | 'o' 3 5.0 QX-Data-OrderLine)"},
        {"[" + reportFilterJSON("A", ".qyStatus", "=", "Param.city") + "]", "A", R"({"city":7})",
         "[" + declaredParameterJSON("city", true) + "]",
         R"(QueryBuilderException: Not found value for required parameter "city")"},
        {"[" + reportFilterJSON("A", ".qyStatus", "=", "Param.city") + "]", "A", "{}", "[]",
         R"(QueryBuilderException: Not found parameter declaration for parameter "city")"},
        {"[" + a + "]", "a", "{}", "[]",
         R"(QueryBuilderException: Not found filter definition for filter label "a")"},
        {"[" +
             reportFilterJSON("A", ".qyStatus", "STARTSWITH", "Param.city",
                              {.caseInsensitive = true}) +
             "]",
         "A", R"({"city":"Tr"})", optional,
         R"((LOWER("PC0"."qyStatus") LIKE LOWER(?) || '%') | Tr QX-Data-OrderLine)"},
        {"[" + reportFilterJSON("A", ".qyQuantity", "=", "007") + "]", "A", "{}", "[]",
         R"(("PC0"."qyQuantity" = ?) | 7 QX-Data-OrderLine)"},
        {"[" + reportFilterJSON("A", ".qyQuantity", "=", "7.5") + "]", "A", "{}", "[]",
         "QueryBuilderException: Unsupported 7.5 value for operation: ="},
        {"[" + reportFilterJSON("A", ".qyShipped", "=", "Param.city") + "]", "A",
         R"({"city":"True"})", optional, R"(("PC0"."qyShipped" = ?) | 1 QX-Data-OrderLine)"},
        {"[" + reportFilterJSON("A", ".qyShipped", "=", "Param.city") + "]", "A",
         R"({"city":"yes"})", optional,
         "QueryBuilderException: Unsupported operand: yes for type: Boolean"},
        {"[" + reportFilterJSON("A", ".qyDelivery", ">=", "Param.city") + "]", "A",
         R"({"city":"2024-03-01"})", optional,
         R"((DATE("PC0"."qyDelivery"/1000, 'unixepoch') >= DATE(?/1000, 'unixepoch')) | 1709251200000 QX-Data-OrderLine)"},
        {"[" + reportFilterJSON("A", ".qySlot", "<", "Param.city") + "]", "A",
         R"({"city":"083000"})", optional,
         R"((TIME("PC0"."qySlot"/1000, 'unixepoch') < TIME(?/1000, 'unixepoch')) | 30600000 QX-Data-OrderLine)"},
        {"[" + reportFilterJSON("A", ".qyStatus", "contains", "x") + "]", "A", "{}", "[]",
         R"(("PC0"."qyStatus" LIKE '%' || ? || '%') | x QX-Data-OrderLine)"},
        {"[" + reportFilterJSON("A", ".qyStatus", "LIKE", "x") + "]", "A", "{}", "[]",
         "QueryBuilderException: Unsupported operation: LIKE for type TEXT"},
        {"[" + reportFilterJSON("A", ".qyStatus", "IS NOT NULL", "") + "]", "A", "{}", "[]",
         R"(("PC0"."qyStatus" IS NOT NULL) | QX-Data-OrderLine)"},
        {"[" + reportFilterJSON("A", ".qyStatus", "=", "x", {.rightFunction = true}) + "]", "A",
         "{}", "[]", "QueryBuilderException: Not supported function in any operand definition"},
    };
    // The filters and logic are printed on a mismatch because the cases have no names of their
    // own.
    for (const auto& c : cases)
        EXPECT_EQ(whereClauseOf(build(linesWith(c.filters, c.logic, c.declared), c.parameters)),
                  c.where)
            << c.filters << " " << c.logic;
}

TEST_F(OfflineQueryTest, LiteralsTravelBoundWhateverTheyHold) {
    using namespace std::string_literals;
    // The s suffix makes a std::string of the full literal length. Without it the text would end
    // at the embedded zero character and "end" would never be tested.
    const std::string hostile = "it's') OR 1=1; --\0end"s;
    auto built =
        build(linesWith("[" + reportFilterJSON("A", ".qyStatus", "=", hostile) + "]", "A"), "{}");
    ASSERT_TRUE(std::holds_alternative<AssembledQuery>(built)) << std::get<std::string>(built);
    const auto& query = std::get<AssembledQuery>(built);
    // No part of the literal may reach the statement; a placeholder stands in its place.
    EXPECT_EQ(query.sqlQuery.find("1=1"), std::string::npos);
    // The page has no joins, so the filter's value is the first one bound. It must come back
    // unchanged, including the zero character.
    EXPECT_EQ(query.parameterList.front(), hostile);
}

TEST_F(OfflineQueryTest, StoreDataThatWouldChangeTheStatementIsRefusedBeforeAnyQuery) {
    struct Case {
        std::string itemType;
        std::string find;
        std::string replace;
        std::string failure;
    };
    // Each case changes one piece of stored text that the builder writes into the SQL as a keyword
    // or identifier. Such parts cannot be bound as values, so they have to be refused.
    const Case cases[] = {
        {"DATA-PAGE-RULE", R"("type":"LEFT")", R"("type":"LEFT JOIN x; --")",
         "Not initialized correctly Sql Builder: Refused the join type: LEFT JOIN x; --"},
        {"DATA-PAGE-RULE", R"("prefix":"P")", R"("prefix":"a b")",
         "Not initialized correctly Sql Builder: Refused the alias name: a b"},
        {"CLASS-MAP", R"("tableName":"qxProducts")",
         R"("tableName":"qxProducts; DROP TABLE queue")",
         "Not initialized correctly Sql Builder: Refused the table name: qxProducts; DROP TABLE "
         "queue"},
    };
    // Each case gets its own fixture and tree, since the one in the test class was loaded with the
    // unchanged data.
    for (const auto& c : cases) {
        OfflineCaseFixture changed = OfflineCaseFixture::make();
        for (auto& item : changed.items) {
            // If the searched text is no longer in the item, find() returns npos and replace()
            // throws std::out_of_range, so a stale case fails instead of testing unchanged data.
            if (item.type == c.itemType)
                item.content.replace(item.content.find(c.find), c.find.size(), c.replace);
        }
        OfflineTree other;
        load(*other.store, changed);
        DataPage page;
        // The page is handed to the factory directly, so it has to be decoded from the changed
        // items; the class map is read from the store.
        for (const auto& item : changed.items) {
            if (item.type == "DATA-PAGE-RULE")
                page = decodeJson<DataPage>(item.content);
        }
        std::string failure;
        try {
            // The builders are only created here and build() is not called, which shows that the
            // refusal happens during creation. If nothing is thrown, the failure text stays empty
            // and the comparison below fails.
            test::awaitTask(
                QueryBuilderFactory(other.root()->io())
                    .createDataPageQueryBuilders(page, {decodePage(R"({"status":"x"})")}, {}));
        } catch (const Throwable& e) {
            failure = e.message().value_or("");
        }
        EXPECT_EQ(failure, c.failure);
        // Queries that read the table metadata are allowed, as they come before the check; any
        // other statement seen by the store fails the test.
        for (const auto& query : other.store->queries())
            EXPECT_NE(query.sql.find("CUSTOM_TABLES_METADATA"), std::string::npos) << query.sql;
    }

    // A column name with a quote in a table's definition.
    tree.store->putTableDefinition(
        "qxOrderLines",
        R"({"classMapTable":{"allColumns":[{"name":"qyLineID\" FROM queue --","type":"Text","isKey":false,
            "isOptimized":true,"propertyReference":".qyLineID","propertyType":"Text"}],
            "tableName":"qxOrderLines","className":"x"}})");
    // The backslash before the quote is a JSON escape, so the decoded column name holds a bare
    // quote that would close the quoted identifier. This is the first use of tree.root() in the
    // test, so the new definition is in place before the tree is made.
    EXPECT_EQ(
        std::get<std::string>(build(linesWith("[]", ""), "{}")),
        "QueryBuilderException: Not initialized correctly Sql Builder: Refused the column name: "
        "qyLineID\" FROM queue --");
}

TEST_F(OfflineQueryTest, EmptyLogicIsNoConditionInJoinsAndWhere) {
    DataPage page = storedPage();
    // An empty text and a blank one must both count as no logic. The filters stay in the
    // definition, yet the build succeeds without any parameter values because no logic refers to
    // them.
    page.sources[0].joins[0].filterLogic = "";
    page.sources[0].filterLogic = " ";
    auto built = build(page, "{}");
    ASSERT_TRUE(std::holds_alternative<AssembledQuery>(built)) << std::get<std::string>(built);
    const std::string& sql = std::get<AssembledQuery>(built).sqlQuery;
    // The missing condition leaves an indented blank line, and the first class condition then has
    // no AND before it; a leading AND would be invalid SQL.
    EXPECT_NE(sql.find("ON (\n    \n    (\"P\".\"qxobjclass\" = ?)\n    AND "
                       "(\"PC0\".\"qxobjclass\" = ?)\n  )"),
              std::string::npos)
        << sql;
    EXPECT_NE(sql.find("WHERE (\n    \n    (\"PC0\".\"qxobjclass\" = ?)\n  )"), std::string::npos)
        << sql;
}

TEST_F(OfflineQueryTest, ClassesSortsAndMissingDefinitionsFailWithTheirMessages) {
    DataPage page = linesWith("[]", "");
    page.sources[0].useImplementationClass = true;
    page.sources[0].implementationClassName = "qx-data-orderline";  // any letter case
    auto built = build(page, "{}");
    ASSERT_TRUE(std::holds_alternative<AssembledQuery>(built)) << std::get<std::string>(built);
    // With useImplementationClass the class test becomes an IN list instead of an equality.
    EXPECT_NE(std::get<AssembledQuery>(built).sqlQuery.find(R"(("PC0"."qxobjclass" IN (?, ?)))"),
              std::string::npos);
    // Both values have the stored spelling, not the lower-case one from the page, and the list is
    // not reduced to distinct names.
    EXPECT_EQ(std::get<AssembledQuery>(built).parameterList,
              (std::vector<std::string>{"QX-Data-OrderLine", "QX-Data-OrderLine"}));

    DataPage lines = storedPage();
    // qyNote is known to the query but lives inside the shared qzPVStream column, so there is no
    // position that ORDER BY could name.
    EXPECT_EQ(
        std::get<std::string>(build(lines, R"({"status":"x"})", {SortBy{"qyNote", "ASC"}})),
        "QueryBuilderException: Unable to sort by property qyNote, which has no column of its own");
    // Sort properties are looked up without the leading dot that report fields carry, so
    // ".qyLineID" is not found although "qyLineID" is.
    EXPECT_EQ(
        std::get<std::string>(build(lines, R"({"status":"x"})", {SortBy{".qyLineID", "ASC"}})),
        "QueryBuilderException: Not Found property .qyLineID to build orderBy clause");
    DataPage unknown = linesWith("[]", "");
    unknown.sources[0].implementationClassName = "QX-Nothing";
    EXPECT_EQ(std::get<std::string>(build(unknown, "{}")),
              "QueryBuilderException: Not initialized correctly Sql Builder: Not initialized "
              "ClassMap, missing mapping for class: QX-Nothing");
    DataPage alias = linesWith("[]", "");
    // The field refers to alias X, but the page has no join that would define it.
    alias.sources[0].fields[0] = offline::ReportField{true, "X.qyID", false};
    EXPECT_EQ(std::get<std::string>(build(alias, "{}")),
              "QueryBuilderException: Not initialized correctly Sql Builder: Not initialized, "
              "missing table name for alias: X");
}

TEST_F(OfflineQueryTest, RowsReadBackAsTypedText) {
    // The query is filled in by hand, because the reader needs just the column map to convert the
    // rows that the store double returns.
    AssembledQuery query;
    query.sqlQuery = "SELECT 1";
    using offline::sql::ColumnReference;
    using offline::sql::DataType;
    const std::pair<const char*, DataType> columns[] = {
        {"when", DataType::DATETIME}, {"day", DataType::DATE},     {"at", DataType::TIME},
        {"flag", DataType::BOOLEAN},  {"count", DataType::NUMBER}, {"price", DataType::REAL},
        {"text", DataType::TEXT}};
    // The index ties each name to its position in a row, so the count of 7 must match both the
    // column table and the width of the rows below.
    for (std::int32_t i = 0; i < 7; ++i)
        query.propertyToColumn.append(columns[i].first,
                                      ColumnReference{"x", i, columns[i].second, true});
    // The values sit on edges: 86,399,999 ms is the last millisecond of 1970-01-01, 3,723,000 ms
    // is 01:02:03, and -1 ms wraps back to 23:59:59. The flag 2 reads as true and -1 as false, so
    // being non-zero is not enough. Nulls are left out of the page.
    tree.store->setRows(
        {}, {Row{std::int64_t{1709287200123}, std::int64_t{86'399'999}, std::int64_t{3'723'000},
                 std::int64_t{2}, std::int64_t{7}, 5.0, std::string("a")},
             Row{std::monostate{}, std::int64_t{0}, std::int64_t{-1}, std::int64_t{-1},
                 std::monostate{}, std::monostate{}, std::monostate{}},
             Row(7, std::monostate{})});
    offline::sql::ResultSetSequence rows(query, tree.store);
    auto all = rows.use([](offline::sql::ResultSetSequence& sequence) {
        std::vector<std::string> texts;
        // A null reference ends the rows. The row made of nulls alone is still a page, "{}", so it
        // must not stop the loop.
        while (PageRef row = sequence.next())
            texts.push_back(row->toString());
        return texts;
    });
    EXPECT_EQ(
        all,
        (std::vector<std::string>{
            R"({"when":"2024-03-01T10:00:00.123Z","day":"1970-01-01","at":"01:02:03","flag":"true","count":"7","price":"5.0","text":"a"})",
            R"({"day":"1970-01-01","at":"23:59:59","flag":"false"})", "{}"}));
    // Reading to the end and leaving use() must together close the result set once, not twice.
    EXPECT_EQ(tree.store->lastResultSet->closeCount, 1);
}

}  // namespace
}  // namespace orvane::testing
