// Free-form JSON read into untyped values: arrays drop their nulls and read every number as a
// floating-point one; objects keep integers; Booleans are never numbers, nor numbers Booleans.

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/DecodingError.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/UntypedDecoding.h"

namespace {

using Array = PropertyList::Array;
using Dictionary = PropertyList::Dictionary;

// Each case is parsed, decoded and compared twice, by value and then by type, so that a Boolean
// can't pass for a number through a lenient comparison.
TEST(UntypedDecoding, ArraysDropNullsAndReadNumbersAsFloatingPoint) {
    struct Case {
        const char* json;
        Array expected;
    };
    // The first case mixes the rules: 1 in the array becomes 1.0, the 2 inside the object stays a
    // 64-bit integer, and null disappears from the outer and the inner array alike, leaving five
    // elements and one.
    const Case cases[] = {
        {R"([1, "text", true, null, {"qxA": 2}, [3, null]])",
         {PropertyList(1.0), PropertyList("text"), PropertyList(true),
          PropertyList(Dictionary{{"qxA", PropertyList(std::int64_t{2})}}),
          PropertyList(Array{PropertyList(3.0)})}},
        {"[true]", {PropertyList(true)}},
        {"[1]", {PropertyList(1.0)}},
        {"[1.5, -0.25]", {PropertyList(1.5), PropertyList(-0.25)}},
        {"[]", {}},
        {"[[[]]]", {PropertyList(Array{PropertyList(Array{})})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const Array decoded = decodeAnyArray(boost::json::parse(c.json).as_array());
        EXPECT_EQ(decoded, c.expected);
        // A Boolean stays one and a number stays one, each of its own type.
        for (std::size_t i = 0; i < decoded.size() && i < c.expected.size(); ++i)
            EXPECT_EQ(decoded[i].type(), c.expected[i].type()) << i;
    }
}

TEST(UntypedDecoding, ObjectsKeepIntegersAndDropNullMembers) {
    const Dictionary decoded = decodeAnyDictionary(
        boost::json::parse(
            R"({"qxFlag": false, "qxName": "n", "qxCount": 3, "qxRate": 0.5, "qxNone": null,
                "qxHuge": 18446744073709551615, "qxIds": [1, null, 2]})")
            .as_object());
    // Compared as a list, so the members must also keep the order they have in the JSON; qxNone is
    // left out because its value is null.
    EXPECT_EQ(decoded.keys(), (std::vector<std::string>{"qxFlag", "qxName", "qxCount", "qxRate",
                                                        "qxHuge", "qxIds"}));
    EXPECT_EQ(decoded.find("qxFlag")->type(), PropertyList::Type::boolean);
    EXPECT_EQ(*decoded.find("qxCount")->integerValue(), 3);
    EXPECT_EQ(*decoded.find("qxRate")->realValue(), 0.5);
    // Beyond 64-bit integers: a floating-point number.
    EXPECT_EQ(decoded.find("qxHuge")->type(), PropertyList::Type::real);
    // The array rule holds inside an object too: these become 1.0 and 2.0 although qxCount beside
    // them stays an integer.
    EXPECT_EQ(*decoded.find("qxIds"), PropertyList(Array{PropertyList(1.0), PropertyList(2.0)}));

    // An empty object is a valid result, not an error.
    EXPECT_TRUE(decodeNestedAnyDictionary(boost::json::parse("{}")).empty());
    // The root must be an object. Even null throws here, unlike a null member, which is just
    // dropped.
    for (const char* json : {"[1]", "1", "\"qx\"", "null"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW(decodeNestedAnyDictionary(boost::json::parse(json)), DecodingError);
    }
}

}  // namespace
