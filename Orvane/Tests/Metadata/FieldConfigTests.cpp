/*
 * Decodes field configuration records from short JSON texts and checks the values, the failures
 * and the text written back. The tests rest on one rule that runs through the records: a missing
 * key takes the field's default, and a field equal to its default is left out when encoding, so
 * "{}" decodes to a full record and encodes to "{}" again. Further tests cover lenient primitives,
 * the link and datasource values whose form depends on the kind of JSON found, optional columns,
 * key order, and equality with hashing.
 */
#include <gtest/gtest.h>

#include <string>

#include "Orvane/Metadata/FieldConfig.h"
#include "Orvane/Metadata/FieldElements.h"

namespace orvane::views {
namespace {

// T appears just in the result, so it cannot be deduced and each call names the record it wants.
// Failures of decodeJson pass through, which the EXPECT_THROW checks rely on.
template <class T>
T decode(std::string_view text) {
    return decodeJson<T>(text);
}

TEST(FieldConfig, EmptyObjectGivesEveryDefaultAndWritesBackEmpty) {
    auto base = decode<Config::Base>("{}");
    EXPECT_EQ(base.disabled, AnnotatedString(DirectValue("false")));
    EXPECT_EQ(base.readOnly, AnnotatedString(DirectValue("false")));
    EXPECT_EQ(base.required, AnnotatedString(DirectValue("false")));
    EXPECT_EQ(base.visibility, AnnotatedString(DirectValue("true")));
    EXPECT_EQ(base.label, AnnotatedString(DirectValue("")));
    // Unlike the label, the value defaults to an empty localized reference and not to an empty
    // direct value. Equality includes the kind, so an explicit "" is not the default here, as the
    // encoding test shows.
    EXPECT_EQ(base.value, AnnotatedString(LocalizedReference("")));
    EXPECT_EQ(base.validateMessage, "");
    EXPECT_FALSE(base.testId || base.sortDirection || base.sortPriority || base.additionalDetails);
    EXPECT_EQ(base.displayAsLink, DisplayAsLink(DisplayAsLink::Simple{false}));
    EXPECT_FALSE(base.hide);
    EXPECT_FALSE(base.isLink());
    EXPECT_EQ(encodeJson(base), "{}");

    auto time = decode<Config::TimeOnly>("{}");
    EXPECT_EQ(time.clockFormat, 0);
    EXPECT_FALSE(time.withSeconds);
    EXPECT_EQ(time.pickerInterval, 30);
    auto date = decode<Config::DateOnly>("{}");
    EXPECT_EQ(date.nextYearRange, -1);
    EXPECT_EQ(date.previousYearRange, -1);
    EXPECT_EQ(date.formatter, std::nullopt);
    // This flag defaults to true, as does showCountryCode of the phone record, so for both it is
    // false that has to be written out.
    auto currency = decode<Config::Currency>("{}");
    EXPECT_TRUE(currency.allowDecimals);
    auto checkbox = decode<Config::Checkbox>("{}");
    EXPECT_EQ(checkbox.hideLabel, AnnotatedString(DirectValue("false")));
    EXPECT_EQ(encodeJson(checkbox), "{}");
    auto phone = decode<Config::Phone>("{}");
    EXPECT_TRUE(phone.showCountryCode);
    EXPECT_EQ(phone.datasource, std::nullopt);
    auto group = decode<Config::WithOption>("{}");
    EXPECT_EQ(group.columns, std::nullopt);
    EXPECT_EQ(group.datasource, std::nullopt);
}

// What counts is the value, not whether the key was present: "label":"" and "disabled":"false"
// were given but match the defaults, so they vanish. This also bears on displayAsLink: its default
// is skipped without trouble, while true differs from it, must be written, and makes the encoder
// throw.
TEST(FieldConfig, EncodesOnlyWhatDiffersFromTheDefault) {
    EXPECT_EQ(encodeJson(decode<Config::Base>(R"({"label":"","disabled":"false"})")), "{}");
    // "" parses to a direct value, the default is a localized reference, so the key stays although
    // both texts are empty.
    EXPECT_EQ(encodeJson(decode<Config::Base>(R"({"value":""})")), R"({"value":""})");
    EXPECT_NE(decode<Config::Base>(R"({"value":""})"), decode<Config::Base>("{}"));
    EXPECT_EQ(encodeJson(decode<Config::Base>(R"({"disabled":"@W qyLocked"})")),
              R"({"disabled":"@W qyLocked"})");
    EXPECT_EQ(encodeJson(decode<Config::Currency>(R"({"allowDecimals":false})")),
              R"({"allowDecimals":false})");
    EXPECT_EQ(encodeJson(decode<Config::Currency>(R"({"allowDecimals":true})")), "{}");
    // The interval 30 is the default and is dropped; the clock format 24 differs from its default
    // 0 and stays.
    EXPECT_EQ(encodeJson(decode<Config::TimeOnly>(R"({"pickerInterval":30,"clockFormat":24})")),
              R"({"clockFormat":24})");
    EXPECT_EQ(encodeJson(decode<Config::Phone>(R"({"showCountryCode":false})")),
              R"({"showCountryCode":false})");
    EXPECT_EQ(encodeJson(decode<Config::Location>(R"({"coordinates":"@P .qyGeo"})")),
              R"({"coordinates":"@P .qyGeo"})");
    // The display-as-link value has no writing form.
    EXPECT_THROW(encodeJson(decode<Config::Base>(R"({"displayAsLink":true})")),
                 UnsupportedOperationException);
}

TEST(FieldConfig, LenientPrimitivesAndNulls) {
    // Numbers and booleans may come as strings, booleans in any case, and string fields take bare
    // numbers: "3" gives 3, "TRUE" gives true and 7 gives "7". The null formatter is accepted
    // because that field is optional.
    auto date = decode<Config::DateTime>(
        R"({"nextYearRange":"3","showWeekNumber":"TRUE","withSeconds":"False","clockFormat":24,)"
        R"("formatter":null,"testId":7,"label":true,"sortPriority":"2"})");
    EXPECT_EQ(date.nextYearRange, 3);
    EXPECT_TRUE(date.showWeekNumber);
    EXPECT_FALSE(date.withSeconds);
    EXPECT_EQ(date.testId, "7");
    EXPECT_EQ(date.label, AnnotatedString(DirectValue("true")));
    EXPECT_EQ(date.sortPriority, 2);
    // Keys of another record are skipped.
    EXPECT_EQ(decode<Config::DateOnly>(R"({"clockFormat":24})"), decode<Config::DateOnly>("{}"));
    // A null where none is allowed fails instead of taking the default.
    for (const char* bad :
         {R"({"hide":null})", R"({"validateMessage":null})", R"({"label":null})",
          R"({"sortPriority":"1.5"})", R"({"sortPriority":2147483648})", R"({"hide":"yes"})",
          R"({"hide":1})", R"({"label":{}})", R"({"testId":[]})"}) {
        // Leniency ends where a text is not a value of the field's type: "1.5" is no integer,
        // 2147483648 is one more than a 32-bit signed integer holds, and neither "yes" nor 1 is a
        // boolean.
        EXPECT_THROW(decode<Config::Base>(bad), SerializationException) << bad;
    }
    // For an optional field null means the same as a missing key, so both records are equal.
    EXPECT_EQ(decode<Config::Base>(R"({"testId":null})"), decode<Config::Base>("{}"));
    // A repeated key keeps its later value.
    EXPECT_EQ(decode<Config::Base>(R"({"label":"a","label":"@L b"})").label,
              AnnotatedString(LocalizedReference("b")));
}

struct LinkCase {
    const char* json;
    DisplayAsLink expected;
};

// For a primitive, just true and the word "true" in any case turn the link on. The rest, null
// included, reads as false without failing, where the plain flag hide refuses "yes" and 1. An
// object is read as details instead.
TEST(FieldConfig, DisplayAsLinkReadsFlagsAndDetails) {
    const LinkCase cases[] = {
        {"true", DisplayAsLink::Simple{true}},
        {"false", DisplayAsLink::Simple{false}},
        {R"("TRUE")", DisplayAsLink::Simple{true}},
        {R"("True")", DisplayAsLink::Simple{true}},
        {R"("yes")", DisplayAsLink::Simple{false}},
        {R"("1")", DisplayAsLink::Simple{false}},
        {"1", DisplayAsLink::Simple{false}},
        {R"("")", DisplayAsLink::Simple{false}},
        {"null", DisplayAsLink::Simple{false}},
        {R"({"type":"DISPLAY_LINK","mode":"x"})",
         DisplayAsLink::WithDetails{AdditionalDetails{"DISPLAY_LINK", std::nullopt, "x"}}},
    };
    for (const LinkCase& c : cases) {
        EXPECT_EQ(DisplayAsLinkCodec::decode(parseJson(c.json)), c.expected) << c.json;
    }
    EXPECT_THROW(DisplayAsLinkCodec::decode(parseJson("[]")), JsonDecodingException);
    // An object is always taken as details, and those need a type, so an empty one fails rather
    // than reading as false.
    EXPECT_THROW(DisplayAsLinkCodec::decode(parseJson("{}")), MissingFieldException);
    EXPECT_EQ(DisplayAsLinkCodec::decode(parseJson("true")),
              DisplayAsLinkCodec::decode(parseJson(R"("TRUE")")));
}

// Either source is enough: a flag set to true, or the type "DISPLAY_LINK" in displayAsLink or in
// additionalDetails. A false flag does not veto the details, and the type is compared with its
// exact case.
TEST(FieldConfig, IsLinkCombinesDisplayAsLinkAndAdditionalDetails) {
    const std::pair<const char*, bool> cases[] = {
        {"{}", false},
        {R"({"displayAsLink":true,"additionalDetails":{"type":"OTHER"}})", true},
        {R"({"displayAsLink":{"type":"DISPLAY_LINK"}})", true},
        {R"({"displayAsLink":false,"additionalDetails":{"type":"DISPLAY_LINK"}})", true},
        {R"({"displayAsLink":{"type":"OTHER"},"additionalDetails":{"type":"DISPLAY_LINK"}})", true},
        {R"({"additionalDetails":{"type":"display_link"}})", false},
        {R"({"displayAsLink":{"type":"OTHER"}})", false},
    };
    for (const auto& [json, link] : cases) {
        EXPECT_EQ(decode<Config::Base>(json).isLink(), link) << json;
    }
}

TEST(FieldConfig, AdditionalDetailsAndParams) {
    auto details = decode<AdditionalDetails>(R"({"type":"DISPLAY_LINK","params":{"config":{}}})");
    ASSERT_TRUE(details.params);
    // Empty params are still present, holding an empty map; the next check shows that null leaves
    // them unset.
    EXPECT_EQ(details.params->config, (OrderedMap<std::string, std::string>{}));
    EXPECT_EQ(decode<AdditionalDetails>(R"({"type":"X","params":null,"mode":null})"),
              (AdditionalDetails{"X", std::nullopt, std::nullopt}));
    // The type is required and may not be null, and the config map takes primitives alone, neither
    // null nor an object.
    for (const char* bad :
         {"{}", R"({"params":{}})", R"({"type":null})",
          R"({"type":"X","params":{"config":{"a":{}}}})",
          R"({"type":"X","params":{"config":{"a":null}}})", R"({"type":"X","params":"p"})"}) {
        EXPECT_THROW(decode<AdditionalDetails>(bad), SerializationException) << bad;
    }
}

// A column's key has three states: missing gives false, null gives an empty optional, and a given
// flag gives its value. Code that treats the empty optional as false loses the difference.
TEST(FieldConfig, OptionColumnsKeepNullFlagsApartFromFalse) {
    auto config = decode<Config::WithOption>(
        R"({"columns":[{},{"key":null,"display":"true"}],"datasource":null,"primaryField":1})");
    ASSERT_TRUE(config.columns);
    ASSERT_EQ(config.columns->size(), 2u);
    EXPECT_EQ((*config.columns)[0].key, false);
    EXPECT_EQ((*config.columns)[1].key, std::nullopt);
    EXPECT_EQ((*config.columns)[1].display, true);
    EXPECT_EQ(config.primaryField, AnnotatedString(DirectValue("1")));
    // An empty list is kept as an empty list and is not the same as no columns at all.
    EXPECT_EQ(decode<Config::WithOption>(R"({"columns":[]})").columns,
              std::vector<Config::WithOption::Column>{});
    // Null is accepted for a column's key but not for its value, and not for a whole column
    // either.
    EXPECT_THROW(decode<Config::WithOption>(R"({"columns":[{"value":null}]})"),
                 JsonDecodingException);
    EXPECT_THROW(decode<Config::WithOption>(R"({"columns":[null]})"), JsonDecodingException);
    EXPECT_THROW(decode<Config::WithOption>(R"({"columns":{}})"), JsonDecodingException);
}

TEST(FieldConfig, DataSourceChosenByJsonKind) {
    auto simple = decode<Config::WithOption>(R"({"datasource":"@DATASOURCE D_qyList"})");
    ASSERT_TRUE(simple.datasource && simple.datasource->simple());
    // The source is annotated text itself, so its tag is parsed and the value starts after the
    // blank.
    EXPECT_EQ(simple.datasource->source(), AnnotatedString(DatasourceValue("D_qyList")));
    // An object selects the parameterized form. The unknown key "z" is skipped, and the key "@P
    // .k" has the name "k" because name() drops the dot.
    auto parameterized = decode<Config::WithOption>(
        R"({"datasource":{"source":"@P .x","fields":{"value":"v","key":"@P .k","text":"t","z":1}}})");
    ASSERT_TRUE(parameterized.datasource && parameterized.datasource->parameterized());
    EXPECT_EQ(parameterized.datasource->parameterized()->fields.key.name(), "k");
    // The form is part of the value: the same source "a" in both forms does not make them equal.
    EXPECT_NE(DataSource(DataSource::Simple{DirectValue("a")}),
              DataSource(DataSource::Parameterized{DirectValue("a"), {}}));
    EXPECT_THROW(decode<Config::WithOption>(R"({"datasource":{"source":"@P .x"}})"),
                 MissingFieldException);
    EXPECT_THROW(decode<Config::WithOption>(R"({"datasource":[]})"), JsonDecodingException);
}

TEST(FieldConfig, CaseOperatorPlacesItsKeysBeforeTheLastCommonOnes) {
    auto config = decode<Config::CaseOperator>(R"({"hide":true,"createLabel":"@L By"})");
    // Keys are written in the record's own order, not in the order read: hide came first in the
    // input and comes last here.
    EXPECT_EQ(encodeJson(config), R"({"createLabel":"@L By","hide":true})");
    // The casts choose the comparison of the common part, so a different record type with an extra
    // createLabel still compares equal when the shared fields agree.
    EXPECT_EQ(static_cast<const FieldConfig&>(decode<Config::Base>(R"({"label":"x"})")),
              static_cast<const FieldConfig&>(
                  decode<Config::CaseOperator>(R"({"label":"x","createLabel":"y"})")));
    EXPECT_TRUE(rec::toString(decode<Config::Decimal>("{}")).starts_with("Decimal(disabled="));
    EXPECT_TRUE(
        rec::toString(decode<Config::Decimal>("{}")).ends_with(", showGroupSeparators=false)"));
}

TEST(FieldConfig, EqualRecordsHashAlikeWhateverTheKeyOrder) {
    // Differs from b in three ways that must not count: the order of the keys, an optional caseID
    // given as null, and the unknown key "extra", which is skipped.
    auto a = decode<Config::SemanticLink>(
        R"({"text":"@P .a","caseID":null,"resourceParams":{"workID":"w"},"extra":[1]})");
    auto b = decode<Config::SemanticLink>(R"({"resourceParams":{"workID":"w"},"text":"@P .a"})");
    EXPECT_EQ(a, b);
    // Equal records must hash alike, or hashed containers would fail to find them.
    EXPECT_EQ(rec::hashCode(a), rec::hashCode(b));
    EXPECT_NE(a, decode<Config::SemanticLink>(R"({"text":"@P .b"})"));
}

}  // namespace
}  // namespace orvane::views
