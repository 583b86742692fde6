// Filtered and single-item data-page queries through the registry against the local server: the
// exact request bodies (phrase, field values, one item, typed values), the static filter that a
// phrase replaces, pages of 50, values that cannot be typed, and metadata once per data page and
// engine.

#include <gtest/gtest.h>

#include "Orvane/Tests/UseCases/RegistryFixture.h"
#include "TestSupport/TestLabels.h"

namespace orvane {
namespace {

using testing::UseCaseRegistry;

// Checks what goes over the wire and what comes back when widgets query one data page. The fixture
// sets 120 rows on a local server and builds the use cases; `filtered` runs a query against it and
// `lastBody` reads back the newest request the server recorded, so a test can pair a call with a
// look at its body. The metadata made here is handed to the queries as an argument, and its field
// types decide how a value is written, such as 7 for Age but "Abbey" for City. The last two tests
// also count requests, to show which calls are answered without one.
FetchMetadata::Result peopleMetadata() {
    FetchMetadata::Result metadata;
    metadata.searchable = true;
    metadata.queryable = true;
    metadata.remoteFilteringPossible = true;
    metadata.fields = {{"Name", "Name", "Text"},
                       {"City", "City", "Text"},
                       {"Age", "Age", "Integer"},
                       {"Member", "Member", "TrueFalse"},
                       {"Score", "Score", "Decimal"}};
    return metadata;
}

// Age is listed for dynamic filtering but is an Integer in `peopleMetadata`, so a phrase makes
// conditions for Name and City alone. The expected bodies carry the select list in this order.
widgets::DataSourceDefinition people() {
    widgets::DataSourceDefinition definition;
    definition.dataPageName = "D_qxPeople";
    definition.fieldsForDynamicFiltering = {"Name", "City", "Age"};
    definition.fieldsToSelect = {"Name", "City"};
    return definition;
}

// Even numbers live in Bree and odd ones in Abbey, 60 rows each, and Age equals the number in the
// name: row 7 is Person 7, Abbey, 7. No row has Member or Score. The counts expected in the tests
// rest on this layout.
class DataPageQueries : public UseCaseRegistry {
  protected:
    DataPageQueries() {
        useCases = build(false);
        std::string rows = "[";
        for (int i = 0; i < 120; ++i)
            rows += std::string(i ? "," : "") + R"({"Name": "Person )" + std::to_string(i) +
                    R"(", "City": ")" + (i % 2 ? "Abbey" : "Bree") + R"(", "Age": )" +
                    std::to_string(i) + "}";
        caseApi->dataViews().setRows("D_qxPeople", rows + "]");
    }

    // Runs one query to its end, so a failure inside the task surfaces here, where EXPECT_THROW
    // can catch it.
    FetchFilteredDatapage::Result filtered(std::optional<FetchFilteredDatapage::Filter> filter,
                                           std::optional<std::int32_t> page = std::nullopt,
                                           widgets::DataSourceDefinition definition = people()) {
        return test::awaitTask(useCases->widget().fetchFilteredDatapage()->invoke(
            nullptr, std::move(definition), peopleMetadata(), std::move(filter), page));
    }
    // Gives an empty string when no POST for this data page is on record, which lets a test tell
    // an unsent query from a sent one.
    std::string lastBody() const {
        auto posts = server.requests("POST", caseApi->apiPath() + "/data_views/D_qxPeople");
        return posts.empty() ? std::string() : posts.back().body;
    }

    std::shared_ptr<UseCases> useCases;
};
VELTRA_FIXTURE_STARTS_SERVERS(DataPageQueries);

