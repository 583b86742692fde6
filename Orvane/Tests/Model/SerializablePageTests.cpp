#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include "Orvane/DataKernel/YDate.h"
#include "Orvane/Model/Record.h"
#include "Orvane/Model/SerializablePage.h"
#include "Orvane/Runtime/Exceptions.h"

namespace orvane {
namespace {

PageRef readPage(std::string_view text) {
    return decodeJson<PageRef, SerializablePageSerializer>(text);
}

struct LiteralCase {
    const char* json;
    SerializablePageElement::Kind kind;
    const char* text;  // toStr() of the element read
    const char* written;
};

TEST(SerializablePage, ReadsEachLiteralByItsText) {
    using K = SerializablePageElement::Kind;
    const LiteralCase cases[] = {
        {"3000000000", K::String, "3000000000", "\"3000000000\""},
        {"1e5", K::String, "1e5", "\"1e5\""},
        {"2.50", K::Double, "2.5", "2.5"},
        {"-7", K::Int, "-7", "-7"},
        {"2147483647", K::Int, "2147483647", "2147483647"},
        {"-2147483648", K::Int, "-2147483648", "-2147483648"},
        {"-2147483649", K::String, "-2147483649", "\"-2147483649\""},
        {"1.5e3", K::Double, "1500.0", "1500.0"},
        {"12345678.5", K::Double, "1.23456785E7", "1.23456785E7"},
        {"-0", K::Int, "0", "0"},
        {"\"12\"", K::String, "12", "\"12\""},
        {"\"true\"", K::String, "true", "\"true\""},
        {"true", K::Boolean, "true", "true"},
        {"false", K::Boolean, "false", "false"},
    };
    for (const auto& c : cases) {
        OptionalPageElement e = parsePageElement(c.json);
        ASSERT_TRUE(e) << c.json;
        EXPECT_EQ(e->kind(), c.kind) << c.json;
        EXPECT_EQ(e->toStr(), c.text) << c.json;
        EXPECT_EQ(encodeJson<OptionalPageElement>(e), c.written) << c.json;
    }
    EXPECT_FALSE(parsePageElement("null"));
}

TEST(SerializablePage, NullMembersAreLeftOutAndNullItemsStay) {
    PageRef page = readPage(R"({"a":null,"b":1})");
    EXPECT_EQ(page->size(), 1u);
    EXPECT_FALSE(page->containsKey("a"));
    EXPECT_EQ(page->get("a"), nullptr);
    EXPECT_EQ(*page->get("b"), SerializablePageElement(IntPrimitive{1}));

    OptionalPageElement list = parsePageElement(R"([1,null,"x"])");
    ASSERT_TRUE(list && list->list());
    const SerializableList& items = **list->list();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items.get(0), SerializablePageElement(IntPrimitive{1}));
    EXPECT_FALSE(items.get(1));
    EXPECT_EQ(items.get(2), SerializablePageElement(StringPrimitive("x")));
    EXPECT_EQ(encodeJson<OptionalPageElement>(list), R"([1,null,"x"])");
}

TEST(SerializablePage, KeepsMemberOrderAndWritesCompactly) {
    const std::string text = R"({"z":{"y":[true,{"q":1.25}],"a":"é\n"},"b":[],"c":{}})";
    PageRef page = readPage(text);
    EXPECT_EQ(page->keys(), (std::vector<std::string>{"z", "b", "c"}));
    EXPECT_EQ(page->toString(), text);
    EXPECT_EQ((encodeJson<PageRef, SerializablePageSerializer>(page)), text);
}

TEST(SerializablePage, TypedGettersConvertNothing) {
    PageRef page = readPage(R"({"t":"true","n":5,"p":{},"l":[]})");
    EXPECT_EQ(page->getString("t"), "true");
    EXPECT_THROW(page->getBoolean("t"), TypeCastException);
    EXPECT_THROW(page->getString("n"), TypeCastException);
    EXPECT_THROW(page->getString("p"), TypeCastException);
    EXPECT_THROW(page->getString("absent"), NullValueException);
    EXPECT_THROW(page->getPage("l"), TypeCastException);
    EXPECT_THROW(page->getList("p"), TypeCastException);
    EXPECT_TRUE(page->getPage("p")->isEmpty());
    EXPECT_TRUE(page->getList("l")->isEmpty());
}

TEST(SerializablePage, EqualityDependsOnKindOrderDoesNot) {
    PageRef built = serializablePage([](SerializablePageBuilder& b) { b.scalar("a", "x"); });
    PageRef read = readPage(R"({"a":"x"})");
    EXPECT_EQ(built->toString(), read->toString());
    EXPECT_NE(built, read);  // a mutable page never equals a plain one

    EXPECT_EQ(readPage(R"({"a":1,"b":"x"})"), readPage(R"({"b":"x","a":1})"));
    EXPECT_EQ(readPage(R"({"a":1,"b":"x"})")->hashCode(),
              readPage(R"({"b":"x","a":1})")->hashCode());
    // Lists compare by content, so equal text reads as equal pages.
    EXPECT_EQ(readPage(R"({"l":[1,null,{"x":[]}]})"), readPage(R"({"l":[1,null,{"x":[]}]})"));
    EXPECT_EQ(readPage(R"({"l":[1,null]})")->hashCode(), readPage(R"({"l":[1,null]})")->hashCode());
    EXPECT_NE(readPage(R"({"l":[1,null]})"), readPage(R"({"l":[null,1]})"));
    EXPECT_NE(readPage(R"({"l":[1]})"), readPage(R"({"l":[1.0]})"));
}

TEST(SerializablePage, DoublesCompareByBitPattern) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(SerializablePageElement(DoublePrimitive{nan}),
              SerializablePageElement(DoublePrimitive{nan}));
    EXPECT_NE(SerializablePageElement(DoublePrimitive{0.0}),
              SerializablePageElement(DoublePrimitive{-0.0}));
    EXPECT_NE(SerializablePageElement(DoublePrimitive{1.0}),
              SerializablePageElement(IntPrimitive{1}));
}

