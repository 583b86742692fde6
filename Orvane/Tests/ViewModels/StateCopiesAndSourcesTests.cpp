// Copies of widget states through their interfaces, the phone's split of a value, the data-source
// definition's equality, and the filter's debounce.

#include <gtest/gtest.h>

#include "Orvane/Runtime/ManualExecutor.h"
#include "Orvane/Runtime/Scope.h"
#include "Orvane/Tests/Widgets/Model/WidgetHarness.h"
#include "Orvane/ViewModels/DebounceInput.h"
#include "Orvane/ViewModels/StateCopies.h"
#include "TestSupport/VeltraTest.h"

namespace orvane::view {
namespace {

// Each copy function returns a new state through the base pointer. The dynamic_cast to a reference
// throws if the copy lost its concrete kind, so every block here also proves that the kind
// survives.
TEST(StateCopies, ACopyReplacesTheInterfacesMembersAndKeepsTheKindsOwn) {
    auto phone = std::make_shared<PhoneState>();
    phone->value = "+4420";
    phone->countryCode = "+44";
    phone->domesticNumber = "20";
    phone->additionalInformation = "info";
    // Only the named members are replaced and nothing is worked out from them: after value becomes
    // "+3161" the country code still reads "+44". Splitting a number is the phone delegate's work,
    // not the copy's.
    auto copied = copyField(*phone, {.value = "+3161", .error = FieldStateError::required()});
    const auto& result = dynamic_cast<const PhoneState&>(*copied);
    EXPECT_EQ(result.value, "+3161");
    EXPECT_EQ(result.error, FieldStateError::required());
    EXPECT_EQ(result.countryCode, "+44");
    EXPECT_EQ(result.additionalInformation, "info");

    auto user = std::make_shared<UserReferenceState>();
    user->options = {{"u1", "Ada"}};
    user->selectedOption = SelectableOption{"u1", "Ada"};
    // Each copy is held while it is read.
    const WidgetStatePtr keptCopy = copyField(*user, {.loading = true});
    const auto& kept = dynamic_cast<const UserReferenceState&>(*keptCopy);
    EXPECT_EQ(kept.options.size(), 1u);
    EXPECT_TRUE(kept.loading);
    // Giving an empty value differs from leaving a member out. The loading-only copy above named
    // neither options nor selection and kept its option; here both are named as empty, so both are
    // cleared.
    const WidgetStatePtr replacedCopy =
        copySelectable(*user, {.options = std::vector<SelectableOption>{},
                               .selectedOption = std::optional<SelectableOption>{}});
    const auto& replaced = dynamic_cast<const UserReferenceState&>(*replacedCopy);
    EXPECT_TRUE(replaced.options.empty());
    EXPECT_FALSE(replaced.selectedOption);
    const WidgetStatePtr detailedCopy = copyOperator(
        *user, {.details = std::optional<OperatorDetails>(OperatorDetails{"Ada", "a@x"})});
    const auto& detailed = dynamic_cast<const UserReferenceState&>(*detailedCopy);
    EXPECT_EQ(detailed.details->userName, "Ada");

    auto section = std::make_shared<DeferLoadState>();
    section->contentLoaded = true;
    const IdRef id = IdRef::make<WidgetId>(AdapterViewId(ViewId::root(1, {1})), 5);
    // The container's children are swapped while contentLoaded, which belongs to the section's own
    // kind, keeps its true.
    const WidgetStatePtr movedCopy = copyContainer(*section, {.children = std::vector{id}});
    const auto& moved = dynamic_cast<const DeferLoadState&>(*movedCopy);
    EXPECT_TRUE(moved.contentLoaded);
    EXPECT_EQ(moved.children, std::vector{id});

    auto list = std::make_shared<MultiRecordListState>();
    const WidgetStatePtr rowsCopy = copyRecordList(*list, {.selectedRecords = std::vector{id}});
    const auto& rows = dynamic_cast<const MultiRecordListState&>(*rowsCopy);
    EXPECT_EQ(rows.selectedRecords, std::vector{id});
    // Nothing here sets allowAdd, so this checks that the default of a fresh list comes through
    // the copy.
    EXPECT_TRUE(rows.allowAdd);
}

TEST(StateCopies, AKindTheInterfaceDoesNotCoverFailsClearly) {
    struct Case {
        std::function<WidgetStatePtr()> copy;
        const char* what;
    };
    const DropDownState dropDown;
    const GroupState group;
    const TextState text;
    // Every copy is asked for with no overrides, so a failure can only come from the kind of
    // state. The lambdas refer to the three states above, which must outlive the loop.
    const Case cases[] = {
        {[&] { return copyOperator(dropDown, {}); }, "operator copy of a drop-down"},
        {[&] { return copyField(group, {}); }, "field copy of a group"},
        {[&] { return copySelectable(text, {}); }, "selectable copy of a text"},
        {[&] { return copyRecordList(text, {}); }, "record-list copy of a text"},
        {[&] { return copyContainer(text, {}); }, "container copy of a text"},
    };
    for (const Case& c : cases) {
        try {
            c.copy();
            // Reached only if the copy returned normally. An exception of another type is not
            // caught here and fails the test as well.
            ADD_FAILURE() << c.what;
        } catch (const NotImplementedError& e) {
            EXPECT_STREQ(e.what(), "An operation is not implemented.") << c.what;
        }
    }
}

TEST(StateCopies, NamesCompareIgnoringLetterCase) {
    ViewWidgetState view;
    view.name = "Tabs";
    EXPECT_TRUE(namedWith(view, "tabs"));
    // The whole name must match: "Tab" is only the beginning of "Tabs".
    EXPECT_FALSE(namedWith(view, "Tab"));
    EXPECT_FALSE(namedWith(GroupState{}, ""));
}

TEST(PhoneDelegate, AValueIsSplitIntoCallingCodeAndDomesticNumber) {
    struct Case {
        std::string value, countryCode, domesticNumber;
    };
    // A known calling code is cut off the front, so "+442079460000" gives "+44" and "2079460000".
    // Without a plus, or with a prefix such as "+999" that matches no code, the whole text goes to
    // the domestic number.
    const Case cases[] = {{"+442079460000", "+44", "2079460000"},
                          {"+12425550100", "+1", "2425550100"},
                          {"0612345678", "", "0612345678"},
                          {"+999123", "", "+999123"},
                          {"", "", ""}};
    testing::WidgetHarness harness;
    auto tree = harness.field<PhoneState>("phone");
    tree->delegates = {delegates::fieldSetProperties(), delegates::phone()};
    auto phone = std::static_pointer_cast<PhoneWidget>(buildWidgetTree(*harness.injector, *tree));
    // One widget goes through all cases, so each must overwrite what the last one left: after
    // "+1", the number "0612345678" has to empty the country code again.
    for (const Case& c : cases) {
        phone->setValue(c.value);
        harness.dispatchers->drain();
        EXPECT_EQ(phone->state()->countryCode, c.countryCode) << c.value;
        EXPECT_EQ(phone->state()->domesticNumber, c.domesticNumber) << c.value;
        // The value is always the two parts put together, also when no code was found.
        EXPECT_EQ(phone->state()->value, c.countryCode + c.domesticNumber) << c.value;
    }
    phone->setValue("+4420");
    harness.dispatchers->drain();
    // Setting one part rebuilds the value with the other part kept: "+4420" is split into "+44"
    // and "20", the new number gives "+4479", and the new code then gives "+3179".
    phone->setDomesticNumber("79");
    harness.dispatchers->drain();
    EXPECT_EQ(phone->state()->value, "+4479");
    phone->setCountryCode("+31");
    harness.dispatchers->drain();
    EXPECT_EQ(phone->state()->value, "+3179");
    phone->viewModel()->onDestroy();
}

TEST(DataSourceDefinition, EqualityLeavesPagingOut) {
    widgets::DataSourceDefinition paged;
    paged.dataPageName = "D_qyParts";
    EXPECT_TRUE(paged.parameters.empty());
    EXPECT_TRUE(paged.distinctResultsOnly);
    EXPECT_TRUE(paged.enablePaging);
    // The two definitions differ in enablePaging alone. Equality, hash and text must all leave it
    // out together, since equal keys with different hashes would break hashed lookups.
    widgets::DataSourceDefinition all = paged;
    all.enablePaging = false;
    EXPECT_EQ(paged, all);
    EXPECT_EQ(hashOf(paged), hashOf(all));
    EXPECT_EQ(textOf(paged), textOf(all));
    // Parameters do count, so one added parameter makes the definitions unequal.
    all.parameters.push_back(widgets::ReferencedParameter{"region", "qyRegion", "EU"});
    EXPECT_FALSE(paged == all);
    EXPECT_EQ(textOf(all),
              "DataSourceDefinition(dataPageName=D_qyParts, parameters=[Referenced(name=region, "
              "path=qyRegion, defaultValue=EU, isDeclarative=false)], fieldsToSelect=[], "
              "fieldsForDynamicFiltering=[], staticFilter=null, sortBy=null, "
              "distinctResultsOnly=true, localMetadata=null)");
}

class Debounce : public VeltraTest {};

TEST_F(Debounce, WaitsHalfASecondAndEndsAtOnceWhenCancelled) {
    auto executor = std::make_shared<ManualExecutor>();
    auto done = std::make_shared<int>(0);
    // The counter is a parameter, not a capture: a coroutine copies its parameters into its frame,
    // while captures stay in the lambda object and are only as long-lived as that.
    auto waitThenCount = [](std::shared_ptr<int> done) -> Task<void> {
        co_await debounceInput();
        ++*done;
    };
    Scope scope;
    auto first = scope.launch(executor, waitThenCount(done));
    // The task must run up to its wait before the clock moves, or the wait would start from the
    // later time.
    executor->runAll();
    clock().advance(std::chrono::milliseconds(499));
    executor->runAll();
    EXPECT_EQ(*done, 0);
    first->cancel();
    executor->runAll();
    EXPECT_TRUE(first->isCompleted());
    // Time goes well past the half second, so a count still at zero means the wait was cancelled
    // and not merely unfinished.
    clock().advance(std::chrono::seconds(1));
    executor->runAll();
    EXPECT_EQ(*done, 0);

    auto second = scope.launch(executor, waitThenCount(done));
    executor->runAll();
    // Together with the 499 ms above, which were too short, this fixes the limit at exactly 500
    // ms.
    clock().advance(std::chrono::milliseconds(500));
    executor->runAll();
    EXPECT_EQ(*done, 1);
}

}  // namespace
}  // namespace orvane::view
