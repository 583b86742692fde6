/*
 * Checks the property list value type, its XML and binary encodings, its file access and its
 * conversion to and from JSON. Most encoding tests write a tree to bytes, read it back without
 * naming the format, and compare the result with the original. Failures come back as results
 * holding an error with a code, so the tests check the result before they take its value.
 */
#include "Platform/Foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include <boost/json.hpp>

#include "LoopbackServer/TemporaryDirectory.h"
#include "Platform/Foundation/PropertyListJSON.h"

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

PropertyList::Date dateAt(seconds sinceEpoch) {
    return PropertyList::Date{sinceEpoch};
}

// Holds every value type except null, which can't be written. The keys are out of alphabetical
// order so that a writer that sorts them is noticed, and the text has quotes, markup characters
// and non-ASCII letters that need escaping or encoding.
PropertyList sampleTree() {
    PropertyList::Dictionary nested{{"flag", true}, {"count", -42}};
    return PropertyList::Dictionary{
        {"CFBundleIdentifier", "com.example.app"},
        {"zeta", 1.5},
        {"alpha", PropertyList::Array{1, "two", false, nested}},
        {"bytes", PropertyList::Data{0x00, 0xff, 0x10}},
        {"when", dateAt(seconds{1'767'225'600})},
        {"empty", PropertyList::Dictionary{}},
        {"text", "ünïcode \"quoted\" <tag> & more"},
    };
}

}  // namespace

TEST(PropertyList, TypesAndAccessors) {
    EXPECT_TRUE(PropertyList().isNull());
    EXPECT_EQ(PropertyList(true).type(), PropertyList::Type::boolean);
    EXPECT_EQ(PropertyList(7u).type(), PropertyList::Type::integer);
    EXPECT_EQ(PropertyList(2.5).type(), PropertyList::Type::real);
    EXPECT_EQ(PropertyList("x").type(), PropertyList::Type::string);
    EXPECT_EQ(PropertyList(PropertyList::Data{}).type(), PropertyList::Type::data);

    const PropertyList value = 42;
    // Accessors return a pointer that is null when the value has another type, so a caller must
    // test it before reading. find does the same on a value that isn't a dictionary.
    ASSERT_NE(value.integerValue(), nullptr);
    EXPECT_EQ(*value.integerValue(), 42);
    EXPECT_EQ(value.stringValue(), nullptr);
    EXPECT_EQ(value.find("key"), nullptr);
}

TEST(PropertyList, DictionaryKeepsInsertionOrderAndReplacesInPlace) {
    PropertyList::Dictionary dictionary;
    dictionary.set("b", 1);
    dictionary.set("a", 2);
    dictionary.set("c", 3);
    // Setting an existing key changes its value but keeps its place, so a stays between b and c.
    dictionary.set("a", 20);
    EXPECT_EQ(dictionary.keys(), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(*dictionary.find("a")->integerValue(), 20);

    EXPECT_TRUE(dictionary.erase("b"));
    EXPECT_FALSE(dictionary.erase("b"));
    dictionary.sortKeys();
    EXPECT_EQ(dictionary.keys(), (std::vector<std::string>{"a", "c"}));

    // A key repeated in the initializer acts like a second set: k keeps its first position but
    // takes the last value, 3.
    PropertyList::Dictionary duplicates{{"k", 1}, {"j", 2}, {"k", 3}};
    EXPECT_EQ(duplicates.keys(), (std::vector<std::string>{"k", "j"}));
    EXPECT_EQ(*duplicates.find("k")->integerValue(), 3);
}

TEST(PropertyList, DictionaryEqualityIgnoresOrder) {
    // Since equality ignores order, a test that cares about order has to compare keys() as well.
    PropertyList::Dictionary a{{"x", 1}, {"y", "two"}};
    PropertyList::Dictionary b{{"y", "two"}, {"x", 1}};
    EXPECT_EQ(a, b);
    b.set("x", 2);
    EXPECT_NE(a, b);
    EXPECT_NE(a, (PropertyList::Dictionary{{"x", 1}}));
}

TEST(PropertyList, RoundTripsThroughBothFormats) {
    const PropertyList tree = sampleTree();
    for (auto format : {PropertyList::Format::xml, PropertyList::Format::binary}) {
        SCOPED_TRACE(format == PropertyList::Format::xml ? "xml" : "binary");
        auto bytes = tree.toBytes(format);
        // The message is evaluated only when the assertion fails, so error() is asked for only
        // when there is an error.
        ASSERT_TRUE(bytes) << bytes.error()->localizedDescription();
        auto back = PropertyList::fromBytes(bytes.value());
        ASSERT_TRUE(back) << back.error()->localizedDescription();
        EXPECT_EQ(back.value(), tree);
        // Key order survives as written.
        EXPECT_EQ(back.value().dictionaryValue()->keys(), tree.dictionaryValue()->keys());
    }
}

TEST(PropertyList, ScalarEdgesRoundTrip) {
    // Each value strains a conversion: the smallest integer has no positive counterpart, 0.1 has
    // no exact binary form and so needs enough digits in XML, and empty values must not vanish.
    // The date is negative both from 1970 and from 2001, where binary property lists start
    // counting.
    const std::vector<PropertyList> values{
        std::numeric_limits<std::int64_t>::min(),
        std::numeric_limits<std::int64_t>::max(),
        -1,
        0.1,
        -1e-300,
        std::string(),
        PropertyList::Data{},
        PropertyList::Array{},
        dateAt(seconds{-100'000'000}),  // before 2001
    };
    for (const PropertyList& value : values) {
        for (auto format : {PropertyList::Format::xml, PropertyList::Format::binary}) {
            auto bytes = PropertyList(PropertyList::Array{value}).toBytes(format);
            ASSERT_TRUE(bytes);
            auto back = PropertyList::fromBytes(bytes.value());
            ASSERT_TRUE(back);
            EXPECT_EQ(back.value(), PropertyList(PropertyList::Array{value})) << bytes.value();
        }
    }
}

TEST(PropertyList, BinaryKeepsSubsecondDates) {
    // Only the binary format is tried, as XML property list dates hold whole seconds. A quarter of
    // a second is exact in floating point, so plain equality can hold.
    const PropertyList date = PropertyList::Date{seconds{1'767'225'600} + milliseconds{250}};
    auto bytes = date.toBytes(PropertyList::Format::binary);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(PropertyList::fromBytes(bytes.value()).value(), date);
}

TEST(PropertyList, ReadsHandWrittenXML) {
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>VKTApplicationPluginClasses</key>
  <array><string>First</string><string>Second</string></array>
  <key>CFBundleVersion</key><string>8.4.1</string>
  <key>Count</key><integer>-7</integer>
  <key>Ratio</key><real>0.25</real>
  <key>On</key><true/>
  <key>Blob</key><data>AAEC</data>
  <key>When</key><date>2026-01-01T00:00:00Z</date>
</dict>
</plist>)";
    auto parsed = PropertyList::fromBytes(xml);
    ASSERT_TRUE(parsed);
    const PropertyList& root = parsed.value();
    const auto* classes = root.find("VKTApplicationPluginClasses")->arrayValue();
    ASSERT_NE(classes, nullptr);
    EXPECT_EQ(*classes, (PropertyList::Array{"First", "Second"}));
    EXPECT_EQ(*root.find("Count")->integerValue(), -7);
    EXPECT_EQ(*root.find("Ratio")->realValue(), 0.25);
    EXPECT_TRUE(*root.find("On")->boolValue());
    // AAEC is base64 for the three bytes 0, 1 and 2.
    EXPECT_EQ(*root.find("Blob")->dataValue(), (PropertyList::Data{0, 1, 2}));
    // The Z marks UTC: 20,454 days after 1970 at 86,400 seconds each gives 1,767,225,600.
    EXPECT_EQ(*root.find("When")->dateValue(), dateAt(seconds{1'767'225'600}));
}

TEST(PropertyList, RejectsWhatIsNotAPropertyList) {
    // Empty input, plain text, a binary header with too little behind it and XML cut off before
    // its closing tags all give the same domain and code, so callers can't tell them apart by
    // code.
    for (std::string_view bytes : {std::string_view(""), std::string_view("not a plist at all"),
                                   std::string_view("bplist00\x01\x02\x03"),
                                   std::string_view("<plist><dict><key>a</key>")}) {
        auto parsed = PropertyList::fromBytes(bytes);
        ASSERT_FALSE(parsed) << bytes;
        EXPECT_EQ(parsed.error()->domain(), "NSCocoaErrorDomain");
        EXPECT_EQ(parsed.error()->code(), 3840);
    }
}

TEST(PropertyList, RefusesToWriteNullAndOutOfRangeDates) {
    EXPECT_TRUE(PropertyList(PropertyList::Array{1, nullptr}).containsNull());
    EXPECT_FALSE(sampleTree().containsNull());
    // A null is refused at any depth, here inside an array within a dictionary, and one bad value
    // fails the whole write in both formats.
    const std::vector<PropertyList> unwritable{
        PropertyList(), PropertyList::Dictionary{{"a", PropertyList::Array{nullptr}}},
        dateAt(hours{24 * 365 * 200}),  // 2170
    };
    for (const PropertyList& value : unwritable) {
        for (auto format : {PropertyList::Format::xml, PropertyList::Format::binary}) {
            auto bytes = value.toBytes(format);
            ASSERT_FALSE(bytes);
            EXPECT_EQ(bytes.error()->code(), 3852);
        }
    }
}

TEST(PropertyList, RejectsTreesNestedTooDeeply) {
    auto nested = [](int depth) {
        std::string xml = "<plist>";
        for (int i = 0; i < depth; ++i)
            xml += "<array>";
        for (int i = 0; i < depth; ++i)
            xml += "</array>";
        return xml + "</plist>";
    };
    // The depth limit lies somewhere between 100 and 600. The 5000 levels check that very deep
    // input ends in an error too, where unbounded recursion could exhaust the stack.
    EXPECT_TRUE(PropertyList::fromBytes(nested(100)));
    EXPECT_FALSE(PropertyList::fromBytes(nested(600)));
    EXPECT_FALSE(PropertyList::fromBytes(nested(5000)));
}

TEST(PropertyList, WritesFilesAtomicallyAndReadsThemBack) {
    TemporaryDirectory folder("plist");
    const fs::path file = folder.path() / "Info.plist";
    // The first write puts a file in place so that the second must replace it, and in another
    // format, which readFile has to detect by itself.
    ASSERT_TRUE(PropertyList(PropertyList::Dictionary{{"old", 1}})
                    .writeFile(file, PropertyList::Format::xml));
    ASSERT_TRUE(sampleTree().writeFile(file, PropertyList::Format::binary));

    auto back = PropertyList::readFile(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value(), sampleTree());
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);

    // A failed write leaves the old file as it was.
    ASSERT_FALSE(PropertyList().writeFile(file, PropertyList::Format::xml));
    EXPECT_EQ(PropertyList::readFile(file).value(), sampleTree());
}

TEST(PropertyList, FileErrors) {
    TemporaryDirectory folder("plist");
    auto missing = PropertyList::readFile(folder.path() / "missing.plist");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error()->code(), 260);

    // Missing parent folders aren't created; the write fails with a code of its own, distinct from
    // those for a missing file and for unreadable content.
    auto unwritable = PropertyList(1).writeFile(folder.path() / "no" / "such" / "dir.plist",
                                                PropertyList::Format::xml);
    ASSERT_FALSE(unwritable);
    EXPECT_EQ(unwritable.error()->code(), 512);

    // The temporary stream closes at the end of this statement, so the text is on disk before it
    // is read.
    std::ofstream(folder.path() / "garbage.plist") << "garbage that is long enough";
    auto garbage = PropertyList::readFile(folder.path() / "garbage.plist");
    ASSERT_FALSE(garbage);
    EXPECT_EQ(garbage.error()->code(), 3840);
}

TEST(PropertyListJSON, ConvertsBothWays) {
    const auto json =
        boost::json::parse(R"({"b":true,"i":-3,"u":18446744073709551615,"r":0.5,"s":"x","n":null,)"
                           R"("a":[1,{"z":1,"y":2}],"o":{}})");
    // u is 2^64 - 1, too large for a signed 64-bit integer, so it becomes a real and loses its
    // last digits. Null is kept here, although writing such a tree as a property list would fail.
    const PropertyList value = propertyListFromJSON(json);
    EXPECT_EQ(value.dictionaryValue()->keys(),
              (std::vector<std::string>{"b", "i", "u", "r", "s", "n", "a", "o"}));
    EXPECT_TRUE(*value.find("b")->boolValue());
    EXPECT_EQ(*value.find("i")->integerValue(), -3);
    EXPECT_EQ(*value.find("u")->realValue(), 18446744073709551615.0);
    EXPECT_TRUE(value.find("n")->isNull());
    // inner refers into value, so it is usable only while value lives.
    const auto& inner = *value.find("a")->arrayValue()->at(1).dictionaryValue();
    EXPECT_EQ(inner.keys(), (std::vector<std::string>{"z", "y"}));

    // Key order survives the way back, but u returns as a rounded real, not as the digits that
    // were parsed.
    const auto back = propertyListToJSON(value);
    EXPECT_EQ(boost::json::serialize(back),
              R"({"b":true,"i":-3,"u":1.8446744073709552E19,"r":5E-1,"s":"x","n":null,)"
              R"("a":[1,{"z":1,"y":2}],"o":{}})");
}

TEST(PropertyListJSON, DataAndDatesBecomeText) {
    const PropertyList value = PropertyList::Array{
        PropertyList::Data{'h', 'i', '!', '?'},
        PropertyList::Data{},
        dateAt(seconds{1'767'225'600}),
        PropertyList::Date{seconds{1'767'225'600} + milliseconds{5}},
    };
    // Data turns into base64, with empty data as an empty string. Dates show a fraction only when
    // they have one: 5 milliseconds give .005, padded to three digits, while a whole second has
    // none.
    EXPECT_EQ(boost::json::serialize(propertyListToJSON(value)),
              R"(["aGkhPw==","","2026-01-01T00:00:00Z","2026-01-01T00:00:00.005Z"])");
}