TEST(SerializablePage, ScalarTextForms) {
    using std::chrono::year;
    EXPECT_EQ(StringPrimitive(YDate(year{2024} / 3 / 5)).value, "2024-03-05");
    SerializablePageElement d = DoublePrimitive{2.5};
    EXPECT_EQ(d.toString(), "DoublePrimitive(value=2.5)");
    EXPECT_EQ(d.descriptionString(), "double: \"2.5\"");
    EXPECT_EQ(SerializablePageElement(StringPrimitive("x")).descriptionString(), "string: \"x\"");
    EXPECT_EQ(SerializablePageElement(BooleanPrimitive{true}).toString(),
              "BooleanPrimitive(value=true)");
    EXPECT_EQ(SerializablePageElement(IntPrimitive{7}).descriptionString(), "int: \"7\"");
}

TEST(SerializableList, GetPageFailures) {
    auto list = MutableSerializableList::make();
    list->add(SerializablePageElement(MutableSerializablePage::make()));
    list->add(std::nullopt);
    list->add(SerializablePageElement(IntPrimitive{1}));
    EXPECT_NO_THROW(list->getPage(0));
    try {
        list->getPage(1);
        FAIL();
    } catch (const NoSuchElementException& e) {
        EXPECT_STREQ(e.what(), "1");
    }
    EXPECT_THROW(list->getPage(2), TypeCastException);
    EXPECT_THROW(list->getPage(3), IndexOutOfBoundsException);
    SerializableList plain({SerializablePageElement(SerializablePage::make())});
    EXPECT_NO_THROW(plain.getPage(0));
}

TEST(SerializablePage, SerializerRefusesWhatIsNotAnObject) {
    EXPECT_THROW(readPage("[]"), TypeCastException);
    EXPECT_THROW(readPage("1"), TypeCastException);
    EXPECT_THROW(readPage("null"), NullValueException);
    EXPECT_THROW(readPage("{"), JsonDecodingException);
    EXPECT_FALSE(decodeJson<PageRef>("null"));
}

TEST(MutableSerializablePage, ChangesInPlaceAndSharesChildren) {
    auto page = MutableSerializablePage::make();
    page->set("b", true);
    page->set("i", std::int32_t{3});
    page->set("d", 0.5);
    page->set("s", "x");
    auto child = MutableSerializablePage::make();
    page->set("p", child);
    child->set("late", std::int32_t{1});  // the page holds the child itself
    EXPECT_EQ(page->toString(), R"({"b":true,"i":3,"d":0.5,"s":"x","p":{"late":1}})");
    auto previous = page->put("b", IntPrimitive{9});
    EXPECT_EQ(previous, SerializablePageElement(BooleanPrimitive{true}));
    EXPECT_EQ(page->keys().front(), "b");  // replacing keeps the place
    EXPECT_EQ(page->getPage("p").get(), child.get());
    EXPECT_TRUE(page->remove("i"));
    EXPECT_FALSE(page->remove("i"));
    page->put("plain", SerializablePage::make());
    EXPECT_THROW(page->getPage("plain"), TypeCastException);
    page->put("list", MutableSerializableList::make());
    page->getList("list")->add(SerializablePageElement(IntPrimitive{1}));
    EXPECT_EQ(page->getList("list")->size(), 1u);
    EXPECT_EQ(page->asPage().get(), page.get());
}

TEST(SerializablePageBuilder, BuildsNestedPages) {
    PageRef page = serializablePage([](SerializablePageBuilder& b) {
        b.scalar("n", std::int32_t{1});
        b.page("child", [](SerializablePageBuilder& c) { c.scalar("x", 2.0); });
    });
    EXPECT_TRUE(page->isMutable());
    EXPECT_EQ(page->toString(), R"({"n":1,"child":{"x":2.0}})");
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

TEST(SerializablePage, DirectParsingAgreesWithTheGenericTree) {
    std::string text =
        R"({"a":[1,2.5,"x",null,{"b":3000000000,"c":null}],"d":{"e":1e5},"f":false})";
    for (int i = 0; i < 20; ++i) {
        text.insert(text.size() - 1, ",\"k" + std::to_string(i) + "\":" + std::to_string(i));
    }
    EXPECT_EQ(parsePageElement(text), toSerializablePageElement(parseJson(text)));
    // A repeated key keeps its first place and its last value; a last null removes it.
    EXPECT_EQ(encodeJson<OptionalPageElement>(parsePageElement(R"({"a":1,"b":2,"a":3})")),
              R"({"a":3,"b":2})");
    EXPECT_EQ(encodeJson<OptionalPageElement>(parsePageElement(R"({"a":1,"b":2,"a":null})")),
              R"({"b":2})");
    EXPECT_THROW(parsePageElement("{\"a\":1,}"), JsonDecodingException);
}

}  // namespace
}  // namespace orvane
