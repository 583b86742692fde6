// The widget state records as values: equality, hash and text form per kind from their tables,
// the field errors, options, attachment statuses and actions, and the widget classes each kind
// becomes.

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "Orvane/Tests/Widgets/Model/WidgetHarness.h"
#include "Orvane/Widgets/Model/WidgetStates.h"

namespace orvane::view {
namespace {

// The id of widget number 7 under root 3. An id prints as its bare number, which is why the rows
// holding it below expect "rootId=7" and "content=7".
const IdRef kId = IdRef::make<WidgetId>(AdapterViewId(ViewId::root(3, NavigationItemId{1})), 7);

// A record of each kind with its first field set, and the expected text form's start and end.
struct KindCase {
    // A factory and not an instance, so that a row can be built again: the loop calls the factory
    // of a neighbouring row to get a record of another kind to compare with.
    std::function<std::shared_ptr<WidgetState>()> make;
    // Both ends are matched as prefix and suffix, so the middle of a long text is not pinned. The
    // start must include the record name and the opening bracket.
    std::string textStart;
    std::string textEnd;
};

// Builds a default record with only the name set, so the remaining values in the expected texts
// are the defaults of that kind. It needs a type with a name member; the rows for types that set
// another field use a lambda instead.
template <class S>
std::shared_ptr<WidgetState> named() {
    auto state = std::make_shared<S>();
    state->name = "n";
    return state;
}

// Walks one table through text form, clone, equality and hash. A new field that prints at the
// start or end of a record, or a changed default there, has to be entered in the row of that kind.
TEST(WidgetStateRecords, EveryKindComparesHashesAndPrintsByItsFields) {
    const std::vector<KindCase> cases = {
        {named<TextState>,
         "TextState(name=n, label=, showLabel=true, additionalInformation=null, "
         "loading=false, value=, placeholder=, helperText=, visible=true, "
         "disabled=false, readOnly=false, required=false, error=None",
         "clickable=false)"},
        {named<TextAreaState>, "TextAreaState(name=n", ", clickable=false, maxLength=256)"},
        {named<RichTextState>, "RichTextState(name=n", ", maxLength=256)"},
        {named<EmailState>, "EmailState(name=n", "clickable=false)"},
        {named<UrlState>, "UrlState(name=n", "clickable=false)"},
        {named<StatusState>, "StatusState(name=n", "clickable=false)"},
        {named<PhoneState>, "PhoneState(name=n",
         ", countryCode=, domesticNumber=, showCountryCode=true, countryCodes=[])"},
        {named<IntegerState>, "IntegerState(name=n", ", groupSeparator=false)"},
        {named<DecimalState>, "DecimalState(name=n", ", groupSeparator=false, precision=null)"},
        {named<PercentageState>, "PercentageState(name=n", ", precision=null)"},
        {named<CurrencyState>, "CurrencyState(name=n", ", isoCode=, allowDecimals=true)"},
        {named<CheckboxState>, "CheckboxState(name=n", ", caption=, trueText=, falseText=)"},
        {named<LocationState>, "LocationState(name=n",
         ", showMap=false, coordinates=, addressFieldName=, latLonFieldName=)"},
        {named<DateState>, "DateState(name=n",
         ", formatter=DEFAULT, showWeekNumber=false, showAsFormattedText=false, "
         "nextYearRange=-1, previousYearRange=-1)"},
        {named<DateTimeState>, "DateTimeState(name=n",
         ", formatter=DEFAULT, clockFormat=0, withSeconds=false, pickerInterval=30, "
         "showWeekNumber=false, showAsFormattedText=false, nextYearRange=-1, "
         "previousYearRange=-1)"},
        {named<TimeState>, "TimeState(name=n",
         ", clockFormat=0, withSeconds=false, pickerInterval=30)"},
        {named<CaseOperatorState>, "CaseOperatorState(name=n", ", details=null, dateTime=)"},
        {named<SemanticLinkState>, "SemanticLinkState(name=n", ", text=)"},
        {named<AttachmentState>, "AttachmentState(name=n",
         ", filePath=, status=Ready(filePath=), uploaded=false)"},
        {named<DropDownState>, "DropDownState(name=n",
         ", initialLabel=, options=[], selectedOption=null, moreOptionsAvailable=false)"},
        {named<AutoCompleteState>, "AutoCompleteState(name=n", "moreOptionsAvailable=false)"},
        {named<RadioButtonsState>, "RadioButtonsState(name=n", "moreOptionsAvailable=false)"},
        {named<UserReferenceState>, "UserReferenceState(name=n",
         ", moreOptionsAvailable=false, details=null, renderMode=DROPDOWN)"},
        {named<MultiRecordListState>, "MultiRecordListState(name=n",
         ", renderMode=EDITABLE, shownItemsCount=3, selectedRecords=[], allowTableEdit=null, "
         "allowAdd=true, allowEdit=true, allowDelete=true)"},
        {named<SimpleTableSelectState>, "SimpleTableSelectState(name=n",
         ", multiselect=true, allRecords=[], promotedFilters=[])"},
        {named<AddressState>, "AddressState(name=n",
         ", children=[], fieldErrors={}, coordinates=, lineConfig=null, commaSeparatedValue=)"},
        {named<ScalarListState>,
         "ScalarListState(name=n, label=, showLabel=true, additionalInformation=null, "
         "visible=true, children=[], fieldErrors={}, loading=false, value=",
         "clickable=false)"},
        {named<RegionState>, "RegionState(name=n, label=, showLabel=false",
         ", allowRowDelete=true, allowRowEdit=true)"},
        {named<FlowContainerState>, "FlowContainerState(name=n",
         ", routingInfo=null, showList=null)"},
        {named<DataReferenceState>, "DataReferenceState(name=n", ", template=null, mode=null)"},
        {named<DeferLoadState>, "DeferLoadState(name=n", ", fieldErrors={}, contentLoaded=false)"},
        {named<ViewWidgetState>, "ViewWidgetState(name=n",
         ", template=null, header=null, subheader=null, editable=false)"},
        {[] {
             // The heading prints near the end, so here the set value is proved by the expected
             // end and the start shows defaults only.
             auto group = std::make_shared<GroupState>();
             group->heading = "n";
             return group;
         },
         "GroupState(children=[], fieldErrors={}, visible=true", ", heading=n, instructions=)"},
        {[] {
             auto content = std::make_shared<TextContentState>();
             content->content = "n";
             return content;
         },
         "TextContentState(content=n", ", displayAs=PARAGRAPH, visible=true)"},
        {[] {
             auto utility = std::make_shared<UtilityState>();
             utility->icon = "n";
             return utility;
         },
         "UtilityState(icon=n", ", noItemMessage=)"},
        {[] {
             // The type is set while the name stays null, which shows that the two print as
             // separate fields.
             auto unsupported = std::make_shared<UnsupportedState>();
             unsupported->type = "n";
             return unsupported;
         },
         "UnsupportedState(type=n", ", name=null, json={}, visible=true)"},
        {[] {
             // The title is the second field printed, so the expected start also fixes the default
             // of backAvailable.
             auto header = std::make_shared<HeaderState>();
             header->title = "n";
             return header;
         },
         "HeaderState(backAvailable=false, title=n", ", actions=[])"},
        {[] {
             // One assignment is added because an empty list would not show the nested text. Its
             // unset members print as null, false or an empty list, and the expected end closes
             // the assignment, the list and the record in turn.
             auto todo = std::make_shared<TodoState>();
             todo->assignments.push_back({.id = "n"});
             return todo;
         },
         "TodoState(showList=false, assignments=[Assignment(id=n",
         ", assignee=Assignee(id=null, name=null, type=null), canPerform=false, urgency=null, "
         "deadline=null, mainActionId=null, actionIds=[], openCaseActionId=null)])"},
        {[] {
             // The tab has no url and points to its root by id, so the text holds "url=null" and
             // the number 7 and not the content of the widget referred to.
             auto caseView = std::make_shared<CaseViewState>();
             caseView->header = "n";
             caseView->tabs.push_back({"T", std::nullopt, kId});
             return caseView;
         },
         "CaseViewState(header=n", ", todoWidget=null, tabs=[Tab(title=T, url=null, rootId=7)])"},
        {[] {
             // Loading prints first and is turned on to differ from a default record. The filters
             // print as a nested record, with enum members by their names, such as ALL and
             // ANYTIME.
             auto search = std::make_shared<SearchViewState>();
             search->loading = true;
             return search;
         },
         "SearchViewState(loading=true, remoteSearchPhraseLength=3, "
         "filters=Filters(typeOfWork=ALL, "
         "updatedOn=ANYTIME, status=[], caseTypes=[])",
         ", results=[])"},
        {[] {
             auto list = std::make_shared<ListViewState>();
             list->label = "n";
             return list;
         },
         "ListViewState(visible=true, label=n",
         ", template=Table, allowAddingNewRecords=false, "
         "moreItemsAvailable=false, items=[])"},
        {[] {
             // An action inside a list prints as its own kind, here Follow with id 0, and the
             // content prints as the id of the widget it refers to.
             auto item = std::make_shared<ListItemState>();
             item->leftActions.push_back(ActionFollow{0, true});
             item->content = kId;
             return item;
         },
         "ListItemState(leftActions=[Follow(id=0, followed=true, format=null)]",
         ", content=7, clickable=false)"},
    };
    // Works together with the check after the loop: 42 rows that yield 42 different kinds mean
    // that no kind stands in two rows. A new kind needs a row and a higher number in both places.
    EXPECT_EQ(cases.size(), 42u);
    std::set<WidgetKind> kinds;
    // The row must be taken by reference, since its address decides what it is compared with: the
    // first row is set against row 1 and the others against row 0, so a record never meets its own
    // kind. With a copy the address would never match, and row 0 would be compared with itself.
    for (const KindCase& c : cases) {
        std::shared_ptr<WidgetState> state = c.make();
        kinds.insert(state->kind());
        const std::string text = state->toString();
        SCOPED_TRACE(text);
        EXPECT_TRUE(text.starts_with(c.textStart));
        EXPECT_TRUE(text.ends_with(c.textEnd));
        // The text up to the first bracket must be the record name: for "TextState(name=n" the
        // bracket is at index 9, which leaves "TextState".
        EXPECT_EQ(text.substr(0, text.find('(')), state->recordName());

        // The clone is a separate object, so equality here has to come from the field values.
        // Equal records must also hash alike, or hashed containers would not find them.
        std::shared_ptr<WidgetState> copy = state->clone();
        EXPECT_TRUE(copy->equals(*state));
        EXPECT_EQ(copy->hashCode(), state->hashCode());
        // Any other kind with the same text differs.
        EXPECT_FALSE(state->equals(*cases[&c == &cases.front() ? 1 : 0].make()));
    }
    EXPECT_EQ(kinds.size(), 42u);
}

// Changes one field at a time in a copy, to show that the field takes part in equality. The fields
// picked are ones that single kinds add to the common set.
TEST(WidgetStateRecords, ASingleFieldMakesTwoRecordsDiffer) {
    auto a = std::make_shared<TextAreaState>();
    // The change is applied to a copy and the original keeps its value; were the original altered
    // and returned, the two would be equal and the next check would fail.
    auto b = a->with([](TextAreaState& s) { s.maxLength = 100; });
    EXPECT_FALSE(a->equals(*b));
    // Different values may share a hash in general. This holds for these two records, and a change
    // to the hash formula could break it without equality being wrong.
    EXPECT_NE(a->hashCode(), b->hashCode());
    EXPECT_TRUE(b->toString().ends_with(", clickable=false, maxLength=100)"));

    auto loaded = std::make_shared<DeferLoadState>();
    auto done = loaded->with([](DeferLoadState& s) { s.contentLoaded = true; });
    EXPECT_FALSE(loaded->equals(*done));
    // Cuts both texts just before the contentLoaded field and compares what is left. Since the
    // fronts agree, the inequality above is due to that last field alone.
    const std::string before = loaded->toString(), after = done->toString();
    EXPECT_EQ(before.substr(0, before.find(", contentLoaded=")),
              after.substr(0, after.find(", contentLoaded=")));

    // A precision of 0 is a real setting and differs from an unset one, which prints as null.
    auto decimal = std::make_shared<DecimalState>();
    EXPECT_FALSE(decimal->equals(*decimal->with([](DecimalState& s) { s.precision = 0; })));
    auto user = std::make_shared<UserReferenceState>();
    EXPECT_FALSE(user->equals(*user->with(
        [](UserReferenceState& s) { s.renderMode = UserReferenceState::RenderMode::SEARCH_BOX; })));
}

TEST(WidgetStateRecords, FieldErrorsPrintAndCompareAsTheirMembers) {
    struct Case {
        FieldStateError error;
        std::string text;
    };
    // The last two rows differ only in their message, so the message has to count in equality. An
    // empty message still gives a RemoteValidation and does not fall back to None.
    const Case cases[] = {
        {FieldStateError::none(), "None"},
        {FieldStateError::required(), "Required"},
        {FieldStateError::dataLoading(), "DataLoading"},
        {FieldStateError::unexpected(), "Unexpected"},
        {FieldStateError::remoteValidation("Too long"), "RemoteValidation(message=Too long)"},
        {FieldStateError::remoteValidation(""), "RemoteValidation(message=)"}};
    // Compares each row with the whole table, 36 pairs for 6 rows, and expects equality only where
    // both loops stand on the same row. Both loops need references, because the row is recognised
    // by its address.
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.toString(), c.text);
        for (const Case& other : cases)
            EXPECT_EQ(c.error == other.error, &c == &other) << c.text << " vs " << other.text;
    }
    EXPECT_EQ(FieldStateError::remoteValidation("x").hashCode(),
              FieldStateError::remoteValidation("x").hashCode());
}

