// The small pieces every offline reader stands on: compact dates, the digest that names
// snapshots, filter logic, the lenient page accessors and copies, the store item record and the
// intermediate-language scalars.

#include <gtest/gtest.h>

#include "Orvane/Model/Record.h"
#include "Orvane/OfflineAPI/Bridge/NZTIOClientStoreBridge.h"
#include "Orvane/OfflineAPI/Filters/FilterNode.h"
#include "Orvane/OfflineAPI/Qil/ILType.h"
#include "Orvane/OfflineAPI/Utils/DataIntegrityUtil.h"
#include "Orvane/OfflineAPI/Utils/DateTimeText.h"
#include "Orvane/OfflineAPI/Utils/PageValues.h"

namespace orvane::offline {
namespace {

// Feeds short inputs to the parsing and conversion helpers and compares the exact result,
// including where odd input is passed through, dropped or refused. Pages are decoded from JSON by
// pageOf(), and offlineFailureOf() turns an exception into text so that its kind and wording are
// compared like any other value. Several tests run a table of cases, each reporting its input on a
// mismatch. The tests share no mutable state of their own and can run in any order.
PageRef pageOf(std::string_view json) {
    return decodePage(json);
}

std::string offlineFailureOf(const std::function<void()>& action) {
    try {
        // The action's result is ignored; only a Throwable is turned into text, and other
        // exceptions reach the test framework.
        action();
    } catch (const Throwable& e) {
        return std::string(e.name()) + ": " + e.message().value_or("");
    }
    // Returned when nothing was thrown, so a missing exception shows up as a plain text mismatch.
    return "no failure";
}

TEST(DateTimeText, CompactFormsBecomeExtendedAndOthersStay) {
    struct Case {
        // A function pointer lets one table drive the date-time, date and time parsers, which
        // share this signature.
        std::string (*parse)(std::string_view);
        const char* text;
        const char* expected;
    };
    // A compact date-time is expanded only if it has a fraction, with either a dot or a comma;
    // without one just " GMT" becomes "Z". Dates need eight digits and times six, otherwise the
    // text stays as it is. The digits are merely split, not checked against a calendar, so
    // "20241399" gives "2024-13-99".
    const Case cases[] = {
        {parseDateTimeString, "20240301T143000.123 GMT", "2024-03-01T14:30:00.123Z"},
        {parseDateTimeString, "20240301T143000,123 GMT", "2024-03-01T14:30:00.123Z"},
        {parseDateTimeString, "20240301T143000 GMT", "20240301T143000Z"},
        {parseDateTimeString, "2024-03-01T14:30:00.123 GMT", "2024-03-01T14:30:00.123Z"},
        {parseDateTimeString, "2024-03-01T14:30:00Z", "2024-03-01T14:30:00Z"},
        {parseDateString, "20240301", "2024-03-01"},
        {parseDateString, "20241399", "2024-13-99"},
        {parseDateString, "2024-03-01", "2024-03-01"},
        {parseDateString, "240301", "240301"},
        {parseTimeString, "143000", "14:30:00"},
        {parseTimeString, "1430", "1430"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.parse(c.text), c.expected) << c.text;
}

TEST(DataIntegrityUtil, Sha512MatchesThePublishedVectors) {
    const auto& util = DataIntegrityUtil::shared();
    // The digest is 64 bytes, written as 128 lower-case hex digits; a change of letter case would
    // fail this comparison.
    EXPECT_EQ(util.sha512(""),
              "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff83"
              "18d2877eec2f63b931bd47417a81a538327af927da3e");
    EXPECT_EQ(util.sha512("abc"),
              "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba"
              "3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
}

TEST(FilterNode, LogicParsesWithoutPrecedenceAndWithItsQuirks) {
    struct Case {
        const char* logic;
        const char* tree;  // or the failure
    };
    // Operators have no precedence and group to the right, so "1 AND 2 OR 3" is AND(1, OR(2, 3)).
    // They are found inside words too: "1AND2" splits, and "COLOR" ends in OR with nothing after
    // it, which is an empty expression. An empty left side is accepted as an empty label.
    // Lower-case "and" is no operator, so "1 and 2" is a single label.
    const Case cases[] = {
        {"1", "1"},
        {"  T1  ", "T1"},
        {"1 AND 2", "AND(1, 2)"},
        {"1 AND 2 OR 3", "AND(1, OR(2, 3))"},
        {"1 OR 2 AND 3", "OR(1, AND(2, 3))"},
        {"(1 OR 2) AND 3", "AND(OR(1, 2), 3)"},
        {"(1 OR (2 AND 3))", "OR(1, AND(2, 3))"},
        {"((1))", "1"},
        {"1AND2", "AND(1, 2)"},
        {"1 and 2", "1 and 2"},
        {"AND 2", "AND(, 2)"},
        {"(1 OR 2", "IllegalArgumentException: Invalid filter expression : (1 OR 2"},
        {"(1) 2", "IllegalArgumentException: Invalid filter expression :  2"},
        {"COLOR", "EmptyFilterExpressionException: Filter expression is empty"},
        {"1 AND", "EmptyFilterExpressionException: Filter expression is empty"},
        {"   ", "EmptyFilterExpressionException: Filter expression is empty"},
    };
    for (const auto& c : cases) {
        std::string tree;
        try {
            // Parsing and printing are both inside the try, so a case expects either a tree or a
            // failure in the same column.
            tree = FilterNode::from(c.logic)->toString();
        } catch (const Throwable& e) {
            tree = std::string(e.name()) + ": " + e.message().value_or("");
        }
        EXPECT_EQ(tree, c.tree) << c.logic;
    }
}

TEST(FilterNode, NestingIsBoundedInsteadOfExhaustingTheStack) {
    // Ten thousand nested parentheses around one label must end in an ordinary exception, not in a
    // stack overflow.
    std::string deep;
    for (int i = 0; i < 10'000; ++i)
        deep += "(";
    deep += "1";
    for (int i = 0; i < 10'000; ++i)
        deep += ")";
    EXPECT_EQ(offlineFailureOf([&] { FilterNode::from(deep); }),
              "IllegalArgumentException: Filter expression nests deeper than 128 levels");
    // A chain without parentheses nests as well, because each operator takes the rest as its right
    // side: 200 operands give 199 operators inside one another, beyond the limit of 128.
    std::string chain = "1";
    for (int i = 2; i <= 200; ++i)
        chain += " OR " + std::to_string(i);
    EXPECT_EQ(offlineFailureOf([&] { FilterNode::from(chain); }),
              "IllegalArgumentException: Filter expression nests deeper than 128 levels");
    // With 100 operands there are 99 nested operators, which stays within the limit.
    std::string fits = "1";
    for (int i = 2; i <= 100; ++i)
        fits += " OR " + std::to_string(i);
    EXPECT_NO_THROW(FilterNode::from(fits));
}

TEST(PageValues, AccessorsAnswerNothingForAbsentOrOtherKinds) {
    auto p = pageOf(R"({"int":"12","real":"12.0","n":7,"d":2.5,"t":"true","T":"True","b":false,
                      "dec":"1.50","date":"20240301","dt":"20240301T143000.123 GMT",
                      "time":"143000","bad":"x","empty":""})");
    EXPECT_EQ(getIntOrNull(*p, "int"), 12);
    // Text is read as a whole number only if it is written as one, so "12.0" is refused here
    // although the double accessor takes it.
    EXPECT_EQ(getIntOrNull(*p, "real"), std::nullopt);
    EXPECT_EQ(getIntOrNull(*p, "n"), 7);
    // A JSON whole number is not widened to a double, while the number 2.5 and the text "12.0" are
    // accepted.
    EXPECT_EQ(getDoubleOrNull(p->get("n")), std::nullopt);
    EXPECT_EQ(getDoubleOrNull(p->get("d")), 2.5);
    EXPECT_EQ(getDoubleOrNull(p->get("real")), 12.0);
    EXPECT_EQ(getBooleanOrNull(*p, "t"), true);
    // Only the exact lower-case text counts as a boolean.
    EXPECT_EQ(getBooleanOrNull(*p, "T"), std::nullopt);
    EXPECT_EQ(getBooleanOrNull(*p, "b"), false);
    EXPECT_EQ(getStringOrNull(*p, "n"), std::nullopt);
    // The trailing zero of "1.50" is dropped in the decimal's text.
    EXPECT_EQ(getDecimalOrNull(*p, "dec")->toString(), "1.5");
    EXPECT_EQ(getDecimalOrNull(*p, "bad"), std::nullopt);
    EXPECT_EQ(getDateOrNull(p->get("date"))->toString(), "2024-03-01");
    EXPECT_EQ(getDateTimeOrNull(*p, "dt")->toString(), "2024-03-01T14:30:00.123Z");
    EXPECT_EQ(getTimeOrNull(p->get("time"))->sinceMidnight,
              std::chrono::hours(14) + std::chrono::minutes(30));
    EXPECT_EQ(getSerialDate(p->get("empty")), std::nullopt);
    EXPECT_EQ(getDateOrNull(p->get("bad")), std::nullopt);
    EXPECT_EQ(getStringOrNull(*p, "absent"), std::nullopt);
    // An absent value gives a null comparable, but a field type that cannot be compared throws
    // instead of answering nothing.
    EXPECT_TRUE(getComparable(p->get("absent"), objects::FieldType::Integer).isNull());
    EXPECT_EQ(offlineFailureOf([&] { getComparable(p->get("n"), objects::FieldType::PageList); }),
              "IllegalArgumentException: Unknown field type \"PageList\"");
    // Type names match exactly: the spelling with a space has a type of its own, and lower-case
    // "date" has none.
    EXPECT_EQ(objects::fieldTypeFrom("Date Time"), objects::FieldType::AltDateTime);
    EXPECT_EQ(objects::fieldTypeFrom("date"), std::nullopt);
}

TEST(PageValues, CopyKeepsDropsAndConvertsByFieldType) {
    auto source = pageOf(R"({"a":"20240301","b":"","c":"keep","rows":[{"d":"20240302"},"x"],
                           "sub":{"d":"20240303"},"notList":"y"})");
    FieldTypes types{
        {"a", objects::FieldType::Date},        {"b", objects::FieldType::Date},
        {"rows", objects::FieldType::PageList}, {"sub", objects::FieldType::Page},
        {"d", objects::FieldType::Date},        {"notList", objects::FieldType::PageList},
        {"missing", objects::FieldType::Date}};
    // Empty name lists keep every field. Types apply by name at each depth, so "d" is converted
    // inside both "rows" and "sub". Fields that cannot be converted are dropped: the empty date
    // "b", the text "notList" declared as a list, and the element "x" that is not a page. The
    // typed but absent "missing" is not added.
    EXPECT_EQ(
        copy(*source, {}, {}, types)->toString(),
        R"({"a":"2024-03-01","c":"keep","rows":[{"d":"2024-03-02"}],"sub":{"d":"2024-03-03"}})");
    // A name in both lists is dropped, so "c" goes. Without types, "a" keeps its compact form.
    EXPECT_EQ(copy(*source, {"a", "c"}, {"c"})->toString(), R"({"a":"20240301"})");
    EXPECT_EQ(getPageList(*pageOf(R"({"l":[{"x":1},{"y":2}]})"), "l").size(), 2u);
    EXPECT_TRUE(getPageList(*pageOf(R"({"l":"text"})"), "l").empty());
    // A null among the pages is an error here, whereas a value that is no list at all gives an
    // empty result.
    EXPECT_EQ(offlineFailureOf([&] { getPageList(*pageOf(R"({"l":[{"x":1},null]})"), "l"); }),
              "IllegalStateException: NZTIO referenced SerializableList is polymorphic");
}

TEST(NZTIOSynchronizationItem, ComparesHashesAndPrintsAllFourFields) {
    NZTIOSynchronizationItem item{"WORKITEM", "QX-1", R"({"a":1})", std::nullopt};
    NZTIOSynchronizationItem other = item;
    // Only the last field differs, so the comparison fails if equality ignores the file URL.
    other.fileURL = "file:///x";
    EXPECT_NE(item, other);
    // 31-based over the UTF-16 units: "a" is 97, so ("a","b",null,null) is ((97*31+98)*31)*31.
    EXPECT_EQ(rec::hashCode(NZTIOSynchronizationItem{"a", "b", std::nullopt, std::nullopt}),
              ((97 * 31 + 98) * 31) * 31);
    EXPECT_EQ(
        rec::toString(item),
        R"(NZTIOSynchronizationItem(type=WORKITEM, handle=QX-1, content={"a":1}, fileURL=null))");
}

TEST(ILScalarSerializer, ReadsTheSixKindsByExactName) {
    const auto& serializer = qil::ILScalarSerializer::shared();
    // Addresses are compared: reading must return the shared instance, not an equal copy. The
    // extra key "other" is ignored.
    EXPECT_EQ(&serializer.deserialize(parseJson(R"({"name":"TRUEFALSE","other":1})")),
              &qil::TrueFalseScalar::shared());
    EXPECT_EQ(&serializer.deserialize(parseJson(R"({"name":"DOUBLE"})")),
              &qil::DoubleScalar::shared());
    EXPECT_EQ(
        offlineFailureOf([&] { serializer.deserialize(parseJson(R"({"name":"truefalse"})")); }),
        "IllegalStateException: ILScalar deserialization failed, unknown name truefalse");
    EXPECT_EQ(offlineFailureOf([&] { serializer.deserialize(parseJson(R"({"kind":"TEXT"})")); }),
              "IllegalStateException: ILScalar deserialization failed, name is null");
    std::string out;
    JsonWriter writer(out);
    // Scalars can be read but not written; the writer is there only to satisfy the call.
    EXPECT_EQ(offlineFailureOf([&] { serializer.serialize(writer, qil::TextScalar::shared()); }),
              "NotImplementedError: An operation is not implemented: Not implemented yet");
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    EXPECT_EQ((encodeJson<qil::ILPageRecordType, qil::ILPageRecordType::Serializer>({})), "{}");

    // The visitor has one overload for all scalars and one for page records, so a date-time scalar
    // arrives as an ILScalar and is told apart by its name.
    struct Kind final : qil::ILTypeVisitor<std::string> {
        std::string visit(const qil::ILScalar& type) override { return std::string(type.name()); }
        std::string visit(const qil::ILPageRecordType&) override { return "page record"; }
    } kind;
    EXPECT_EQ(qil::DateTimeScalar::shared().accept(kind), "DATETIME");
    EXPECT_EQ(qil::ILPageRecordType().accept(kind), "page record");
}

}  // namespace
}  // namespace orvane::offline
