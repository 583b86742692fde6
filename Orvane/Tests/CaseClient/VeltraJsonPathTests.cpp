// Server property paths: parsing of every bracket form and lookups that stop at anything but a
// primitive.

#include <gtest/gtest.h>

#include "Orvane/CaseClient/VeltraJsonPath.h"

namespace orvane {
namespace {

TEST(VeltraJsonPathTest, ParsesToComponents) {
    struct Case {
        const char* path;
        const char* text;
    };
    for (const Case& c :
         {Case{"", ""}, Case{".", ""}, Case{".a.b", ".a.b"}, Case{"a.b", ".a.b"},
          Case{".list(1).name", ".list.0.name"}, Case{".list[1].name", ".list.1.name"},
          Case{".list(x)", ".list.x"}, Case{".list()", ".list()"}, Case{".list(1", ".list(1"},
          Case{"(2)", "..1"}, Case{".a(1)(2)", ".a.0"}, Case{".a(99999999999)", ".a.99999999999"},
          Case{".a(0)", ".a.-1"}}) {
        EXPECT_EQ(VeltraJsonPath(c.path).toString(), c.text) << c.path;
    }
    const VeltraJsonPath big(".a(99999999999)");
    EXPECT_EQ(big.components().back(),
              VeltraJsonPath::Component(VeltraJsonPath::Value{"99999999999"}));
    EXPECT_EQ(VeltraJsonPath("(2)").components(),
              (std::vector<VeltraJsonPath::Component>{
                  VeltraJsonPath::Root{}, VeltraJsonPath::Value{""}, VeltraJsonPath::Index{1}}));
}

TEST(VeltraJsonPathTest, LooksUpPrimitivesOnly) {
    const PageRef page = SerializablePage::fromJson(
        parseJson(R"({"qxName":"Ann","qxItems":[{"qyCode":"A"},{"qyCode":"B"}],"qxFlag":true})"));
    const auto text = [&](const char* path) -> std::string {
        const auto value = get(*page, asVeltraJsonPath(path));
        return value ? value->toStr() : "<none>";
    };
    EXPECT_EQ(text(".qxName"), "Ann");
    EXPECT_EQ(text(".qxItems(2).qyCode"), "B");
    EXPECT_EQ(text(".qxItems[0].qyCode"), "A");
    EXPECT_EQ(text(".qxFlag"), "true");
    for (const char* none : {"", ".", ".qxItems", ".qxItems(1)", ".qxItems(0).qyCode",
                             ".qxItems(3).qyCode", ".qxName.first", ".missing"}) {
        EXPECT_EQ(text(none), "<none>") << none;
    }
}

}  // namespace
}  // namespace orvane
