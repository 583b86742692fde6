/*
 * Decodes list configurations from JSON text and checks what the decoder keeps, ignores or
 * refuses. A document is either written out whole or spliced together by a small helper, then
 * passed to fromJSON, which gives an optional: empty for a document it refuses. From a decoded
 * configuration the tests go on to what is derived from its content, namely the cell layout, the
 * format names and the data mapping. No server, window or shared state takes part, so the tests
 * can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VeltraMobileClient/VeltraMobileClient/Lists/ListComponentConfiguration.h"

namespace {

// Holds the four members the decoder insists on, with header and actions left empty. It has no
// "key", which is how the first test sees that a key may be missing.
constexpr const char* minimal = R"({"header": {}, "source": {"type": "datapage", "id": "qxPage"},
    "content": {"title": {"source": "qxName"}}, "actions": {}})";

// Splices its arguments in as raw JSON text without quoting or escaping, so each must be a
// complete JSON value, such as "{}". The key and the source are fixed, which leaves a rejected
// document just one suspect: the part the caller passed.
std::string with(const std::string& header, const std::string& content,
                 const std::string& actions = "{}") {
    return R"({"key": "qxKey", "header": )" + header +
           R"(, "source": {"type": "datapage", "id": "qxPage"}, "content": )" + content +
           R"(, "actions": )" + actions + "}";
}

TEST(ListComponentConfiguration, AMinimalConfigurationHasNothingOptional) {
    const auto configuration = ListComponentConfiguration::fromJSON(minimal);
    ASSERT_TRUE(configuration);
    EXPECT_EQ(configuration->key, std::nullopt);
    EXPECT_EQ(configuration->header, ListComponentHeaderConfiguration{});
    EXPECT_EQ(configuration->source.id, "qxPage");
    EXPECT_EQ(configuration->content.title, (ListContentConfiguration::TextElement{"qxName"}));
    EXPECT_EQ(configuration->actions, ListActionsConfiguration{});
    // With neither a description nor a status, the title needs one line, so the one-line layout is
    // chosen.
    EXPECT_EQ(configuration->cellLayout(), CellLayout::titleWithImage);
    EXPECT_TRUE(listLayoutConfiguration(configuration->content).formats.empty());
}

// Every entry spoils one thing in an otherwise valid document. A fault deep inside, such as an
// icon type or an action's userInfo, must empty the whole result and not merely drop that part.
// The last entry shows that text which does not parse gives an empty result too, with no exception
// for the caller to catch.
TEST(ListComponentConfiguration, MalformedRequiredMembersRejectTheWhole) {
    const std::string title = R"({"title": {"source": "qxName"}})";
    const std::vector<std::pair<const char*, std::string>> rejected{
        {"no actions", R"({"header": {}, "source": {"type": "datapage", "id": "qxPage"},
            "content": {"title": {"source": "qxName"}}})"},
        {"no header", R"({"source": {"type": "datapage", "id": "qxPage"},
            "content": {"title": {"source": "qxName"}}, "actions": {}})"},
        {"another source type", R"({"header": {}, "source": {"type": "qxOther", "id": "qxPage"},
            "content": {"title": {"source": "qxName"}}, "actions": {}})"},
        {"hidden as text", with(R"({"hidden": "true"})", title)},
        {"title without source", with("{}", R"({"title": {"format": "qxBold"}})")},
        {"unknown icon type",
         with("{}", R"({"title": {"source": "a"}, "icon": {"source": "i", "type": "svg"}})")},
        {"userInfo array", with("{}", title, R"({"click": [{"userInfo": [1]}]})")},
        {"not JSON", "{"},
    };
    for (const auto& [name, json] : rejected) {
        // Names the entry in a failure's message, since the assertion is the same for all of them.
        SCOPED_TRACE(name);
        EXPECT_EQ(ListComponentConfiguration::fromJSON(json), std::nullopt);
    }
}

TEST(ListComponentConfiguration, ContentChoosesLayoutFormatsAndMapping) {
    const auto configuration = ListComponentConfiguration::fromJSON(
        with(R"({"isHidden": true, "title": {"value": "qxCustomers"}})",
             R"({"title": {"source": "qxName", "format": 3, "type": "qxWord"},
            "description": [{"source": "qxCity", "format": "qxSmall"},
                            {"source": "qxDate", "format": "qxOther", "type": "date"}],
            "icon": {"source": "qxIcon", "type": "png"},
            "status": {"source": "qxAmount", "format": "qxBadge", "type": "integer"}})",
             R"({"click": [{"userInfo": {"qxOpen": 1}}], "swipeLeft": [{"label": "Call",
            "format": "qxGreen", "icon": "pi pi-phone"}]})"));
    ASSERT_TRUE(configuration);
    EXPECT_EQ(configuration->key, "qxKey");
    // "isHidden" is not the header's key: the bar stays.
    EXPECT_EQ(configuration->header.isHidden, std::nullopt);
    EXPECT_EQ(configuration->header.title->value, "qxCustomers");
    // The title's format is the number 3 and its type an unknown word, yet the title equals one
    // built from its source alone. Those two are ignored, unlike the wrongly typed "hidden" above,
    // which rejects the document.
    EXPECT_EQ(configuration->content.title, (ListContentConfiguration::TextElement{"qxName"}));
    EXPECT_EQ(configuration->cellLayout(), CellLayout::titleAndSubtitleWithImage);
    // The map has one slot per element, so two descriptions share one: the first one's "qxSmall"
    // stands and "qxOther" is not used. The title has no entry, as its format could not be read.
    EXPECT_EQ(
        listLayoutConfiguration(configuration->content).formats,
        (std::map<ListContentElement, std::string>{{ListContentElement::description, "qxSmall"},
                                                   {ListContentElement::status, "qxBadge"}}));
    // Descriptions keep their order and their own types: "qxCity" names none and gets the default,
    // "qxDate" is a date. The icon is mapped by its source alone.
    EXPECT_EQ(dataMapping(configuration->content),
              (DataMapping{{"qxName"},
                           std::vector<DataMapping::Component>{
                               {"qxCity"}, {"qxDate", ListFieldContentType::date}},
                           "qxIcon",
                           DataMapping::Component{"qxAmount", ListFieldContentType::integer}}));
    ASSERT_TRUE(configuration->actions.click);
    EXPECT_EQ(configuration->actions.click->front().name, std::nullopt);
    // Directly inside userInfo the number 1 stays an integer; the numbers in an array, checked
    // below, do not.
    EXPECT_EQ(*configuration->actions.click->front().userInfo->find("qxOpen")->integerValue(), 1);
    // The action's free-form details: an array inside drops its nulls and reads its numbers as
    // floating-point ones; a null member gives no entry.
    const auto detailed = ListComponentConfiguration::fromJSON(
        with("{}", R"({"title": {"source": "a"}})",
             R"({"click": [{"userInfo": {"qxIds": [7, null, "C-1"], "qxNone": null}}]})"));
    ASSERT_TRUE(detailed && detailed->actions.click);
    const PropertyList::Dictionary* details =
        detailed->actions.click->front().userInfo->dictionaryValue();
    ASSERT_TRUE(details);
    EXPECT_FALSE(details->contains("qxNone"));
    // Of the three entries 7, null and "C-1" two remain, 7 now as 7.0, so positions after a null
    // move up by one.
    EXPECT_EQ(*details->find("qxIds"),
              PropertyList(PropertyList::Array{PropertyList(7.0), PropertyList("C-1")}));
    EXPECT_EQ(configuration->actions.swipeLeft->front(),
              (ListContextualAction{"Call", "qxGreen", "pi pi-phone", std::nullopt}));

    // An empty description array keeps the one-line layout; a status alone does not.
    EXPECT_EQ(ListComponentConfiguration::fromJSON(
                  with("{}", R"({"title": {"source": "a"}, "description": []})"))
                  ->cellLayout(),
              CellLayout::titleWithImage);
    // The status needs the second line even without a description, so the two-line layout is
    // chosen.
    EXPECT_EQ(ListComponentConfiguration::fromJSON(
                  with("{}", R"({"title": {"source": "a"}, "status": {"source": "s"}})"))
                  ->cellLayout(),
              CellLayout::titleAndSubtitleWithImage);
}

}  // namespace
