/*
 * Writes and reads record pages by property name and by property handle, and checks the class
 * layout and the raw slab storage beneath them. A name is looked up through the class and its
 * ancestors, and the property found gives a width and an offset into one of three regions: words,
 * double words and pointers. Presence is tracked apart from the stored value, so a field holding
 * false or zero differs from one never written. A refused write must leave the field unset, which
 * several tests check after catching the exception.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "Orvane/DataKernel/ClassDefinition.h"
#include "Orvane/DataKernel/DataProvider.h"
#include "Orvane/DataKernel/SlabPage.h"
#include "Orvane/Tests/DataKernel/KernelModelFixture.h"

namespace orvane::kernel {
namespace {

using testing::MemberModel;

YDate date(int y, unsigned m, unsigned d) {
    return YDate(std::chrono::year_month_day{std::chrono::year(y), std::chrono::month(m),
                                             std::chrono::day(d)});
}

TEST(SlabPage, PutAndGetEveryPropertyOfTheMostDerivedClassIncludingInheritedOnes) {
    MemberModel model;
    auto page = model.newMember();
    auto home = model.newAddress("Main", 7);
    // Nested pages and lists are stored as the same objects, not as copies, and the checks below
    // compare the pointers. A merge, by contrast, copies a nested page the target lacks.
    auto tags = MemberModel::textList({Value("a"), Value("b")});
    const YDateTime joined = YDateTimeFormatter::ISO_8601().parse("2024-01-31T09:05:00.000Z");

    page->put("qxName", "Ada");
    page->put("qxActive", true);
    page->put("qxScore", 4);  // an integer for a double field is written as a double
    page->put("qxAge", 37);
    page->put("qxBalance", YDecimal("12.50"));
    page->put("qxSince", date(2020, 5, 1));
    page->put("qxLevel", 3);
    page->put("qxJoined", joined);
    page->put("qxRate", 0.25);
    page->put("qxHome", home);
    page->put("qxTags", tags);

    EXPECT_EQ(page->get("qxName"), Value("Ada"));
    EXPECT_EQ(page->get("qxActive"), Value(true));
    EXPECT_EQ(page->get("qxScore"), Value(4.0));
    EXPECT_EQ(page->get("qxAge"), Value(37));
    // Decimals compare by amount, so 12.50 equals 12.5 despite the different number of digits.
    EXPECT_EQ(page->get("qxBalance"), Value(YDecimal("12.5")));
    EXPECT_EQ(page->get("qxSince"), Value(date(2020, 5, 1)));
    EXPECT_EQ(page->get("qxLevel"), Value(3));
    EXPECT_EQ(page->get("qxJoined"), Value(joined));
    EXPECT_EQ(page->get("qxRate"), Value(0.25));
    EXPECT_EQ(page->get("qxHome").object<MutableSlabPage>(), home);
    EXPECT_EQ(page->get("qxTags").object<MutableDataList>(), tags);
    EXPECT_TRUE(page->hasKey("qxAge"));
    EXPECT_FALSE(page->hasKey("qxNotes"));
}

TEST(SlabPage, AWrongTypeRaisesWrongTypeExceptionWithTheExactText) {
    MemberModel model;
    auto page = model.newMember();
    struct Case {
        const char* key;
        Value value;
        const char* message;
    };
    // The message names the class that declares the field, not the page's own class: a Member page
    // reports Customer for qxAge and Party for qxActive. Conversion goes one way only, as a double
    // field takes the integer 4 but an integer field refuses 3.0. The list is refused for its
    // declared element type, even though it is empty.
    const Case cases[] = {
        {"qxAge", Value("x"),
         "Field qxAge defined on class Customer cannot be assigned a value of type String. The "
         "field qxAge is of type "
         "INTEGER"},
        {"qxActive", Value(),
         "Field qxActive defined on class Party cannot be assigned a value of type Nothing. The "
         "field qxActive is of "
         "type TRUEFALSE"},
        {"qxLevel", Value(3.0),
         "Field qxLevel defined on class Member cannot be assigned a value of type Double. The "
         "field qxLevel is of "
         "type INTEGER"},
        {"qxJoined", Value(date(2020, 1, 1)),
         "Field qxJoined defined on class Member cannot be assigned a value of type YDate. The "
         "field qxJoined is of "
         "type DATETIME"},
        {"qxTags",
         Value(std::make_shared<MutableDataList>(YListType::make(YScalarType::INTEGER()),
                                                 std::make_shared<DataList::Elements>())),
         "Field qxTags defined on class Member cannot be assigned a value of type MutableDataList. "
         "The field qxTags "
         "is of type YListType(TEXT)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        try {
            page->put(c.key, c.value);
            // Unlike FAIL, this does not return from the test, so the remaining cases still run.
            ADD_FAILURE() << "no exception";
        } catch (const WrongTypeException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_FALSE(page->hasKey(c.key));
    }
}

TEST(SlabPage, PagesOfSubclassesFitSuperclassFieldsOnly) {
    ClassModelBuilder builder;
    auto base = builder.declareClass("Work", "Base", ClassModifier::CONCRETE);
    auto derived = builder.declareClass("Work", "Derived", ClassModifier::CONCRETE, base);
    auto holder = builder.declareClass("Work", "Holder", ClassModifier::CONCRETE);
    builder.addProperty(holder, {"qxBase", base});
    builder.addProperty(holder, {"qxDerived", derived});
    builder.build();
    auto page = holder->newInstance();
    page->put("qxBase", derived->newInstance());
    EXPECT_TRUE(page->hasKey("qxBase"));
    // The reverse direction fails: a Base page lacks the guarantee of being a Derived one.
    EXPECT_THROW(page->put("qxDerived", base->newInstance()), WrongTypeException);
    EXPECT_THROW(page->put("qxBase", "text"), WrongTypeException);
}

TEST(SlabPage, UnknownKeysFailWithTheClassLookupErrorAndWriteNothing) {
    MemberModel model;
    auto page = model.newMember();
    EXPECT_THROW(page->put("qxMissing", 1), NoSuchElementException);
    EXPECT_THROW(page->get("qxMissing"), NoSuchElementException);
}

TEST(SlabPage, LayoutPlacesInheritedBlocksByAncestorDistance) {
    MemberModel model;
    const auto& member = *model.member;
    EXPECT_EQ(member.distanceTo(member), 0);
    EXPECT_EQ(member.distanceTo(*model.party), 2);
    // -1 means that the other class is no ancestor. Distance is counted upwards only, from a class
    // to itself as 0 and to Party as 2.
    EXPECT_EQ(model.party->distanceTo(member), -1);
    EXPECT_TRUE(model.party->isAncestorOf(model.member.get()));
    EXPECT_FALSE(model.member->isAncestorOf(model.party.get()));
    EXPECT_FALSE(model.member->isAncestorOf(nullptr));
    EXPECT_EQ(member.wordCount(), 3);   // qxActive, qxAge, qxLevel
    EXPECT_EQ(member.dWordCount(), 2);  // qxScore, qxRate
    // Everything that is neither a word nor a double word is a pointer: qxName, qxBalance,
    // qxSince, qxJoined, qxHome, qxTags, qxPlaces, qxNotes and qxContacts.
    EXPECT_EQ(member.pointerCount(), 9);
    // Every property has a slot of its own inside its region.
    std::set<std::pair<int, int>> slots;
    for (const auto& [name, property] : member.allProperties()) {
        int slot = member.offsetTo(*property);
        int width = static_cast<int>(property->type()->width());
        // Offsets are counted per region, so the same number may occur once for each width. The
        // pair of width and slot has to be unique, and insert reports false when it is already
        // taken.
        EXPECT_TRUE(slots.insert({width, slot}).second) << name;
    }
    EXPECT_EQ(member.toString(),
              "Rule-Obj-Class(ordinal=3, name='Member', namespace='Work', modifier='CONCRETE')");
}

TEST(SlabPage, OffsetToAPropertyOfAnUnrelatedClassNamesBothClasses) {
    MemberModel model;
    auto street = model.address->property("qxStreet");
    try {
        model.member->offsetTo(*street);
        FAIL();
    } catch (const IllegalArgumentException& e) {
        EXPECT_STREQ(e.what(),
                     "Illegal attempt to access property not in type hierarchy. Class: Member does "
                     "not have class "
                     "Address as an ancestor. Property name=qxStreet");
    }
    auto page = model.newMember();
    try {
        // The same foreign property fails in a write as well, but the message then speaks of the
        // value and the invalid key instead of the two classes.
        page->writePointer(*street, Value("x"));
        FAIL();
    } catch (const IllegalArgumentException& e) {
        EXPECT_EQ(std::string(e.what()).rfind(
                      "Writing \"x\" to invalid key Rule-Obj-Property(name='qxStreet'", 0),
                  0u)
            << e.what();
    }
}

TEST(SlabPage, WidthMismatchesAndInstantiationErrorsAreReported) {
    MemberModel model;
    auto page = model.newMember();
    auto score = model.member->property("qxScore");
    try {
        // Writing through a handle demands the exact width. put would turn an integer into a
        // double for qxScore, but writeInteger does not convert and leaves the field unset.
        page->writeInteger(*score, 5);
        FAIL();
    } catch (const IllegalArgumentException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Writing \"5\" to invalid key ", 0), 0u);
    }
    EXPECT_FALSE(page->hasDouble(*score));
    try {
        model.party->newInstance();
        FAIL();
    } catch (const UnsupportedOperationException& e) {
        EXPECT_STREQ(e.what(), "Cannot instantiate abstract class: Party");
    }
}

TEST(SlabPage, PresenceNotValuesDecidesAndEqualityIgnoresPresenceBits) {
    MemberModel model;
    auto a = model.newMember();
    auto b = model.newMember();
    auto active = model.member->property("qxActive");
    a->writeBoolean(*active, false);
    EXPECT_TRUE(a->hasBoolean(*active));
    EXPECT_FALSE(a->readBoolean(*active));
    // a holds an explicit false and b has never been written, yet they are equal because the
    // stored values match. Only hasBoolean tells them apart.
    EXPECT_TRUE(a->equals(*b));
    a->unsetBoolean(*active);
    EXPECT_FALSE(a->hasBoolean(*active));
    EXPECT_EQ(a->toString().rfind("MutablePage(type=", 0), 0u);
}

TEST(Slab, BoundsCountsAndHeader) {
    Slab empty(0, 0, 0);
    EXPECT_THROW(empty.readInteger(0), IndexOutOfBoundsException);
    try {
        // A negative count in the last region alone is enough for the constructor to throw.
        Slab bad(1, 1, -1);
        FAIL();
    } catch (const IllegalArgumentException& e) {
        EXPECT_STREQ(e.what(), "capacity must be non-negative.");
    }
    Slab a(1, 1, 0), b(1, 1, 0);
    // Equality of doubles here differs from the == operator on both counts: NaN equals NaN, with
    // matching hashes, and 0.0 differs from -0.0.
    a.writeDouble(0, std::nan(""));
    b.writeDouble(0, std::nan(""));
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.hashCode(), b.hashCode());
    a.writeDouble(0, 0.0);
    b.writeDouble(0, -0.0);
    EXPECT_FALSE(a == b);

    Header header;
    header.put(Metadata::DB_ID, Value("id"));
    EXPECT_TRUE(header.get(Metadata::VERSION).isAbsent());
    EXPECT_EQ(header.metadata().size(), 1u);
    header.put(Metadata::VERSION, Value(2));
    // Two keys are held but the size is 4, so it counts slots up to the highest key in use and not
    // entries.
    EXPECT_EQ(header.metadata().size(), 4u);
    // Putting an absent value removes the key, unlike on the parameter page, where the entry
    // stays.
    header.put(Metadata::VERSION, Value());
    EXPECT_FALSE(header.contains(Metadata::VERSION));
}

}  // namespace
}  // namespace orvane::kernel
