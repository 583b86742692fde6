/*
 * Tests the record kit, in which a struct lists its fields once in describe() and gets decoding,
 * encoding, hashing and a text form from that table. Small structs defined here cover the kinds of
 * field: required, nullable, defaulted, always written, nested, shared and stringified. The tests
 * decode JSON into them, encode it back, and check the exact text or exception. Declaration order
 * matters throughout, since it sets the order of written keys, of decoding errors and of the hash.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/Model/Record.h"

namespace orvane {
namespace {

// Neither field is marked Required, so an empty object decodes to two empty strings.
struct Inner {
    std::string href;
    std::string rel;

    bool operator==(const Inner&) const = default;
    // The first name is the serial name used in error messages, the second the one printed by
    // toString.
    static constexpr auto describe() {
        using namespace rec;
        return record<Inner>("test.Outer.Inner", "Inner", field("href", &Inner::href),
                             field("rel", &Inner::rel));
    }
};

// Mixes the field options so that one record exercises each encoding rule.
struct Outer {
    std::string id;
    std::optional<std::string> note;  // required, nullable
    std::vector<Inner> items;
    OrderedMap<std::string, Inner> links;
    bool flag = false;
    std::optional<std::int32_t> count;
    bool always = false;
    OrderedSet<std::string> tags;

    bool operator==(const Outer&) const = default;
    // A field may take a key apart from its property name: id is read from and written to "ID" but
    // prints as id. Required demands that the key be present, though note may still hold null.
    // Always writes the field even when it equals its default.
    static constexpr auto describe() {
        using namespace rec;
        return record<Outer>("test.Outer", "Outer", field("id", "ID", &Outer::id, Required),
                             field("note", &Outer::note, Required), field("items", &Outer::items),
                             field("links", &Outer::links), field("flag", &Outer::flag),
                             field("count", &Outer::count), field("always", &Outer::always, Always),
                             field("tags", &Outer::tags));
    }
};

TEST(RecordKit, DecodesAndEncodesWithDefaultsLeftOut) {
    // The unknown member extra is skipped, and the key order of the input has no effect on the
    // result.
    Outer o = decodeJson<Outer>(R"({"extra":{"x":[1]},"note":null,"ID":"A-1"})");
    EXPECT_EQ(o.id, "A-1");
    EXPECT_EQ(o.note, std::nullopt);
    EXPECT_TRUE(o.items.empty());
    EXPECT_FALSE(o.flag);
    // ID and note are written because they are required, always because of its option. The
    // remaining fields hold their defaults and are left out.
    EXPECT_EQ(encodeJson(o), R"({"ID":"A-1","note":null,"always":false})");
}

TEST(RecordKit, RoundTripsEveryFieldKindInDeclarationOrder) {
    // The members stand in declaration order and none holds a default that would be dropped, so
    // the output can equal the input exactly. The empty objects inside items and links are
    // elements, not defaults, and must survive.
    const std::string text =
        R"({"ID":"x","note":"n","items":[{"href":"h"},{}],"links":{"z":{"rel":"r"},"a":{}},)"
        R"("flag":true,"count":-3,"always":true,"tags":["b","a"]})";
    Outer o = decodeJson<Outer>(text);
    EXPECT_EQ(o.items.size(), 2u);
    EXPECT_EQ(o.links.begin()->first, "z");
    EXPECT_EQ(o.count, -3);
    EXPECT_EQ(encodeJson(o), text);
    // Members in another order read the same.
    EXPECT_EQ(decodeJson<Outer>(R"({"tags":["b","a","b"],"always":true,"count":-3,"flag":true,)"
                                R"("links":{"a":{},"z":{"rel":"r"}},"items":[{"href":"h"},{}],)"
                                R"("note":"n","ID":"x"})"),
              o);
}

TEST(RecordKit, MissingFieldErrorNamesEveryMissingKeyAndTheSerialName) {
    // Both missing keys are gathered before the throw, and they are named by JSON key, so the list
    // says ID rather than id.
    try {
        decodeJson<Outer>("{}");
        FAIL() << "decoded";
    } catch (const MissingFieldException& e) {
        EXPECT_EQ(e.missingFields(), (std::vector<std::string>{"ID", "note"}));
        EXPECT_EQ(e.serialName(), "test.Outer");
        EXPECT_STREQ(e.what(),
                     "Fields [ID, note] are required for type with serial name 'test.Outer', but "
                     "they were missing");
    }
    // With a single missing key the message changes to its singular wording. The catch goes
    // through the base class, which shows that callers can handle both with one handler.
    try {
        decodeJson<Outer>(R"({"ID":"x"})");
        FAIL() << "decoded";
    } catch (const SerializationException& e) {
        EXPECT_STREQ(e.what(),
                     "Field 'note' is required for type with serial name 'test.Outer', but it "
                     "was missing");
    }
}

TEST(RecordKit, RefusesWrongKindsAndNulls) {
    // The object cases include ID and note, so they fail for their wrong value and not for a
    // missing key. An integer field refuses 1.0 although its value is whole, and 3000000000
    // because it exceeds 2147483647.
    const char* bad[] = {
        R"({"ID":null,"note":null})",
        R"({"ID":1,"note":null})",
        R"({"ID":"x","note":null,"items":{}})",
        R"({"ID":"x","note":null,"flag":"true"})",
        R"({"ID":"x","note":null,"count":1.0})",
        R"({"ID":"x","note":null,"count":3000000000})",
        R"({"ID":"x","note":null,"items":[null]})",
        R"([])",
        R"({"ID":"x","note":null,"links":null})",
    };
    for (const char* text : bad) {
        EXPECT_THROW(decodeJson<Outer>(text), JsonDecodingException) << text;
    }
}

// Its preset member has initial values that differ from Inner's own, which makes it visible which
// defaults a nested decode starts from.
struct Holder {
    Inner plain;
    Inner preset{"preset-href", "preset-rel"};
    std::string first;
    std::int32_t second = 0;
    std::string alias;  // reads the key of `first` too

    bool operator==(const Holder&) const = default;
    // Two fields share the key first, so one JSON member fills both first and alias.
    static constexpr auto describe() {
        using namespace rec;
        return record<Holder>("test.Holder", "Holder", field("plain", &Holder::plain),
                              field("preset", &Holder::preset), field("first", &Holder::first),
                              field("second", &Holder::second),
                              field("alias", "first", &Holder::alias));
    }
};

TEST(RecordKit, NestedRecordsStartFromTheirOwnDefaultsAndKeysDecodeInTableOrder) {
    const Holder h =
        decodeJson<Holder>(R"({"preset":{"rel":"r"},"first":"f","plain":{"href":"h"}})");
    EXPECT_EQ(h.plain, (Inner{"h", ""}));
    EXPECT_EQ(h.preset, (Inner{"", "r"}));  // not the holder's preset values
    EXPECT_EQ(h.alias, "f");
    // Two bad members: the one declared first fails, wherever it stands in the object.
    try {
        decodeJson<Holder>(R"({"second":"x","first":1})");
        FAIL() << "decoded";
    } catch (const JsonDecodingException& e) {
        // Both members are wrong, but first is declared ahead of second, so the string error is
        // the one reported.
        EXPECT_EQ(std::string(e.what()).rfind("Expected a string", 0), 0u) << e.what();
    }
}

TEST(RecordKit, HashFoldsFieldsWith31AndTextUsesPropertyNames) {
    Inner i{.href = "a", .rel = "b"};
    // The hash of "a" is 97 and of "b" is 98, so the fold gives 97 * 31 + 98 = 3105. The first
    // field's hash is the starting value, with no seed in front.
    EXPECT_EQ(rec::hashCode(i), 97 * 31 + 98);
    EXPECT_EQ(rec::toString(i), "Inner(href=a, rel=b)");
    Outer o{.id = "x",
            .note = std::nullopt,
            .items = {i},
            .links = {{"k", i}},
            .count = 2,
            .tags = {"t"}};
    EXPECT_EQ(rec::toString(o),
              "Outer(id=x, note=null, items=[Inner(href=a, rel=b)], links={k=Inner(href=a, "
              "rel=b)}, flag=false, count=2, always=false, tags=[t])");
    // Rebuilds the expected hash by hand, one line per field in declaration order. Unsigned
    // arithmetic is used because the products overflow, and signed overflow would be undefined.
    std::uint32_t h = static_cast<std::uint32_t>(hashOf(std::string("x")));
    h = 31 * h + 0;                                                        // note
    // A list has its own fold that starts at 1, so one item gives 31 * 1 + its hash.
    h = 31 * h + (31 * 1 + static_cast<std::uint32_t>(rec::hashCode(i)));  // items
    // A map entry hashes as its key's hash XOR its value's hash.
    h = 31 * h + static_cast<std::uint32_t>(hashOf(std::string("k")) ^ rec::hashCode(i));
    // False hashes as 1237, and the null note above as 0.
    h = 31 * h + 1237;  // flag
    h = 31 * h + 2;     // count
    h = 31 * h + 1237;  // always
    h = 31 * h + static_cast<std::uint32_t>(hashOf(std::string("t")));
    EXPECT_EQ(rec::hashCode(o), static_cast<std::int32_t>(h));
}

TEST(RecordKit, MapsAndSetsCompareWhateverTheOrder) {
    OrderedMap<std::string, int> a{{"x", 1}, {"y", 2}};
    OrderedMap<std::string, int> b{{"y", 2}, {"x", 1}};
    EXPECT_EQ(a, b);
    // Equality ignores insertion order here, so the hash must ignore it too.
    EXPECT_EQ(hashOf(a), hashOf(b));
    OrderedSet<std::string> s{"a", "b", "a"};
    EXPECT_EQ(s.size(), 2u);
    EXPECT_EQ(s, (OrderedSet<std::string>{"b", "a"}));
}

// A record can't hold itself by value, so the child goes through a Ref, which may be null and
// thereby ends the chain.
struct Tree {
    std::string name;
    Ref<Tree> child;
    bool operator==(const Tree&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<Tree>("test.Tree", "Tree", field("name", &Tree::name, Required),
                            field("child", &Tree::child));
    }
};

TEST(RecordKit, SharedRecordsCompareByValue) {
    const std::string text = R"({"name":"a","child":{"name":"b"}})";
    Tree t1 = decodeJson<Tree>(text);
    Tree t2 = decodeJson<Tree>(text);
    // The two decodes make separate child objects, so the equality that follows can't come from
    // comparing pointers.
    EXPECT_NE(t1.child.get(), t2.child.get());
    EXPECT_EQ(t1, t2);
    EXPECT_EQ(encodeJson(t1), text);
    EXPECT_EQ(rec::toString(t1), "Tree(name=a, child=Tree(name=b, child=null))");
}

struct Wrapped {
    Inner inner;
    bool operator==(const Wrapped&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        // Naming a codec in the field call replaces the default one for that field alone.
        return record<Wrapped>(
            "test.Wrapped", "Wrapped",
            field<UnstringifyOf<Codec<Inner>>>("inner", &Wrapped::inner, Required));
    }
};

TEST(RecordKit, UnstringifyReadsTextOrObjectAndWritesText) {
    // The text form is parsed as a second JSON document. Its unknown key x is dropped, so both
    // forms give the same record.
    Wrapped fromText = decodeJson<Wrapped>(R"({"inner":"{\"href\":\"h\",\"x\":1}"})");
    Wrapped fromObject = decodeJson<Wrapped>(R"({"inner":{"href":"h"}})");
    EXPECT_EQ(fromText, fromObject);
    // Writing always produces the text form, whichever form was read.
    EXPECT_EQ(encodeJson(fromText), R"({"inner":"{\"href\":\"h\"}"})");
    try {
        decodeJson<Wrapped>(R"({"inner":[]})");
        FAIL();
    } catch (const SerializationException& e) {
        EXPECT_STREQ(e.what(), "Unexptected type of element JsonArray");
    }
    EXPECT_THROW(decodeJson<Wrapped>(R"({"inner":12})"), JsonDecodingException);
}

}  // namespace
}  // namespace orvane
