/*
 * Checks how annotated text is split into a kind and a value and put together again. A table
 * drives the main test: each row is parsed, compared, written back, parsed once more and finally
 * sent through the JSON codec, so a row covers both directions. The single tests after it cover
 * equality and hashing, the JSON inputs that are refused, the name without its dot, and the
 * dispatch to a visitor. Text without a known tag and a blank after it is not an error anywhere
 * here; it becomes a direct value that keeps its full text.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "Orvane/Metadata/AnnotatedString.h"
#include "Orvane/Metadata/MetadataCodecs.h"
#include "Orvane/Model/Json.h"
#include "Orvane/Model/Record.h"
#include "TestSupport/ParamName.h"

namespace orvane::views {
namespace {

// One row of the table. text and written differ just for the tags that are read as property
// references, "@CA" and "@ATTACHMENT"; in the other rows the text survives the round trip
// unchanged.
struct AnnotatedCase {
    std::string text;
    AnnotationKind kind;
    std::string value;
    std::string written;  // what it writes back as
};

// GoogleTest prints a failing row through this operator. It finds it by argument-dependent lookup,
// so the operator must stay in the namespace of AnnotatedCase.
std::ostream& operator<<(std::ostream& os, const AnnotatedCase& c) {
    return os << veltra::testing::readableText(c.text) << " is " << kindName(c.kind) << " "
              << veltra::testing::readableText(c.value) << ", written "
              << veltra::testing::readableText(c.written);
}

class AnnotatedStrings : public ::testing::TestWithParam<AnnotatedCase> {};

TEST_P(AnnotatedStrings, ParseAndWriteBack) {
    const AnnotatedCase& c = GetParam();
    AnnotatedString parsed = AnnotatedString::parse(c.text);
    EXPECT_EQ(parsed.kind(), c.kind) << kindName(parsed.kind());
    EXPECT_EQ(parsed.value(), c.value);
    // For "@CA .qyOwner" this is "@P .qyOwner": the tag it was read from is not kept, just the
    // kind. The next check still holds, as both texts parse to the same property reference.
    EXPECT_EQ(parsed.write(), c.written);
    // What is written reads back as the same value.
    EXPECT_EQ(AnnotatedString::parse(parsed.write()), parsed);
    // Through the JSON codec as well.
    std::string json;
    // The writer fills the string it is given, so encoding has to come before parseJson reads that
    // string.
    JsonWriter writer(json);
    AnnotatedStringCodec::encode(writer, parsed);
    EXPECT_EQ(AnnotatedStringCodec::decode(parseJson(json)), parsed);
}

using K = AnnotationKind;
// Each row runs as its own test, named after its text. The rows pin down where the tag ends: from
// "@P  .Name" the tag and one blank are cut, which leaves " .Name" with its blank; "@P " is still
// a property reference, with an empty value; "@P" has no blank and stays a direct value.
INSTANTIATE_TEST_SUITE_P(
    Table, AnnotatedStrings,
    ::testing::Values(
        AnnotatedCase{"@P .Name", K::PropertyReference, ".Name", "@P .Name"},
        AnnotatedCase{"@L Yes", K::LocalizedReference, "Yes", "@L Yes"},
        AnnotatedCase{"@E .Age > 18 && .qyActive == true", K::ClientExpression,
                      ".Age > 18 && .qyActive == true", "@E .Age > 18 && .qyActive == true"},
        AnnotatedCase{"@W qyIsMinor", K::WhenReference, "qyIsMinor", "@W qyIsMinor"},
        AnnotatedCase{"@ASSOCIATED .qyMake", K::AssociatedValue, ".qyMake", "@ASSOCIATED .qyMake"},
        AnnotatedCase{"@DATASOURCE D_qyList.qxResults", K::DatasourceValue, "D_qyList.qxResults",
                      "@DATASOURCE D_qyList.qxResults"},
        AnnotatedCase{"@USER .qyOwner", K::UserReferenceValue, ".qyOwner", "@USER .qyOwner"},
        AnnotatedCase{"@PARAGRAPH qyTerms", K::ParagraphValue, "qyTerms", "@PARAGRAPH qyTerms"},
        AnnotatedCase{"@FILTERED_LIST .qyItems[.qyActive == true]", K::FilteredList,
                      ".qyItems[.qyActive == true]", "@FILTERED_LIST .qyItems[.qyActive == true]"},
        // Read as property references, written with "@P ".
        AnnotatedCase{"@CA .qyOwner", K::PropertyReference, ".qyOwner", "@P .qyOwner"},
        AnnotatedCase{"@ATTACHMENT .qyPhotos", K::PropertyReference, ".qyPhotos", "@P .qyPhotos"},
        // Only the first blank separates; the rest belongs to the text.
        AnnotatedCase{"@P  .Name", K::PropertyReference, " .Name", "@P  .Name"},
        AnnotatedCase{"@P ", K::PropertyReference, "", "@P "},
        // Direct values: no tag, unknown tags, no blank, wrong case, leading blank.
        AnnotatedCase{"", K::DirectValue, "", ""}, AnnotatedCase{"@", K::DirectValue, "@", "@"},
        AnnotatedCase{"@P", K::DirectValue, "@P", "@P"},
        AnnotatedCase{"@p .Name", K::DirectValue, "@p .Name", "@p .Name"},
        AnnotatedCase{" @P .Name", K::DirectValue, " @P .Name", " @P .Name"},
        AnnotatedCase{"@P\t.Name", K::DirectValue, "@P\t.Name", "@P\t.Name"},
        AnnotatedCase{"@ENV qyRegion", K::DirectValue, "@ENV qyRegion", "@ENV qyRegion"},
        AnnotatedCase{"@ADDRESS qyAddressForm_home", K::DirectValue, "@ADDRESS qyAddressForm_home",
                      "@ADDRESS qyAddressForm_home"},
        AnnotatedCase{"plain text", K::DirectValue, "plain text", "plain text"},
        AnnotatedCase{"Grüße @L x", K::DirectValue, "Grüße @L x", "Grüße @L x"}),
    veltra::testing::paramNameBy(&AnnotatedCase::text));

// Leaving the kind out of the hash is allowed, since equal values still hash alike. ".Name" as a
// property and as a direct value merely collide, and equality tells them apart.
TEST(AnnotatedString, EqualByKindAndTextHashByTextAlone) {
    AnnotatedString property = PropertyReference(".Name");
    AnnotatedString direct = DirectValue(".Name");
    EXPECT_NE(property, direct);
    EXPECT_EQ(property.hashCode(), direct.hashCode());
    EXPECT_EQ(property, AnnotatedString::parse("@P .Name"));
    EXPECT_EQ(property.toString(), "PropertyReference(value=.Name)");
    // A default-constructed string is the empty direct value, the same as parsing "".
    EXPECT_EQ(AnnotatedString().toString(), "DirectValue(value=)");
}

TEST(AnnotatedString, ReadsAnyPrimitiveButNullAndContainers) {
    EXPECT_EQ(AnnotatedStringCodec::decode(parseJson("true")),
              AnnotatedString(DirectValue("true")));
    // Numbers keep the text they had in the JSON. The next case shows why that matters: "-1.50"
    // would lose its last zero if it went through a floating-point value.
    EXPECT_EQ(AnnotatedStringCodec::decode(parseJson("12")), AnnotatedString(DirectValue("12")));
    EXPECT_EQ(AnnotatedStringCodec::decode(parseJson("-1.50")),
              AnnotatedString(DirectValue("-1.50")));
    // The last entry wraps valid annotated text in an array and is refused all the same; the codec
    // does not look inside containers.
    for (const char* bad : {"null", "[]", "{}", "[\"@P .x\"]"}) {
        EXPECT_THROW(AnnotatedStringCodec::decode(parseJson(bad)), JsonDecodingException) << bad;
    }
    // Null is accepted by the nullable wrapper alone, which turns it into an empty optional before
    // the inner codec could refuse it.
    EXPECT_EQ(NullableOf<AnnotatedStringCodec>::decode(parseJson("null")), std::nullopt);
}

// The dot is taken from the value, after the tag is gone: "@P ..qyName" has the value "..qyName"
// and the name ".qyName". A value without a dot is returned as it is, for direct values too.
TEST(AnnotatedString, NameDropsOneLeadingDot) {
    EXPECT_EQ(AnnotatedString::parse("@P .qyName").name(), "qyName");
    EXPECT_EQ(AnnotatedString::parse("@P ..qyName").name(), ".qyName");
    EXPECT_EQ(AnnotatedString::parse("qyName").name(), "qyName");
}

// Each overload puts a different word before the value, so the returned string shows both which
// overload was called and what it received. A new kind needs a word of its own here, or two kinds
// could not be told apart.
class Recorder : public AnnotatedStringVisitor<std::string> {
  public:
    std::string visit(const PropertyReference& a) override { return "property " + a.value; }
    std::string visit(const LocalizedReference& a) override { return "localized " + a.value; }
    std::string visit(const ClientExpression& a) override { return "expression " + a.value; }
    std::string visit(const WhenReference& a) override { return "when " + a.value; }
    std::string visit(const AssociatedValue& a) override { return "associated " + a.value; }
    std::string visit(const DirectValue& a) override { return "direct " + a.value; }
    std::string visit(const DatasourceValue& a) override { return "datasource " + a.value; }
    std::string visit(const UserReferenceValue& a) override { return "user " + a.value; }
    std::string visit(const ParagraphValue& a) override { return "paragraph " + a.value; }
    std::string visit(const FilteredList& a) override { return "filtered " + a.value; }
};

// Dispatch goes by the parsed kind, not by the tag in the text. "@CA" therefore arrives as a
// property, and the unknown "@X" arrives as a direct value with its tag still in place.
TEST(AnnotatedString, VisitorReachesTheKindAtHand) {
    Recorder recorder;
    EXPECT_EQ(AnnotatedString::parse("@W qyReady").accept(recorder), "when qyReady");
    EXPECT_EQ(AnnotatedString::parse("@CA .qyOwner").accept(recorder), "property .qyOwner");
    EXPECT_EQ(AnnotatedString::parse("@FILTERED_LIST .x[.y]").accept(recorder), "filtered .x[.y]");
    EXPECT_EQ(AnnotatedString::parse("@X y").accept(recorder), "direct @X y");
}

}  // namespace
}  // namespace orvane::views
