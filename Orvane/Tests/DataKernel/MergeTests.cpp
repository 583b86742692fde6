/*
 * Merges one record page into another and checks which side wins for plain fields, nested pages,
 * lists, groups and metadata. The rule throughout is that whatever the source holds replaces or
 * extends the target, and whatever it lacks leaves the target alone. A nested page present on both
 * sides is merged into the target's own object, while one that only the source has is copied, so
 * the two pages share no nested state. The last test shows that a field calculated by a reference
 * stops a merge.
 */
#include <gtest/gtest.h>

#include "Orvane/DataKernel/Calculations.h"
#include "Orvane/DataKernel/Merge.h"
#include "Orvane/Tests/DataKernel/KernelModelFixture.h"

namespace orvane::kernel {
namespace {

using testing::MemberModel;

TEST(Merge, NestedPagesListsAndGroupsGiveTheExpectedTarget) {
    MemberModel model;
    auto source = model.newMember();
    source->put("qxAge", 5);
    source->put("qxActive", false);
    source->put("qxHome", model.newAddress("Source Street", 1));
    // Lists merge by position. Against the target's t0 and t1, s0 replaces t0, the absent element
    // leaves t1 in place, and s2 lands one past the end and is appended, which gives s0, t1, s2.
    source->put("qxTags", MemberModel::textList({Value("s0"), Value(), Value("s2")}));
    source->put("qxPlaces", model.addressList({Value(model.newAddress("P0", 10)),
                                               Value(model.newAddress("P1", 11))}));
    auto notes = std::make_shared<MutableDataGroup>(YGroupType::make(YScalarType::TEXT()),
                                                    std::make_shared<DataGroup::Entries>());
    notes->put("kept", Value());
    notes->put("new", Value("n"));
    source->put("qxNotes", notes);
    source->putMetadata(Metadata::VERSION, Value(3));

    auto target = model.newMember();
    target->put("qxAge", 7);
    target->put("qxActive", true);
    target->put("qxLevel", 9);
    auto targetHome = model.newAddress("Target Street", 2);
    target->put("qxHome", targetHome);
    target->put("qxTags", MemberModel::textList({Value("t0"), Value("t1")}));
    // The target list is longer than the source list here: T0 and T1 take the values of P0 and P1,
    // and T2 has no counterpart and stays. A merge does not shorten a list.
    target->put("qxPlaces", model.addressList({Value(model.newAddress("T0", 20)),
                                               Value(model.newAddress("T1", 21)),
                                               Value(model.newAddress("T2", 22))}));
    auto targetNotes = std::make_shared<MutableDataGroup>(YGroupType::make(YScalarType::TEXT()),
                                                          std::make_shared<DataGroup::Entries>());
    targetNotes->put("kept", Value("k"));
    target->put("qxNotes", targetNotes);

    target->merge(*source);

    EXPECT_EQ(target->get("qxAge"), Value(5));
    EXPECT_EQ(target->get("qxActive"), Value(false));  // presence, not the value, decides
    EXPECT_EQ(target->get("qxLevel"), Value(9));       // the source does not hold it
    EXPECT_EQ(target->get("qxHome").object<MutableSlabPage>(), targetHome);  // merged in place
    EXPECT_EQ(targetHome->get("qxStreet"), Value("Source Street"));
    auto tags = target->get("qxTags").object<DataList>();
    EXPECT_EQ(tags->delegate(), (DataList::Elements{Value("s0"), Value("t1"), Value("s2")}));
    auto places = target->get("qxPlaces").object<DataList>();
    ASSERT_EQ(places->size(), 3u);
    EXPECT_EQ(places->get(0).object<DataProvider>()->get("qxStreet"), Value("P0"));
    EXPECT_EQ(places->get(1).object<DataProvider>()->get("qxNumber"), Value(11));
    EXPECT_EQ(places->get(2).object<DataProvider>()->get("qxStreet"), Value("T2"));
    auto mergedNotes = target->get("qxNotes").object<DataGroup>();
    EXPECT_EQ(mergedNotes->get("kept"), Value("k"));  // an absent source value removes nothing
    EXPECT_EQ(mergedNotes->get("new"), Value("n"));
    EXPECT_EQ(target->getMetadata(Metadata::VERSION), Value(3));
}

TEST(Merge, NestedObjectsTheTargetLacksArriveAsCopies) {
    MemberModel model;
    auto source = model.newMember();
    auto home = model.newAddress("Copy", 4);
    source->put("qxHome", home);
    auto contacts = std::make_shared<MutableDataGroup>(YGroupType::make(model.address),
                                                       std::make_shared<DataGroup::Entries>());
    contacts->put("office", Value(model.newAddress("Office", 8)));
    source->put("qxContacts", contacts);
    auto target = model.newMember();
    target->merge(*source);

    auto copied = target->get("qxHome").object<MutableSlabPage>();
    ASSERT_TRUE(copied);
    EXPECT_NE(copied, home);
    // Equal in content but a different object, which is what separates a copy from a shared page.
    EXPECT_TRUE(copied->equals(*home));
    // Writes to the source page after the merge must not show up in the target.
    home->put("qxStreet", "Changed later");
    EXPECT_EQ(copied->get("qxStreet"), Value("Copy"));
    auto office =
        target->get("qxContacts").object<DataGroup>()->get("office").object<DataProvider>();
    ASSERT_TRUE(office);
    EXPECT_EQ(office->get("qxNumber"), Value(8));
    EXPECT_NE(target->get("qxContacts").object<DataGroup>(), contacts);
}

TEST(Merge, AnAbsentSourceElementBeyondTheTargetEndNeverIndexesOutOfRange) {
    MemberModel model;
    auto source = model.newMember();
    // Against the single x, position 0 replaces x with a, positions 1 and 2 are absent and add
    // nothing, and d is appended at index 1 instead of its source position 3. No absent elements
    // are inserted as padding.
    source->put("qxTags", MemberModel::textList({Value("a"), Value(), Value(), Value("d")}));
    auto target = model.newMember();
    target->put("qxTags", MemberModel::textList({Value("x")}));
    target->merge(*source);
    // The element at source position 3 lies past the target's end once the gaps were skipped.
    EXPECT_EQ(target->get("qxTags").object<DataList>()->delegate(),
              (DataList::Elements{Value("a"), Value("d")}));
}

TEST(Merge, AFieldCalculatedByAReferenceIsRefused) {
    ClassModelBuilder builder;
    auto holder = builder.declareClass("Work", "Holder", ClassModifier::CONCRETE);
    auto other = builder.declareClass("Work", "Other", ClassModifier::CONCRETE);
    builder.addProperty(holder,
                        {"qxRef", std::make_shared<const YCalculatedType>(
                                      std::make_shared<const Reference>("qxRef", other, holder))});
    // The classes are declared and given their properties first, then built, and only then
    // instantiated.
    builder.build();
    auto source = holder->newInstance();
    auto target = holder->newInstance();
    auto field = holder->property("qxRef");
    // Writing through the property handle gets a value into the calculated field, which put
    // refuses below. The source has to hold the field, or the merge would pass over it as it does
    // for other missing fields.
    source->writePointer(*field, Value(other->newInstance()));
    try {
        target->merge(*source);
        FAIL();
    } catch (const UnsupportedOperationException& e) {
        EXPECT_STREQ(e.what(), "Reference resolution not supported.");
    }
    // The refusal concerns the field and not the value, since even an absent value is turned down.
    try {
        target->put("qxRef", Value());
        FAIL();
    } catch (const IllegalArgumentException& e) {
        // rfind with position 0 can match only at the start, so this compares the beginning of the
        // message and leaves the rest open.
        EXPECT_EQ(std::string(e.what()).rfind(
                      "Cannot assign a value to Reference(name: qxRef, from: ", 0),
                  0u);
    }
}

}  // namespace
}  // namespace orvane::kernel