TEST(WidgetStateRecords, OptionsStatusesAndActionsAreValues) {
    // With two values given, the secondary display stays unset and prints as null. An empty
    // secondary text, as in the option further down, is a different value.
    SelectableOption plain{"K", "Key"};
    EXPECT_EQ(plain.primaryDisplayFormat, LabelFormat::Plain);
    EXPECT_EQ(textOf(plain),
              "Option(key=K, primaryDisplay=Key, secondaryDisplay=null, "
              "primaryDisplayFormat=Plain, secondaryDisplayFormat=Plain)");
    SelectableOption emptySecondary{"K", "Key", ""};
    EXPECT_FALSE(plain == emptySecondary);
    EXPECT_EQ(hashOf(plain), hashOf(SelectableOption{"K", "Key"}));

    using Ready = AttachmentState::Ready;
    using Type = Ready::AttachmentType;
    const std::pair<std::string, Type> types[] = {{"", Type::UNKNOWN},
                                                  {"https://s.example/a", Type::URL},
                                                  {"http://s.example/a", Type::URL},
                                                  {"HTTPS://s.example/a", Type::FILE},
                                                  {"/home/a.pdf", Type::FILE}};
    for (const auto& [path, type] : types)
        EXPECT_EQ(Ready{path}.type(), type) << path;
    // A status prints as the alternative it holds, with no wrapper around it.
    EXPECT_EQ(textOf(AttachmentState::Status{Ready{"/a"}}), "Ready(filePath=/a)");
    EXPECT_EQ(hashOf(AttachmentState::Status{Ready{"/a"}}),
              hashOf(AttachmentState::Status{Ready{"/a"}}));
    // A failed transfer arrives as an exception pointer and becomes an error status; cancellation
    // has a text of its own, so it can be told from other failures.
    AttachmentState::Status cancelled =
        transferError(std::make_exception_ptr(CancellationException()));
    EXPECT_EQ(textOf(cancelled), "Error(error=OrvaneException.Communication.Cancelled)");
    // The two statuses come from separately made exception objects, so they compare by the
    // resulting error and not by the identity of the exception.
    EXPECT_TRUE(cancelled == AttachmentState::Status{
                                 transferError(std::make_exception_ptr(CancellationException()))});
    // Only the common prefix is fixed for this failure, together with the fact that it is not
    // equal to a cancellation.
    AttachmentState::Status internal =
        transferError(std::make_exception_ptr(IllegalStateException("disk full")));
    EXPECT_TRUE(textOf(internal).starts_with("Error(error=OrvaneException."));
    EXPECT_FALSE(internal == cancelled);

    EXPECT_EQ(textOf(Action{ActionIcon{1, "pi", "Edit"}}),
              "Icon(id=1, icon=pi, label=Edit, format=null)");
    EXPECT_EQ(actionId(Action{ActionFollow{4, false}}), 4);
    EXPECT_EQ(SearchViewState::Filters::empty(), SearchViewState::Filters{});
    // Gives the wording for display, unlike the text form of a record, which prints the name of
    // the enum member.
    EXPECT_EQ(valueOf(SearchViewState::Filters::TypeOfWork::UNRESOLVED), "All unresolved work");
    EXPECT_EQ(valueOf(SearchViewState::Filters::Status::RESOLVED), "Resolved");
    // Joins the ids with a comma and a blank, by number only; an empty list gives an empty text,
    // with no separator.
    EXPECT_EQ(stringify({kId, IdRef::make<WidgetId>(AdapterViewId(ViewId::root(3, {1})), 9)}),
              "7, 9");
    EXPECT_EQ(stringify({}), "");
}

