/*
 * Tests the JSON layer from the outside: parsing, writing, equality and hashing, number text, and
 * conversion to and from Boost.JSON. Many tests run text through parseJson and writeJson and
 * compare the result character by character, which works because elements keep the number text and
 * member order they were read with. The other tests pin down what is refused and which exception
 * reports it.
 */
#include <gtest/gtest.h>
#include <boost/json.hpp>

#include <string>

#include "Orvane/Model/Json.h"
#include "Orvane/Model/Record.h"
#include "Orvane/Model/SerializablePage.h"
#include "Orvane/Model/SerializationException.h"

namespace orvane {
namespace {

TEST(JsonParse, KeepsNumberTextAndMemberOrder) {
    JsonElement e =
        parseJson(R"({"z":3000000000,"a":1e5,"m":2.50,"n":-7,"s":"x","b":true,"0":null})");
    ASSERT_TRUE(e.isObject());
    const JsonObject& o = e.asObject();
    std::vector<std::string> keys;
    for (const auto& [k, v] : o) {
        keys.push_back(k);
    }
    // The order is that of the text, not sorted: z stays ahead of a, and the digit key 0 stays
    // last.
    EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "m", "n", "s", "b", "0"}));
    EXPECT_EQ(o.find("z")->numberText(), "3000000000");
    EXPECT_EQ(o.find("a")->numberText(), "1e5");
    EXPECT_EQ(o.find("m")->numberText(), "2.50");
    EXPECT_EQ(o.find("n")->numberText(), "-7");
    EXPECT_EQ(o.find("s")->asString(), "x");
    EXPECT_TRUE(o.find("b")->asBool());
    EXPECT_TRUE(o.find("0")->isNull());
    EXPECT_EQ(o.find("missing"), nullptr);
}

TEST(JsonParse, WritesBackExactly) {
    // In a raw string the backslashes belong to the JSON. The numbers -0.0 and 1E+2 must come back
    // as written, which would fail if they passed through a double.
    const std::string text =
        R"({"a":[1,2.50,-0.0,1E+2,"t\"\\\n\u0001é/"],"b":{},"c":[],"d":{"e":null,"f":false}})";
    EXPECT_EQ(writeJson(parseJson(text)), text);
    // Keys in parts (escapes), containers as members and as items, nested both ways.
    const std::string keyed =
        R"({"k\"1":{"x\\y":[{"z\n":1},[{}],"w"]},"q":[[],{"r":[true]}],"s":0})";
    EXPECT_EQ(writeJson(parseJson(keyed)), keyed);
}

TEST(JsonParse, RepeatedKeyKeepsFirstPlaceAndLastValue) {
    EXPECT_EQ(writeJson(parseJson(R"({"a":1,"b":2,"a":3})")), R"({"a":3,"b":2})");
    // Large objects take the indexed path.
    std::string text = "{";
    // Builds 40 distinct keys, k0 to k39, then repeats k5. The size stays 40, and k5 is still at
    // index 5 but holds the later value.
    for (int i = 0; i < 40; ++i) {
        text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    }
    text += "\"k5\":\"last\"}";
    JsonElement e = parseJson(text);
    EXPECT_EQ(e.asObject().size(), 40u);
    EXPECT_EQ(e.asObject().find("k5")->asString(), "last");
    EXPECT_EQ((e.asObject().begin() + 5)->first, "k5");
}

TEST(JsonParse, RefusesWhatIsNotStrictJson) {
    // Each text breaks one strict rule, such as a trailing comma, a comment, an unquoted key, a
    // second value after the first, a leading zero, or a byte that is not valid UTF-8.
    for (std::string_view text : {"", "{", "{\"a\":1,}", "[1,]", "// c\n1", "{a:1}", "'x'", "1 2",
                                  "NaN", "\"\xff\"", "{\"a\":1}x", "[01]"}) {
        EXPECT_THROW(parseJson(text), JsonDecodingException) << text;
    }
}

TEST(JsonParse, LimitsNesting) {
    // Exactly kJsonMaxDepth open brackets must pass and one more must fail, so an off-by-one in
    // the depth check shows up on either side.
    std::string deep(kJsonMaxDepth, '[');
    deep += std::string(kJsonMaxDepth, ']');
    EXPECT_NO_THROW(parseJson(deep));
    std::string tooDeep(kJsonMaxDepth + 1, '[');
    tooDeep += std::string(kJsonMaxDepth + 1, ']');
    EXPECT_THROW(parseJson(tooDeep), JsonDecodingException);
}

