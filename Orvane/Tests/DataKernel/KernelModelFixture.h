/*
 * Declares a few related classes through ClassModelBuilder, finishes them in one build() call and
 * keeps the results for tests. The constructor does all of this, so creating a MemberModel is
 * enough; the helpers then make pages and lists from the finished classes without changing them.
 */
#pragma once
// A small class model for the data kernel tests: Party <- Customer <- Member, with word,
// double-word and pointer properties on every level, and an Address class for nested pages.

#include <memory>

#include "Orvane/DataKernel/ClassDefinition.h"
#include "Orvane/DataKernel/DataCollections.h"
#include "Orvane/DataKernel/SlabPage.h"

namespace orvane::kernel::testing {

struct MemberModel {
    ClassPtr address, party, customer, member;

    MemberModel() {
        ClassModelBuilder builder;
        // Shells come first because parents and properties refer to them before the classes are
        // built: memberShell needs customerShell, and qxHome needs addressShell.
        auto addressShell = builder.declareClass("Work", "Address", ClassModifier::CONCRETE);
        auto partyShell = builder.declareClass("Work", "Party", ClassModifier::ABSTRACT);
        auto customerShell =
            builder.declareClass("Work", "Customer", ClassModifier::ABSTRACT, partyShell);
        auto memberShell =
            builder.declareClass("Work", "Member", ClassModifier::CONCRETE, customerShell);
        builder.addProperty(addressShell, {"qxStreet", YScalarType::TEXT()});
        builder.addProperty(addressShell, {"qxNumber", YScalarType::INTEGER()});
        builder.addProperty(partyShell, {"qxName", YScalarType::TEXT()});
        builder.addProperty(partyShell, {"qxActive", YScalarType::TRUEFALSE()});
        builder.addProperty(partyShell, {"qxScore", YScalarType::DOUBLE()});
        builder.addProperty(customerShell, {"qxAge", YScalarType::INTEGER()});
        builder.addProperty(customerShell, {"qxBalance", YScalarType::DECIMAL()});
        builder.addProperty(customerShell, {"qxSince", YScalarType::DATE()});
        builder.addProperty(memberShell, {"qxLevel", YScalarType::INTEGER()});
        builder.addProperty(memberShell, {"qxJoined", YScalarType::DATETIME()});
        builder.addProperty(memberShell, {"qxRate", YScalarType::DOUBLE()});
        builder.addProperty(memberShell, {"qxHome", addressShell});
        builder.addProperty(memberShell, {"qxTags", YListType::make(YScalarType::TEXT())});
        builder.addProperty(memberShell, {"qxNotes", YGroupType::make(YScalarType::TEXT())});
        builder.addProperty(memberShell, {"qxPlaces", YListType::make(addressShell)});
        builder.addProperty(memberShell, {"qxContacts", YGroupType::make(addressShell)});
        // The results are read by index in the order of the declareClass() calls above, so a class
        // declared in between shifts the indexes below.
        auto built = builder.build();
        address = built[0];
        party = built[1];
        customer = built[2];
        member = built[3];
    }

    // Gives a new Member page on each call; the cast yields null if newInstance() returns another
    // kind of page.
    std::shared_ptr<MutableSlabPage> newMember() const {
        return std::dynamic_pointer_cast<MutableSlabPage>(member->newInstance());
    }
    // The page comes back with both Address properties set, ready to be used as a nested value.
    std::shared_ptr<MutableSlabPage> newAddress(std::string street, std::int32_t number) const {
        auto page = std::dynamic_pointer_cast<MutableSlabPage>(address->newInstance());
        page->put("qxStreet", std::move(street));
        page->put("qxNumber", number);
        return page;
    }
    // Static because TEXT needs no class from the model. Each call creates its own Elements, so
    // two lists never share storage.
    static std::shared_ptr<MutableDataList> textList(std::vector<Value> values) {
        return std::make_shared<MutableDataList>(
            YListType::make(YScalarType::TEXT()),
            std::make_shared<DataList::Elements>(std::move(values)));
    }
    // Needs the built address class for its element type and so cannot be static; pages from
    // newAddress() suit it as values.
    std::shared_ptr<MutableDataList> addressList(std::vector<Value> values) const {
        return std::make_shared<MutableDataList>(
            YListType::make(address), std::make_shared<DataList::Elements>(std::move(values)));
    }
};

}  // namespace orvane::kernel::testing
