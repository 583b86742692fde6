/*
 * Checks how query rows turn into JSON: raw, with the types SQLite stored, or formatted by the
 * column types saved in the schema info. The fixture saves a schema for Orders and Customers and
 * creates the matching tables, which firstRow() then queries. The other tests cover the SQL
 * display functions and the type names of page values.
 */
#include <boost/json/serialize.hpp>

#include "VeltraMobileSDK/Sources/WebView/VKTJSValue.h"
#include "VeltraOffline/Sources/Database/VKDOfflineStorageRowParser.h"
#include "VeltraOffline/Sources/Database/VKTJSValueJSType.h"
#include "VeltraOffline/Tests/Database/ClientStoreTestSupport.h"

namespace json = boost::json;

class VKDQueryRowParserTest : public ClientStoreTest {
  protected:
    VKDQueryRowParserTest() {
        auto schema = daoProvider->schemaInfo(false);
        schema->save(
            "Orders",
            json::array{json::object{{"name", "id"}, {"type", "number"}, {"isKey", true}},
                        json::object{{"name", "total"}, {"type", "real"}, {"isKey", false}},
                        json::object{{"name", "at"}, {"type", "datetime"}, {"isKey", false}},
                        json::object{{"name", "address.city"},
                                     {"type", "text"},
                                     {"isKey", false},
                                     {"isPageProperty", true}}},
            {}, false, 0);
        schema->save(
            "Customers",
            json::array{json::object{{"name", "name"}, {"type", "text"}, {"isKey", true}},
                        json::object{{"name", "vip"}, {"type", "boolean"}, {"isKey", false}}},
            {}, false, 0);
        auto connection = daoProvider->connection(false);
        // The columns have no declared type, so SQLite keeps values as given: total stays the
        // integer 3, and only the saved schema calls it real. Customers.missing is absent from the
        // schema on purpose, for the invalid name test.
        connection->exec(
            "CREATE TABLE Orders (id, total, at, \"address.city\");"
            "INSERT INTO Orders VALUES (7, 3, 1500, 'Leiden');"
            "CREATE TABLE Customers (name, vip, missing);"
            "INSERT INTO Customers VALUES ('Ann', 2, 'x');");
    }

    std::string firstRow(const std::string& sql, bool formatted) {
        auto statement = daoProvider->connection(false)->prepare(sql);
        // The parsers read the statement's current row, so it has to be stepped first.
        if (!statement->step())
            return "<no rows>";
        if (!formatted)
            return json::serialize(VKDOfflineStorageRawRowParser().parse(*statement));
        // Orders is the main table: its columns land at the top level, and those of other tables
        // under qxPages.
        VKDOfflineStorageFormattedRowParser parser(*statement, "Orders", daoProvider);
        return json::serialize(parser.parse(*statement));
    }
};

TEST_F(VKDQueryRowParserTest, RawRowsKeepStorageTypesAndFullColumnNames) {
    // The NULL column is left out of the object, and a computed column has no table, so it keeps
    // its bare alias.
    EXPECT_EQ(firstRow("SELECT id, total, NULL AS absent, 2.5 AS half FROM Orders", false),
              R"({"Orders.id":7,"Orders.total":3,"half":2.5E0})");
}

TEST_F(VKDQueryRowParserTest, FormattedRowsFollowTheCustomTableTypes) {
    // By type, the real 3 becomes "3.0", 1500 is taken as milliseconds and cut to the whole second
    // 00:00:01.000, and "address.city" becomes a nested object. The boolean stored as 2 gives
    // "false", so being non-zero is not enough.
    EXPECT_EQ(
        firstRow("SELECT Orders.id, Orders.total, Orders.at, Orders.\"address.city\", "
                 "Customers.name, Customers.vip FROM Orders, Customers",
                 true),
        R"({"id":"7","total":"3.0","at":"1970-01-01T00:00:01.000 GMT","address":{"city":"Leiden"},)"
        R"("qxPages":{"Customers":{"name":"Ann","vip":"false"}}})");
    EXPECT_EQ(thrownMessage([&] { firstRow("SELECT Customers.missing FROM Customers", true); }),
              "Invalid column name: Customers.missing");
    // An aggregate belongs to no table, so no type can be looked up and the formatted parser
    // refuses it, where the raw one would use the alias.
    EXPECT_EQ(thrownMessage([&] { firstRow("SELECT count(*) AS cnt FROM Orders", true); }),
              "Invalid column name: cnt");
    EXPECT_EQ(VKDOfflineStorageFormattedRowParser::splitColumnName("Customers.[name]"),
              (std::pair<std::string, std::string>{"Customers", "name"}));
}

TEST_F(VKDQueryRowParserTest, DisplayFunctionsFormatInTheirZones) {
    auto statement = daoProvider->connection(false)->prepare(
        "SELECT VKDFormatDate(0), VKDFormatNumber(NULL), VKDFormatNumber(1234.0), "
        "VKDFormatTime(1500)");
    ASSERT_TRUE(statement->step());
    EXPECT_TRUE(statement->column<std::optional<std::string>>(0)->find("70") != std::string::npos);
    EXPECT_FALSE(statement->column<std::optional<std::string>>(1));
    auto number = *statement->column<std::optional<std::string>>(2);
    EXPECT_EQ(number.find('.'), std::string::npos);
    // A grouping sign may follow the 1, as in "1,234", so only the last three digits are searched.
    EXPECT_NE(number.find("234"), std::string::npos);
    EXPECT_TRUE(statement->column<std::optional<std::string>>(3));
}

TEST(VKTJSValueJSTypeTest, NamesEveryKindOfPageValue) {
    // A default value is undefined, which is distinct from the null made from nullptr.
    EXPECT_EQ(VKTJSValueJSType(VKTJSValue()), "undefined");
    EXPECT_EQ(VKTJSValueJSType(VKTJSValue(nullptr)), "null");
    EXPECT_EQ(VKTJSValueJSType(VKTJSValue(true)), "boolean");
    EXPECT_EQ(VKTJSValueJSType(VKTJSValue(2.5)), "number");
    EXPECT_EQ(VKTJSValueJSType(VKTJSValue("text")), "string");
}