TEST(JsonElement, EqualityIsStructuralAndObjectsCompareAsMaps) {
    EXPECT_EQ(parseJson(R"({"a":1,"b":[true,null]})"), parseJson(R"({"b":[true,null],"a":1})"));
    // Objects that are equal in a different member order must also hash alike, or hashed lookups
    // would miss them.
    EXPECT_EQ(parseJson(R"({"a":1,"b":2})").hashCode(), parseJson(R"({"b":2,"a":1})").hashCode());
    // Numbers compare by their text, so 1 and 1.0 differ although their values are the same.
    EXPECT_NE(parseJson("1"), parseJson("1.0"));
    EXPECT_NE(parseJson("1"), parseJson("\"1\""));
    EXPECT_NE(parseJson("[1,2]"), parseJson("[2,1]"));
}

TEST(JsonElement, AccessorsOfAnotherKindThrow) {
    JsonElement e = parseJson("[1]");
    EXPECT_THROW(e.asObject(), JsonDecodingException);
    EXPECT_THROW(e.asString(), JsonDecodingException);
    // A default-constructed element is JSON null, so asking it for a bool throws.
    EXPECT_THROW(JsonElement().asBool(), JsonDecodingException);
    EXPECT_EQ(JsonElement::fromString("x").literalContent(), "x");
    EXPECT_EQ(JsonElement().literalContent(), "null");
    EXPECT_EQ(JsonElement::fromNumberText("1e5").literalContent(), "1e5");
}

TEST(JsonWriter, EscapesOnlyWhatJsonNeeds) {
    std::string out;
    JsonWriter w(out);
    w.string("q\"b\\/\b\t\n\f\r\x01\x1f é\u2028");
    EXPECT_EQ(out, "\"q\\\"b\\\\/\\b\\t\\n\\f\\r\\u0001\\u001f é\u2028\"");
}

struct DoubleTextCase {
    double value;
    const char* text;
};

TEST(DoubleText, FollowsTheEngineForm) {
    // The cases sit on both sides of the switch to exponent form: 0.001 and 9999999.0 stay plain,
    // while 1e-4 and 1e7 become 1.0E-4 and 1.0E7. At least one digit follows the point in either
    // form.
    const DoubleTextCase cases[] = {
        {2.5, "2.5"},
        {100.0, "100.0"},
        {0.001, "0.001"},
        {1e7, "1.0E7"},
        {1e-4, "1.0E-4"},
        {1.2345e10, "1.2345E10"},
        {-2.5, "-2.5"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {9999999.0, "9999999.0"},
        {0.1, "0.1"},
        {123.456, "123.456"},
        {-0.125, "-0.125"},
        {1.05, "1.05"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1234567.891, "1234567.891"},
        {0.0015, "0.0015"},
        {1.0 / 3, "0.3333333333333333"},
        {-1e-10, "-1.0E-10"},
        {1e21, "1.0E21"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(doubleToText(c.value), c.text) << c.text;
    }
    EXPECT_EQ(doubleToText(std::numeric_limits<double>::quiet_NaN()), "NaN");
    EXPECT_EQ(doubleToText(-std::numeric_limits<double>::infinity()), "-Infinity");
    // JSON has no literal for infinity, so the element becomes null.
    EXPECT_TRUE(JsonElement::fromDouble(std::numeric_limits<double>::infinity()).isNull());
}

TEST(JsonBoost, ConvertsBothWaysKeepingOrder) {
    // 18446744073709551615 is the largest unsigned 64-bit value. It would lose digits as a double
    // and overflow a signed integer, so it shows that large integers keep their own type.
    JsonElement e = parseJson(R"({"b":1,"a":[2.5,"x",true,null,18446744073709551615],"c":{}})");
    boost::json::value v = toBoostJson(e);
    EXPECT_EQ(boost::json::serialize(v),
              R"({"b":1,"a":[2.5E0,"x",true,null,18446744073709551615],"c":{}})");
    EXPECT_EQ(writeJson(fromBoostJson(v)),
              R"({"b":1,"a":[2.5,"x",true,null,18446744073709551615],"c":{}})");
}

// Number literals beyond a double's range read as infinity or zero, never as a silent 0.
TEST(JsonNumbers, OutOfRangeLiteralsReadAsInfinityOrZero) {
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(Codec<double>::decode(parseJson("1e400")), infinity);
    EXPECT_EQ(Codec<double>::decode(parseJson("-1.5E+999")), -infinity);
    EXPECT_EQ(Codec<double>::decode(parseJson("1e-400")), 0.0);
    // The Boost conversion and the page conversion must agree with the codec about overflow, so
    // each is checked separately.
    EXPECT_EQ(toBoostJson(parseJson("[1e400]")).as_array()[0].as_double(), infinity);
    const auto page = toSerializablePageElement(parseJson("-2.0e400"));
    ASSERT_TRUE(page);
    EXPECT_EQ(*page, SerializablePageElement(DoublePrimitive{-infinity}));
}

}  // namespace
}  // namespace orvane
