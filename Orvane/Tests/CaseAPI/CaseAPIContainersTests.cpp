/*
 * Checks how typed URL parameter and header containers are read from plain string maps and written
 * back. Reading goes through a shared factory whose from() yields a container with typed fields;
 * writing goes through toMap(), which leaves unset values out. The two families differ in
 * strictness: view type parameters match their key by exact case and treat absence as unset, while
 * headers match in whatever case they arrive, throw when a required name is absent, and are
 * written in lower case. The final test pins the order and texts of the enumerations.
 */
#include <gtest/gtest.h>

#include "Orvane/CaseAPI/CaseAPIHeaders.h"
#include "Orvane/CaseAPI/CaseAPIURLParameters.h"
#include "Orvane/CaseAPI/URLParameterDeserializationException.h"

namespace orvane {
namespace {

TEST(CaseAPIURLParameters, ViewTypeReadsRawTextExactly) {
    const auto& factory = ViewTypeParameter::Factory::shared();
    struct Row {
        const char* key;
        const char* text;
        std::optional<ZTViewType> expected;
    };
    // Keys match by exact case, so "ViewType=form" counts as absent and not as a form. Empty and
    // blank texts also read as unset, whereas unknown text that is not blank throws, as the block
    // below shows.
    for (const Row& row :
         {Row{"viewType", "page", ZTViewType::PAGE}, Row{"viewType", "none", ZTViewType::NONE},
          Row{"viewType", "", std::nullopt}, Row{"viewType", "  \t", std::nullopt},
          Row{"ViewType", "form", std::nullopt}}) {
        EXPECT_EQ(factory.from({{row.key, row.text}})->viewType(), row.expected)
            << row.key << "=" << row.text;
    }
    try {
        // Raw texts are not case-folded: "FORM" is not taken for "form", and the exception keeps
        // the rejected text in value().
        factory.from({{"viewType", "FORM"}});
        FAIL();
    } catch (const ViewTypeDeserializationException& e) {
        EXPECT_STREQ(e.what(), "FORM viewType is not supported");
        EXPECT_EQ(e.value(), "FORM");
    }
}

TEST(CaseAPIURLParameters, ModeTypeSharesTheViewTypeMessage) {
    const auto& factory = AttachmentModeParameter::Factory::shared();
    EXPECT_EQ(factory.from({{"modeType", "stream"}})->modeType(), ZTModeType::STREAM);
    EXPECT_EQ(factory.from({{"modeType", "string"}})->modeType(), ZTModeType::STRING);
    try {
        // Callers cannot tell a bad mode from a bad view type by the message: the word "viewType"
        // appears although the key was "modeType".
        factory.from({{"modeType", "file"}});
        FAIL();
    } catch (const URLParameterDeserializationException& e) {
        EXPECT_STREQ(e.what(), "file viewType is not supported");
    }
}

TEST(CaseAPIURLParameters, WriteOnlyWhatIsSet) {
    EXPECT_EQ(ViewTypeParameter(ZTViewType::FORM).toMap(), (StringMap{{"viewType", "form"}}));
    EXPECT_TRUE(ViewTypeParameter().toMap().empty());
    EXPECT_EQ(OutcomeParameter(ZTViewType::FORM, "Approve").toMap(),
              (StringMap{{"viewType", "form"}, {"outcome", "Approve"}}));
    // The two fields are optional independently of one another, so the query may hold both, one or
    // none of them.
    EXPECT_TRUE(OutcomeParameter(std::nullopt, std::nullopt).toMap().empty());
    EXPECT_EQ(AttachmentModeParameter(ZTModeType::STRING).toMap(),
              (StringMap{{"modeType", "string"}}));
    // The JSON is carried as plain text with its quotes intact; toMap() applies no URL encoding.
    EXPECT_EQ(DataViewParameter(R"({"opname":"u1"})").toMap(),
              (StringMap{{"dataViewParameters", R"({"opname":"u1"})"}}));
    EXPECT_EQ(PortalParameter("Mobile").toMap(), (StringMap{{"portal", "Mobile"}}));
    EXPECT_EQ(ZTPageRequest("Work-").toMap(), (StringMap{{"pageClass", "Work-"}}));
}

TEST(CaseAPIURLParameters, ReturnContentOnlyIsABoolean) {
    ReturnContentOnlyParameter parameter;
    // The flag has three states: unset writes nothing, which differs from an explicit true or
    // false.
    EXPECT_TRUE(parameter.toMap().empty());
    parameter.setReturnContentOnly(true);
    EXPECT_EQ(parameter.toMap(), (StringMap{{"returnContentOnly", "true"}}));
    const auto& factory = ReturnContentOnlyParameter::Factory::shared();
    EXPECT_EQ(factory.from({{"returnContentOnly", "TRUE"}})->returnContentOnly(), true);
    // Text other than "true" gives false and does not throw, unlike an unknown view type.
    EXPECT_EQ(factory.from({{"returnContentOnly", "yes"}})->returnContentOnly(), false);
}

TEST(CaseAPIURLParameters, FactoriesParseTheQueryOfAPath) {
    // A relative path is enough here; no scheme or host is needed to find the query after the
    // question mark.
    auto parameters = PortalParameter::Factory::shared().fromUrl("environmentInfo?portal=Mobile");
    EXPECT_EQ(parameters->portal(), "Mobile");
    EXPECT_EQ(parameters->toString(), "PortalParameter{portal=Mobile}");
}

TEST(CaseAPIHeaders, ReadAnySpellingOfTheirNames) {
    EXPECT_EQ(ETagContainer::Factory::shared().from({{"etag", "7"}})->ETag(), "7");
    auto created = ResourceCreatedContainer::Factory::shared().from({{"ETag", "8"}});
    EXPECT_EQ(created->eTag(), "8");
    // Location is optional and reads as nullopt when absent, while a missing ETag makes the same
    // container throw.
    EXPECT_EQ(created->location(), std::nullopt);
    auto content = ContentContainer::Factory::shared().from(
        {{"content-disposition", "a"}, {"CONTENT-TYPE", "b"}, {"Content-Transfer-Encoding", "c"}});
    EXPECT_EQ(content->contentDisposition(), "a");
    EXPECT_EQ(content->contentType(), "b");
    EXPECT_EQ(content->contentTransferEncoding(), "c");
    EXPECT_EQ(ExpirationContainer::Factory::shared().from({{"Expires", "soon"}})->expires(),
              "soon");
}

TEST(CaseAPIHeaders, MissingRequiredHeadersAreNamedAsRegistered) {
    struct Row {
        // The loaders return different container types, so each is wrapped in a function that
        // drops its result and leaves just the exception to check.
        std::function<void()> load;
        const char* message;
    };
    const Row rows[] = {
        {[] { ETagContainer::Factory::shared().from({}); }, "Missing required properties [ETag]"},
        {[] {
             ResourceCreatedContainer::Factory::shared().from({{"Location", "/x"}});
         },
         "Missing required properties [ETag]"},
        {[] {
             // The message lists the missing name alone, not the two headers that were found.
             ContentContainer::Factory::shared().from(
                 {{"Content-Disposition", "a"}, {"Content-Type", "b"}});
         },
         "Missing required properties [Content-Transfer-Encoding]"},
        {[] { ExpirationContainer::Factory::shared().from({}); },
         "Missing required properties [Expires]"},
        {[] {
             // Building directly from a map applies the same check as a factory does, and an ETag
             // entry does not stand in for If-Match.
             IfMatchContainer(StringMap{{"ETag", "1"}});
         },
         "Missing required properties [If-Match]"},
    };
    for (const auto& row : rows) {
        try {
            row.load();
            // ADD_FAILURE is not fatal, so the remaining rows still run after one fails.
            ADD_FAILURE() << "no failure for " << row.message;
        } catch (const MissingRequiredPropertyException& e) {
            EXPECT_STREQ(e.what(), row.message);
        }
    }
}

TEST(CaseAPIHeaders, WriteLowerCaseNames) {
    // The quotes belong to the tag's value and are written unchanged.
    EXPECT_EQ(IfMatchContainer("\"t\"").toMap(), (StringMap{{"if-match", "\"t\""}}));
    EXPECT_EQ(ResourceCreatedContainer("e", "/cases/1").toMap(),
              (StringMap{{"etag", "e"}, {"location", "/cases/1"}}));
    EXPECT_EQ(ResourceCreatedContainer("e", std::nullopt).toMap(), (StringMap{{"etag", "e"}}));
}

TEST(CaseAPIEnumerations, ValuesInOrderWithRawTexts) {
    std::vector<std::string> viewTypes, modeTypes;
    for (auto value : kZTViewTypeValues)
        viewTypes.emplace_back(raw(value));
    for (auto value : kZTModeTypeValues)
        modeTypes.emplace_back(raw(value));
    EXPECT_EQ(viewTypes, (std::vector<std::string>{"none", "form", "page"}));
    EXPECT_EQ(modeTypes, (std::vector<std::string>{"string", "stream"}));
}

}  // namespace
}  // namespace orvane