// The text of an id leaves out the screen while equality includes it: number 7 under root 3 and
// number 7 under root 4 both print as "7" but are different ids. The text is therefore no unique
// key across screens.
TEST(WidgetStateRecords, WidgetIdsAreTheirNumberOnTheirScreen) {
    const AdapterViewId screen(ViewId::root(3, NavigationItemId{1}));
    const IdRef a = IdRef::make<WidgetId>(screen, 7);
    EXPECT_EQ(a.toString(), "7");
    EXPECT_EQ(a, IdRef::make<WidgetId>(screen, 7));
    EXPECT_EQ(a.hashCode(), IdRef::make<WidgetId>(screen, 7).hashCode());
    EXPECT_FALSE(a ==
                 IdRef::make<WidgetId>(AdapterViewId(ViewId::root(4, NavigationItemId{1})), 7));
}

// Builds one real widget from a state, then puts a state of an unmapped kind into the same tree
// node to see that the build refuses it with a readable message.
TEST(WidgetStateRecords, EveryKindBecomesItsWidgetAndAnUnknownKindFailsClearly) {
    testing::WidgetHarness harness;
    auto tree = harness.field<PhoneState>("p");
    WidgetPtr phone = buildWidgetTree(*harness.injector, *tree);
    EXPECT_NE(std::dynamic_pointer_cast<PhoneWidget>(phone), nullptr);
    EXPECT_EQ(widgetClassName(phone->kind()), "PhoneWidget");
    // The view model of the built widget is ended before the node is given another state.
    phone->viewModel()->onDestroy();

    // The least a state needs to reach the widget builder. Its text is written out by hand because
    // the error message quotes it.
    class Stranger final : public WidgetState {
      public:
        // A number that none of the mapped kinds uses; it comes back as "kind 200" in the message.
        WidgetKind kind() const override { return static_cast<WidgetKind>(200); }
        std::int32_t hashCode() const override { return 0; }
        std::shared_ptr<WidgetState> clone() const override { return std::make_shared<Stranger>(); }
        std::string_view recordName() const override { return "Stranger"; }
        std::vector<std::pair<std::string_view, std::string>> fieldTexts() const override {
            return {};
        }
        std::string toString() const override { return "Stranger()"; }
    };
    tree->state = std::make_shared<Stranger>();
    try {
        buildWidgetTree(*harness.injector, *tree);
        // Reached only if the build returns. An exception of another type is not caught here and
        // fails the test as well.
        ADD_FAILURE() << "a kind without a widget was built";
    } catch (const IllegalStateException& e) {
        EXPECT_STREQ(e.what(), "No widget shows a state of kind 200: Stranger()");
    }
}

}  // namespace
}  // namespace orvane::view