// Bodies are compared as whole strings, so the order of keys and conditions counts too: field
// values appear in the order they were given.
TEST_F(DataPageQueries, EachFilterSendsItsExactBody) {
    struct Case {
        std::string what;
        std::optional<FetchFilteredDatapage::Filter> filter;
        std::string body;
        std::size_t rows;
    };
    const std::string select = R"("select":[{"field":"Name"},{"field":"City"}])";
    // "abb" passes the 60 Abbey rows, of which page 1 holds 50. The typed case finds none: Person
    // 7 matches Age and City but has no Member or Score, and the conditions must hold together. In
    // its body 7, true and 2.5 stand without quotes.
    const std::vector<Case> cases = {
        {"a phrase on the text fields", FetchFilteredDatapage::Phrase{"abb"},
         R"({"paging":{"pageNumber":1,"pageSize":50},"query":{"distinctResultsOnly":true,)" +
             select +
             R"(,"filter":{"logic":"F0 OR F1","filterConditions":{)"
             R"("F0":{"ignoreCase":"true","lhs":{"field":"Name"},"rhs":{"value":"abb"},"comparator":"CONTAINS"},)"
             R"("F1":{"ignoreCase":"true","lhs":{"field":"City"},"rhs":{"value":"abb"},"comparator":"CONTAINS"}}}}})",
         50},
        {"field values, typed",
         FetchFilteredDatapage::Params{
             {{"Age", "7"}, {"Member", "true"}, {"Score", "2.5"}, {"City", "Abbey"}}},
         R"({"paging":{"pageNumber":1,"pageSize":50},"query":{"distinctResultsOnly":true,)" +
             select +
             R"(,"filter":{"filterConditions":{)"
             R"("Age":{"lhs":{"field":"Age"},"rhs":{"value":7},"comparator":"EQ"},)"
             R"("Member":{"lhs":{"field":"Member"},"rhs":{"value":true},"comparator":"EQ"},)"
             R"("Score":{"lhs":{"field":"Score"},"rhs":{"value":2.5},"comparator":"EQ"},)"
             R"("City":{"ignoreCase":"true","lhs":{"field":"City"},"rhs":{"value":"Abbey"},"comparator":"EQ"}}}}})",
         0},
        {"no phrase: the default filter", std::nullopt,
         R"({"paging":{"pageNumber":1,"pageSize":50},"query":{"distinctResultsOnly":true,)" +
             select + "}}",
         50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FetchFilteredDatapage::Result result = filtered(c.filter, 1);
        EXPECT_EQ(lastBody(), c.body);
        EXPECT_EQ(result.value.size(), c.rows);
        EXPECT_EQ(result.page, 1);
    }
}

// The server answers each filter the engine writes with the rows that pass it: field values
// equal (texts ignoring case, numbers as numbers, all of them at once), a phrase contained in
// any text field; a data view that is not searchable takes no field values, so all rows come.
TEST_F(DataPageQueries, TheServerAnswersEachFilterWithTheRowsThatPassIt) {
    struct Case {
        std::string what;
        FetchFilteredDatapage::Filter filter;
        bool searchable;
        std::size_t rows;
    };
    using Params = FetchFilteredDatapage::Params;
    using Phrase = FetchFilteredDatapage::Phrase;
    // Equality takes the whole text, so "person 7" finds one row and not 70 to 79 as well. The
    // phrase "person 11" is contained in Person 11 and in 110 to 119, which makes 11. Number 7 is
    // odd and so in Abbey, hence no row for Bree with 7.
    const std::vector<Case> cases = {
        {"a name, in other case", Params{{{"Name", "person 7"}}}, true, 1},
        {"part of a name is no equal name", Params{{{"Name", "Person"}}}, true, 0},
        {"a city and a number", Params{{{"City", "abbey"}, {"Age", "7"}}}, true, 1},
        {"a city and a number it lacks", Params{{{"City", "Bree"}, {"Age", "7"}}}, true, 0},
        {"a city", Params{{{"City", "BREE"}}}, true, 60},
        {"field values, not searchable", Params{{{"Name", "person 7"}}}, false, 120},
        {"a phrase in the names", Phrase{"person 11"}, true, 11},
        {"a phrase in the cities", Phrase{"bree"}, true, 60},
        {"a phrase in no field", Phrase{"qz"}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FetchMetadata::Result metadata = peopleMetadata();
        metadata.searchable = c.searchable;
        // `filtered` passes fixed metadata, so the use case is called directly here. No page is
        // given, and the counts of 60 and 120 show that the answer is then not cut at 50 rows.
        const auto result = test::awaitTask(useCases->widget().fetchFilteredDatapage()->invoke(
            nullptr, people(), metadata, c.filter, std::nullopt));
        EXPECT_EQ(result.value.size(), c.rows) << lastBody();
    }
}

// With a phrase, the static filter drops out of the request instead of being joined to it. The
// labels tell them apart: T1 belongs to the static condition, F0 and F1 to those of the phrase.
TEST_F(DataPageQueries, APhraseReplacesTheStaticFilterAndNoPhraseSendsIt) {
    widgets::DataSourceDefinition definition = people();
    definition.staticFilter = widgets::toFilter(
        R"({"AND":[{"condition":{"lhs":"City","comparator":"EQ","rhs":"Bree"}}]})");
    // An empty phrase counts as no phrase, so the static filter goes out.
    filtered(FetchFilteredDatapage::Phrase{""}, std::nullopt, definition);
    EXPECT_NE(lastBody().find(R"("logic":"T1")"), std::string::npos) << lastBody();
    filtered(FetchFilteredDatapage::Phrase{"abb"}, std::nullopt, definition);
    EXPECT_EQ(lastBody().find("T1"), std::string::npos) << lastBody();
    EXPECT_NE(lastBody().find(R"("logic":"F0 OR F1")"), std::string::npos) << lastBody();
}

TEST_F(DataPageQueries, AFullPageSaysMoreMayFollow) {
    struct Case {
        std::int32_t page;
        std::size_t rows;
        bool more;
    };
    // 120 rows: 50, 50, 20.
    for (const Case& c : {Case{1, 50, true}, Case{2, 50, true}, Case{3, 20, false}}) {
        FetchFilteredDatapage::Result result = filtered(std::nullopt, c.page);
        EXPECT_EQ(result.value.size(), c.rows);
        EXPECT_EQ(result.moreAvailable, c.more) << c.page;
    }
    // One row short of a full page is the nearest case that must end the list. The rows are empty
    // objects, since their number is all that matters here.
    std::string rows49 = "[";
    for (int i = 0; i < 49; ++i)
        rows49 += std::string(i ? "," : "") + "{}";
    caseApi->dataViews().setRows("D_qxPeople", rows49 + "]");
    EXPECT_FALSE(filtered(std::nullopt, 1).moreAvailable);
    // Without paging nothing is said of more.
    widgets::DataSourceDefinition unpaged = people();
    // Page 1 is still passed, yet with paging off it is neither sent nor reported back.
    unpaged.enablePaging = false;
    FetchFilteredDatapage::Result all = filtered(std::nullopt, 1, unpaged);
    EXPECT_FALSE(all.page);
    EXPECT_FALSE(all.moreAvailable);
    EXPECT_EQ(lastBody().find("paging"), std::string::npos);
}

TEST_F(DataPageQueries, AValueThatCannotBeTypedFailsUnsent) {
    // Earlier requests are dropped first, so an empty `lastBody` at the end proves that none of
    // the four calls reached the server.
    server.clearRequests();
    EXPECT_THROW(filtered(FetchFilteredDatapage::Params{{{"Age", "12a"}}}, 1),
                 NumberFormatException);
    // Digits alone do not suffice: 99999999999 exceeds 2147483647, the largest 32-bit integer, and
    // fails instead of wrapping round.
    EXPECT_THROW(filtered(FetchFilteredDatapage::Params{{{"Age", "99999999999"}}}, 1),
                 NumberFormatException);
    EXPECT_THROW(filtered(FetchFilteredDatapage::Params{{{"Member", "yes"}}}, 1),
                 IllegalArgumentException);
    // Here the value is fine but the field name is blank, which fails too.
    EXPECT_THROW(filtered(FetchFilteredDatapage::Params{{{" ", "x"}}}, 1),
                 IllegalArgumentException);
    EXPECT_TRUE(lastBody().empty());
}

TEST_F(DataPageQueries, OneItemIsLookedUpCaseSensitivelyAndCachedPerValue) {
    // The cache is handed to each call, and passing the same one lets a repeat be answered without
    // a request.
    auto cache = std::make_shared<FetchDatapage::Cache>();
    std::shared_ptr<FetchSingleItemDatapage> single = useCases->widget().fetchSingleItemDatapage();
    auto lookUp = [&](std::string field, std::string value) {
        return test::awaitTask(
            single->invoke(nullptr, people(), peopleMetadata(), field, value, cache));
    };
    // Unlike a filtered query by field values, the body has no paging and labels its condition F0,
    // not by the field. The value is still typed by the metadata, "7" becoming 7.
    EXPECT_EQ(lookUp("Age", "7").size(), 1u);
    EXPECT_EQ(
        lastBody(),
        R"({"query":{"distinctResultsOnly":true,"select":[{"field":"Name"},{"field":"City"}],)"
        R"("filter":{"logic":"F0","filterConditions":{"F0":{"lhs":{"field":"Age"},)"
        R"("rhs":{"value":7},"comparator":"EQ"}}}}})");
    lookUp("Age", "7");
    lookUp("City", "abbey");
    // Two, not three: the second lookup of Age 7 came from the cache, while City needed a request
    // of its own.
    EXPECT_EQ(server.requests("POST", caseApi->apiPath() + "/data_views/D_qxPeople").size(), 2u);
    EXPECT_NE(lastBody().find(R"("rhs":{"value":"abbey"})"), std::string::npos);
    EXPECT_EQ(lastBody().find("ignoreCase"), std::string::npos);
    // A blank value asks nothing.
    EXPECT_TRUE(lookUp("Age", "  ").empty());
    EXPECT_EQ(server.requests("POST", caseApi->apiPath() + "/data_views/D_qxPeople").size(), 2u);
}

TEST_F(DataPageQueries, MetadataIsAskedOncePerDataPageAndEngine) {
    caseApi->dataViews().setMetadata(
        "D_qxPeople", R"({"classID": "Qx-Person", "className": "Person", "structure": "list",
            "isQueryable": true, "isSearchable": true, "name": "D_qxPeople",
            "fields": [{"fieldID": "Age", "name": "Age", "dataType": "Integer", "category": "",
                        "isReadOnly": true}], "parameters": []})");
    widgets::DataSourceDefinition definition = people();
    // With Age, an Integer, as the sole field for dynamic filtering, the result says remote
    // filtering is not possible, although the data page is both queryable and searchable.
    definition.fieldsForDynamicFiltering = {"Age"};
    std::shared_ptr<FetchMetadata> fetch = useCases->widget().fetchMetadata();
    FetchMetadata::Result first = test::awaitTask(fetch->invoke(definition));
    EXPECT_TRUE(first.searchable);
    EXPECT_FALSE(first.remoteFilteringPossible);
    test::awaitTask(fetch->invoke(definition));
    widgets::DataSourceDefinition other;
    other.dataPageName = "D_qxOrders";
    test::awaitTask(fetch->invoke(other));
    auto asked = [&](const std::string& name) {
        return server.requests("GET", caseApi->apiPath() + "/data_views/" + name + "/metadata")
            .size();
    };
    EXPECT_EQ(asked("D_qxPeople"), 1u);
    EXPECT_EQ(asked("D_qxOrders"), 1u);
    // Another engine keeps its own.
    facade->onDestroy();
    // The first engine is shut down and released before `build` makes the next. `useCases` and
    // `fetch` still come from the first, so the new one is reached through what `build` returns.
    facade.reset();
    test::awaitTask(build(false)->widget().fetchMetadata()->invoke(definition));
    EXPECT_EQ(asked("D_qxPeople"), 2u);
}

}  // namespace
}  // namespace orvane
