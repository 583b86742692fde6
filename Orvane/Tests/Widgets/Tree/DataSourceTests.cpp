/*
 * Checks how view metadata becomes the parts of a data query: a filter with numbered conditions,
 * the names to select, the sort order, the columns and the parameters. The filter tests start from
 * JSON text, while the field and column tests parse view elements first and feed the result on to
 * the functions under test. The parameter tests load a case response from a fixture, wrap it in
 * visitor data and a string resolver, and pass both on together. Values that cannot be used either
 * throw or, for environment values, go out empty with a warning.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Orvane/Metadata/ViewMetadata.h"
#include "Orvane/Model/Record.h"
#include "Orvane/Runtime/Exceptions.h"
#include "Orvane/Tests/Model/Fixtures.h"
#include "Orvane/Widgets/Tree/DataSources.h"

namespace orvane::widgets {
namespace {

// The numbers follow reading order through the nested groups: qyStatus is T1, qyA is T2, the stray
// 7 is skipped without using up a number, qyB is T3 and qyC is T4. Nested groups keep their
// brackets even around one condition, while the outermost has none.
TEST(FilterExpressions, ConditionsAreNumberedDepthFirst) {
    DataViewFilter filter = toFilter(
        R"({"AND": [{"condition": {"lhs": "qyStatus", "comparator": "EQ", "rhs": "Open"}},
                    {"OR": [{"condition": {"lhs": "qyA"}}, 7, {"condition": {"lhs": "qyB"}}]},
                    {"AND": [{"condition": {"lhs": "qyC"}}]}]})");
    EXPECT_EQ(filter.logic, "T1 AND (T2 OR T3) AND (T4)");
    ASSERT_EQ(filter.filterConditions->size(), 4u);
    EXPECT_EQ(filter.filterConditions->getPage("T3")->getString("lhs"), "qyB");
    EXPECT_EQ(filter.filterConditions->getPage("T1")->getString("rhs"), "Open");
}

// Valid JSON that is not an object gives an empty filter, and even the text "T1" is not taken for
// logic. Broken JSON, a null condition or a group that is not a list throws.
TEST(FilterExpressions, NonObjectsAndMalformedInput) {
    EXPECT_EQ(toFilter("[1, 2]").logic, "");
    EXPECT_EQ(toFilter(R"("T1")").filterConditions->size(), 0u);
    EXPECT_THROW(toFilter("{not json"), std::exception);
    EXPECT_THROW(toFilter(R"({"condition": null})"), IllegalArgumentException);
    EXPECT_THROW(toFilter(R"({"AND": 5})"), std::exception);
}

// Wraps the children in a Region so that they go through the normal parser. The cast is to a
// reference and throws if the result is no Region, and the list is returned by value.
std::vector<views::ElementRef> elements(const std::string& json) {
    auto view = views::parseViewElement(R"({"type": "Region", "name": "Columns", "children": )" +
                                        json + "}");
    return dynamic_cast<const views::Region&>(*view).children;
}

// The children mix ties, a missing direction and an element that is no input, so that one list
// serves the checks on names and sorting.
TEST(DataSourceFields, SelectNamesSortAndLinks) {
    auto children = elements(R"([
        {"type": "TextInput", "config": {"value": "@P .qyB", "sortPriority": 2, "sortDirection": "ASC"}},
        {"type": "TextInput", "config": {"value": "@P .qyA", "sortPriority": 1, "sortDirection": "DESC", "displayAsLink": true}},
        {"type": "TextInput", "config": {"value": "@P .qyC", "sortPriority": 2, "sortDirection": "DESC"}},
        {"type": "TextInput", "config": {"value": "@P .qyD", "sortPriority": 3, "displayAsLink": true}},
        {"type": "TextContent", "config": {"content": "x", "displayAs": "Paragraph"}}])");
    auto fieldList = fields(children);
    ASSERT_EQ(fieldList.size(), 4u);
    // In order of first appearance.
    const auto inOrder = [](const OrderedSet<std::string>& names) {
        return std::vector<std::string>(names.begin(), names.end());
    };
    // Names from the fields come first, then the extra ones. The extra qyA is already there and
    // keeps its place, so only qyKey is added before the closing qyID and qzInsKey. With the flag
    // set to true, ID is the only name added.
    EXPECT_EQ(inOrder(querySelectNames(fieldList, false, {"qyA", "qyKey"})),
              (std::vector<std::string>{"qyB", "qyA", "qyC", "qyD", "qyKey", "qyID", "qzInsKey"}));
    EXPECT_EQ(inOrder(querySelectNames(fieldList, true)),
              (std::vector<std::string>{"qyB", "qyA", "qyC", "qyD", "ID"}));
    // Lower priorities come first. The fields qyB and qyC tie at 2 and stay in their order of
    // appearance; qyD has priority 3 but no direction and is left out.
    EXPECT_EQ(querySort(fieldList),
              (std::vector<DataViewSortBy>{{"qyA", "DESC"}, {"qyB", "ASC"}, {"qyC", "DESC"}}));
}

// The search goes below the top level and picks by region name, so the field x in the region Other
// does not show up.
TEST(DataSourceFields, ColumnsComeFromTheColumnsRegion) {
    auto view = views::parseViewElement(R"({"type": "Region", "name": "Outer", "children": [
        {"type": "Region", "name": "Other", "children": [{"type": "TextInput", "config": {"value": "@P .x"}}]},
        {"type": "Region", "name": "Columns", "children": [{"type": "TextInput", "config": {"value": "@P .y"}}]}]})");
    auto found = columns(dynamic_cast<const views::Region&>(*view).children);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(fields(found).front()->fieldConfig().value.name(), "y");
}

TEST(DataSourceParameters, ReferencedStaticEnvironmentAndUnsupported) {
    auto response =
        std::make_shared<const ZTCaseResponse>(decodeJson<ZTCaseResponse>(test::readFile(
            test::sourceDirectory("Orvane/Tests/Widgets/Tree/fixtures") / "case_form.json")));
    VisitorData data(response);
    AnnotatedStringResolver resolver(data);
    // One parameter of each supported form: a property reference, plain text and an environment
    // key, which goes to the callback without its "@ENV " prefix.
    auto parameters = recordListParameters(
        {{"customer", "@P .Customer.ID"}, {"region", "EU"}, {"tenant", "@ENV qyTenant"}}, data,
        resolver, std::nullopt, [](std::string_view name) { return "env:" + std::string(name); });
    ASSERT_EQ(parameters.size(), 3u);
    // The reference keeps the path without its leading dot next to the value 42, which is looked
    // up in the fixture.
    EXPECT_EQ(std::get<ReferencedParameter>(parameters[0]),
              (ReferencedParameter{"customer", "Customer.ID", "42", false}));
    EXPECT_EQ(std::get<StaticParameter>(parameters[1]), (StaticParameter{"region", "EU"}));
    EXPECT_EQ(std::get<StaticParameter>(parameters[2]),
              (StaticParameter{"tenant", "env:qyTenant"}));
    try {
        // Unlike an environment value that fails, an expression is refused outright, and the
        // message quotes it whole.
        recordListParameters({{"x", "@E .A == 1"}}, data, resolver, std::nullopt);
        ADD_FAILURE() << "an expression parameter was accepted";
    } catch (const IllegalArgumentException& e) {
        EXPECT_STREQ(e.what(), "Unsupported annotation in datapage parameter: @E .A == 1");
    }
}

// An environment key the engine cannot resolve (unknown, or asked before bootstrap) sends its
// parameter empty and says why; the rest of the parameters, and the screen, are built.
TEST(DataSourceParameters, AnEnvironmentValueThatCannotBeResolvedIsSentEmpty) {
    auto response =
        std::make_shared<const ZTCaseResponse>(decodeJson<ZTCaseResponse>(test::readFile(
            test::sourceDirectory("Orvane/Tests/Widgets/Tree/fixtures") / "case_form.json")));
    std::vector<std::string> warnings;
    // The logger holds a reference to the warnings, which are declared first and so outlive it.
    // Other levels are dropped, so the exact comparison below concerns warnings only.
    VisitorData data(response, [&](LogLevel level, std::string_view, std::string_view message) {
        if (level == LogLevel::Warning)
            warnings.emplace_back(message);
    });
    AnnotatedStringResolver resolver(data);
    struct Case {
        const char* why;
        std::function<std::string(std::string_view)> resolve;
        const char* message;
    };
    for (const Case& c :
         {Case{"unknown key",
               [](std::string_view name) -> std::string {
                   throw IllegalArgumentException("Invalid enum value name: " + std::string(name));
               },
               "Cannot resolve datapage parameter tenant=@ENV qyTenant: Invalid enum value name: "
               "qyTenant"},
          Case{"before bootstrap",
               [](std::string_view) -> std::string {
                   throw IllegalStateException("Required value was null.");
               },
               "Cannot resolve datapage parameter tenant=@ENV qyTenant: Required value was "
               "null."}}) {
        SCOPED_TRACE(c.why);
        // Both cases share one visitor data and its logger; without this the second case would
        // still hold the warning of the first.
        warnings.clear();
        // The failing parameter comes first, which shows that the ones after it are still built.
        auto parameters = recordListParameters({{"tenant", "@ENV qyTenant"}, {"region", "EU"}},
                                               data, resolver, std::nullopt, c.resolve);
        ASSERT_EQ(parameters.size(), 2u);
        EXPECT_EQ(std::get<StaticParameter>(parameters[0]), (StaticParameter{"tenant", ""}));
        EXPECT_EQ(std::get<StaticParameter>(parameters[1]), (StaticParameter{"region", "EU"}));
        EXPECT_EQ(warnings, std::vector<std::string>{c.message});
    }
}

}  // namespace
}  // namespace orvane::widgets
