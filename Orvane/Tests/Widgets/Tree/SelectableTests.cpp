// Selectable fields, data references, addresses, phones, table selections, scalar lists and the
// field-metadata generator, on the choices fixture.

#include <gtest/gtest.h>

#include "Orvane/Model/Record.h"
#include "Orvane/Model/Response/CaseResponse.h"
#include "Orvane/Runtime/Exceptions.h"
#include "Orvane/Tests/Model/Fixtures.h"
#include "Orvane/Widgets/Tree/DataSources.h"
#include "Orvane/Widgets/Tree/ViewElementGenerator.h"
#include "Orvane/Widgets/Tree/WidgetVisitor.h"

namespace orvane::widgets {
namespace {

// The static inside the function decodes the fixture on the first call and hands the same const
// response to every later caller. Tests share it, so per-test state has to live in the visitor
// built over it.
std::shared_ptr<const ZTCaseResponse> choices() {
    static const auto response =
        std::make_shared<const ZTCaseResponse>(decodeJson<ZTCaseResponse>(test::readFile(
            test::sourceDirectory("Orvane/Tests/Widgets/Tree/fixtures") / "case_choices.json")));
    return response;
}

// An owned copy of one log call. The callback receives string views whose text need not outlive
// the call, so tag and message are stored as strings.
struct Logged {
    LogLevel level;
    std::string tag;
    std::string message;
};

// gtest constructs a new fixture object for each test, so the log, the visitor and the tree start
// fresh while the decoded response is shared.
class ChoicesTest : public ::testing::Test {
  protected:
    ChoicesTest() {
        WidgetEnvironment environment;
        // The callback captures this, so the visitor's messages land in this object's log and the
        // visitor must not be used after the fixture is gone.
        environment.log = [this](LogLevel level, std::string_view tag, std::string_view message) {
            log.push_back({level, std::string(tag), std::string(message)});
        };
        // The "env:" prefix marks text that went through the resolver, so a test can tell it from
        // a literal: qyTenant comes out as env:qyTenant in the Vehicle test.
        environment.resolveEnvProperty = [](std::string_view name) {
            return "env:" + std::string(name);
        };
        visitor = WidgetVisitor::build(environment, choices());
    }

    // The visit runs on first use and the tree is kept, so later calls return nodes of the same
    // tree and the visit's log lines are recorded once. A test that reads the log must reach this
    // first, usually through labelled().
    WidgetTreeRef root() {
        if (!tree)
            tree = visitor->visitRoot();
        return tree;
    }

    // Returns the first match in flatten order. List views keep their label in a state type of
    // their own, so both types are tried. The reference points into the kept tree. A miss is
    // recorded as a non-fatal failure, and the test goes on with an empty tree.
    const WidgetTree& labelled(std::string_view label) {
        for (const WidgetTree* found : flatten(*root())) {
            const auto* labeled = view::stateAs<view::LabeledWidgetState>(found->state.get());
            const auto* list = view::stateAs<view::ListViewState>(found->state.get());
            if ((labeled && labeled->label == label) || (list && list->label == label))
                return *found;
        }
        ADD_FAILURE() << "no widget labelled " << label;
        static const WidgetTree none;
        return none;
    }

    // One element, visited on the case content.
    WidgetTreeRef visitElement(std::string_view json) {
        views::ElementRef element = views::parseViewElement(json);
        // The case content is pushed just for the length of the callback, so paths such as .qyPart
        // resolve against it as they would inside a form. Exceptions from the visit pass through
        // to the caller, which the tests of bad configurations rely on.
        return visitor->data().withContext(
            std::optional<std::string>("caseInfo.content"), false,
            [&] { return element->accept<WidgetTreeRef>(*visitor); });
    }

    // Reads a state field in its text form. A missing name gives "<absent>" instead of a failure,
    // so the caller's comparison shows what happened.
    static std::string field(const WidgetTree& tree, std::string_view key) {
        for (const auto& [name, value] : tree.state->fieldTexts()) {
            if (name == key)
                return value;
        }
        return "<absent>";
    }
    // The same lookup on the internal state, where the data source, filter and selection settings
    // are kept. Some tests expect "<absent>" here, as proof that no data source definition was
    // made.
    static std::string internal(const WidgetTree& tree, std::string_view key) {
        for (const auto& [name, value] : tree.internalState.members()) {
            if (name == key)
                return value;
        }
        return "<absent>";
    }

    // Declared before the visitor so that it is destroyed after it: the visitor's log callback
    // writes into this vector.
    std::vector<Logged> log;
    std::shared_ptr<WidgetVisitor> visitor;
    WidgetTreeRef tree;
};

TEST_F(ChoicesTest, OptionSourcesDecideTypeOptionsAndPaging) {
    const WidgetTree& missing = labelled("No source");
    // A field without a source still gets a selectable entry, typed MISSING, but no definition to
    // fetch from.
    EXPECT_NE(internal(missing, "selectable").find("datasourceType=MISSING"), std::string::npos);
    EXPECT_EQ(internal(missing, "dataSourceDefinition"), "<absent>");

    const WidgetTree& country = labelled("Country");
    EXPECT_EQ(country.state->recordName(), "DropDownState");
    EXPECT_EQ(internal(country, "filterable"), "Filterable(filter=, page=null)");
    EXPECT_NE(internal(country, "selectable").find("initialContent=2 rows"), std::string::npos);
    // The page tells the two forms apart: a dropdown has page=null, while a search starts at page
    // 1. The Owner test below shows the same pairing with SEARCH_BOX and DROPDOWN.
    EXPECT_EQ(internal(labelled("Country search"), "filterable"), "Filterable(filter=, page=1)");

    const WidgetTree& size = labelled("Size");
    // The selection carries the whole option, display text included, and not just its key L.
    EXPECT_EQ(field(size, "selectedOption"),
              "Option(key=L, primaryDisplay=Large, secondaryDisplay=null, "
              "primaryDisplayFormat=Plain, secondaryDisplayFormat=Plain)");
    EXPECT_NE(internal(size, "selectable").find("datasourceType=LOCAL"), std::string::npos);

    const WidgetTree& colour = labelled("Colour");
    EXPECT_EQ(field(colour, "options"),
              "[Option(key=R, primaryDisplay=Red, secondaryDisplay=null, "
              "primaryDisplayFormat=Plain, secondaryDisplayFormat=Plain), "
              "Option(key=G, primaryDisplay=Green, secondaryDisplay=null, "
              "primaryDisplayFormat=Plain, secondaryDisplayFormat=Plain)]");
    EXPECT_EQ(field(colour, "selectedOption"),
              "Option(key=R, primaryDisplay=Red, secondaryDisplay=null, "
              "primaryDisplayFormat=Plain, secondaryDisplayFormat=Plain)");

    // The column qyPartID serves twice here, as the key and as a secondary display, yet it is
    // selected once: primary qyPartName first, then qyMaker and qyPartID. Dynamic filtering covers
    // the key and the primary column but leaves out qyMaker.
    const WidgetTree& part = labelled("Part");
    EXPECT_EQ(field(part, "initialLabel"), "Nut");
    EXPECT_NE(
        internal(part, "selectable")
            .find("DataSourceKeys(identifierValueKey=qyPartID, primaryDisplayValueKey=qyPartName, "
                  "secondaryDisplayValueKeys=[qyMaker, qyPartID])"),
        std::string::npos);
    EXPECT_NE(internal(part, "dataSourceDefinition")
                  .find("fieldsToSelect=[qyPartName, qyMaker, qyPartID], "
                        "fieldsForDynamicFiltering=[qyPartID, qyPartName]"),
              std::string::npos);
}

TEST_F(ChoicesTest, NamedSourcesNeedKeyAndPrimaryColumns) {
    // A try block is used in place of EXPECT_THROW because the message is checked too. The failure
    // line is reached only when the visit returns normally, and an exception of another type ends
    // the test as a failure.
    try {
        // The single column is marked display and primary but none is marked key, so the search
        // for the key column finds nothing and throws.
        visitElement(R"({"type": "Dropdown", "config": {"value": "@P .qyPart",
            "datasource": "D_qyParts", "columns": [{"value": "@P .qyPartName", "display": true,
            "primary": true}]}})");
        ADD_FAILURE() << "columns without a key were accepted";
    } catch (const NoSuchElementException& e) {
        EXPECT_STREQ(e.what(), "Collection contains no element matching the predicate.");
    }
    // No columns at all: empty key and primary fields.
    WidgetTreeRef bare = visitElement(
        R"({"type": "Dropdown", "config": {"value": "@P .qyPart", "datasource": "D_qyParts"}})");
    EXPECT_NE(internal(*bare, "selectable")
                  .find("DataSourceKeys(identifierValueKey=, primaryDisplayValueKey=, "
                        "secondaryDisplayValueKeys=[])"),
              std::string::npos);
}

TEST_F(ChoicesTest, EmptySourcesAndBadParameters) {
    // A field without a data source of its own resolves to the empty result: no options.
    WidgetTreeRef empty = visitElement(R"({"type": "Dropdown", "config": {"value": "@P .qyColour",
        "datasource": "@ASSOCIATED .qyColour"}})");
    EXPECT_NE(internal(*empty, "selectable").find("datasourceType=MISSING"), std::string::npos);
    try {
        // The parameter is declared on the view while the data source belongs to its child. Its
        // value is an expression, which cannot be turned into a data page parameter, and the
        // message repeats it as name=value.
        visitElement(R"({"type": "View", "name": "qyBad", "config": {"template": "DataReference",
            "parameters": {"bad": "@E .A == 1"}}, "children": [{"type": "Dropdown", "config":
            {"value": "@P .qyPart", "datasource": "D_qyParts"}}]})");
        ADD_FAILURE() << "an expression parameter was accepted";
    } catch (const IllegalArgumentException& e) {
        EXPECT_STREQ(e.what(), "Unsupported annotation in datapage parameter: bad=@E .A == 1");
    }
}

TEST_F(ChoicesTest, UsersAndUserData) {
    const WidgetTree& owner = labelled("Owner");
    EXPECT_EQ(field(owner, "value"), "op1");
    EXPECT_EQ(field(owner, "initialLabel"), "Operator One");
    EXPECT_EQ(field(owner, "renderMode"), "SEARCH_BOX");
    EXPECT_EQ(internal(owner, "filterable"), "Filterable(filter=, page=1)");
    // Only the last delegate is checked, so others may come before it.
    EXPECT_EQ(owner.delegates.back().name, "OperatorFieldViewModelDelegate");

    const WidgetTree& handler = labelled("Handler");
    // The data page here is Users, read through its Name and ID columns, with qyEmail selected as
    // a third.
    EXPECT_NE(internal(handler, "dataSourceDefinition")
                  .find("dataPageName=Users, parameters=[], fieldsToSelect=[Name, ID, qyEmail]"),
              std::string::npos);

    // Here the fields map renames the columns: Name becomes qyHandlerName and ID becomes
    // qyHandlerID. The display path .qyOperator.qyTeam.qyName loses its first segment and is
    // selected as qyTeam.qyName. Filtering uses the name and display columns but not the ID.
    WidgetTreeRef ownSource = visitElement(R"({"type": "UserDataReference", "config": {
        "value": "@P .qyHandler", "displayID": "@P .qyOperator.qyTeam.qyName", "datasource":
        {"source": "@P .D_qyHandlers", "fields": {"ID": "@P .qyHandlerID",
        "Name": "@P .qyHandlerName"}}}})");
    EXPECT_NE(internal(*ownSource, "dataSourceDefinition")
                  .find("dataPageName=D_qyHandlers, parameters=[], fieldsToSelect=[qyHandlerName, "
                        "qyHandlerID, qyTeam.qyName], fieldsForDynamicFiltering=[qyHandlerName, "
                        "qyTeam.qyName]"),
              std::string::npos)
        << internal(*ownSource, "dataSourceDefinition");

    // displayAs "list" turns the user field into a dropdown, and with it the page goes back to
    // null.
    WidgetTreeRef dropdownUser = visitElement(
        R"({"type": "UserReference", "config": {"value": "@USER .qyOwner", "displayAs": "list"}})");
    EXPECT_EQ(field(*dropdownUser, "renderMode"), "DROPDOWN");
    EXPECT_EQ(internal(*dropdownUser, "filterable"), "Filterable(filter=, page=null)");
}

TEST_F(ChoicesTest, ReadOnlyDataReferenceHandsDownReadOnlyAndParameters) {
    const WidgetTree& vehicle = labelled("Vehicle");
    EXPECT_EQ(vehicle.state->recordName(), "DataReferenceState");
    EXPECT_EQ(field(vehicle, "mode"), "readonly");
    EXPECT_TRUE(vehicle.expressions.contains(PropertyName::VISIBLE));
    // A fatal check, because the next lines index both children.
    ASSERT_EQ(vehicle.children->size(), 2u);
    const WidgetTree& plate = *(*vehicle.children)[0];
    // The child's name is the full path from the case content, so the vehicle page's own name is
    // part of it.
    EXPECT_EQ(*plate.name(), "qyVehicle.qyPlate");
    EXPECT_EQ(field(plate, "readOnly"), "true");
    const WidgetTree& maker = *(*vehicle.children)[1];
    // One parameter of each kind, in this order. The model is a property reference that keeps its
    // full path along with the value Roadster, the tenant is resolved through the environment at
    // once, and the limit is a plain literal turned into text.
    EXPECT_NE(internal(maker, "dataSourceDefinition")
                  .find("parameters=[Referenced(name=model, path=qyVehicle.qyModel, "
                        "defaultValue=Roadster, isDeclarative=true), Static(name=tenant, "
                        "value=env:qyTenant), Static(name=limit, value=5)]"),
              std::string::npos)
        << internal(maker, "dataSourceDefinition");
}

TEST_F(ChoicesTest, AddressShowsItsFormViewLast) {
    const WidgetTree& address = labelled("Home address");
    EXPECT_EQ(address.state->recordName(), "AddressState");
    ASSERT_EQ(address.children->size(), 2u);
    EXPECT_EQ((*address.children)[0]->state->recordName(), "TextContentState");
    const WidgetTree& form = *(*address.children)[1];
    EXPECT_EQ(*form.name(), "qyAddressForm_US");
    // Ids are handed out in visiting order, so a lower number on the last child means that display
    // order and visiting order differ.
    EXPECT_LT(form.id.as<view::WidgetId>()->number(),
              (*address.children)[0]->id.as<view::WidgetId>()->number());  // visited first
    // The quotes around home must come through as plain text.
    EXPECT_EQ(field(address, "additionalInformation"), "Where \"home\" is");
    EXPECT_EQ(field(address, "coordinates"), "52.1,4.3");
    EXPECT_EQ(address.whenConditions.at(PropertyName::REQUIRED), "isAdult");
    // flatten puts the tree itself at index 0, so index 1 is the first node below the form, and it
    // carries the address page in its name.
    EXPECT_EQ(*flatten(form)[1]->name(), "qyHome.qyStreet");

    // This element has no children of its own, yet the form view is still appended, so back() has
    // something to return. Its name has no suffix here, unlike qyAddressForm_US above.
    WidgetTreeRef other = visitElement(
        R"({"type": "Address", "config": {"value": "@P .qyColour", "coordinates": "@P .x",
            "addressProp": ".qyHome", "associatedView": "@ADDRESS .qyHome"}, "children": []})");
    EXPECT_EQ(*(*other->children).back()->name(), "qyAddressForm");
}

TEST_F(ChoicesTest, PhoneSplitsItsValueAndNamesTheOfferedCodes) {
    const WidgetTree& phone = labelled("Phone");
    // The two parts put together give "+44-1534 123456": the code runs up to the space and the
    // space stays with the number. The code split off may be longer than the offered +44.
    EXPECT_EQ(field(phone, "countryCode"), "+44-1534");
    EXPECT_EQ(field(phone, "domesticNumber"), " 123456");
    // A code that has no known name, here +999, stays in the list with an empty name.
    EXPECT_EQ(field(phone, "countryCodes"),
              "[CountryCode(name=GB, code=+44), CountryCode(name=NL, code=+31), "
              "CountryCode(name=, code=+999)]");
    // The number and order of the delegates are both fixed, and the size is checked before they
    // are indexed.
    ASSERT_EQ(phone.delegates.size(), 2u);
    EXPECT_EQ(phone.delegates[0].name, "FieldSetPropertiesViewModelDelegate");
    EXPECT_EQ(phone.delegates[1].name, "PhoneViewModelDelegate");
    // With no code in the value, the whole text becomes the domestic number. As showCountryCode is
    // false, no codes are offered either.
    const WidgetTree& local = labelled("Local phone");
    EXPECT_EQ(field(local, "countryCode"), "");
    EXPECT_EQ(field(local, "domesticNumber"), "0612345678");
    EXPECT_EQ(field(local, "showCountryCode"), "false");
    EXPECT_EQ(field(local, "countryCodes"), "[]");
}

TEST_F(ChoicesTest, TableSelectionsReadOnlyRowsOrEditableSource) {
    const WidgetTree& readOnly = labelled("Selected parts");
    EXPECT_EQ(field(readOnly, "renderMode"), "READ_ONLY");
    ASSERT_EQ(readOnly.children->size(), 2u);
    EXPECT_EQ((*readOnly.children)[1]->children->size(), 2u);  // a row region per row
    // The read-only form shows rows already placed in the tree, so it carries no data source
    // definition.
    EXPECT_EQ(internal(readOnly, "dataSourceDefinition"), "<absent>");
    // The value is the selection's ids joined with ", ", nothing around them.
    EXPECT_EQ(field(readOnly, "selectedRecords"), "[23, 26]");
    EXPECT_EQ(field(readOnly, "value"), "23, 26");

    const WidgetTree& editable = labelled("Chosen part");
    EXPECT_EQ(field(editable, "multiselect"), "false");
    // The row already chosen is kept in the internal state along with the key column that
    // identifies it.
    EXPECT_NE(internal(editable, "simpleTableSelect")
                  .find("caseContentPageList=1 rows, recordKeys=[qyPartID]"),
              std::string::npos);
    ASSERT_EQ(editable.children->size(), 1u);  // the promoted filter only
    const WidgetTree& filter = *editable.children->front();
    EXPECT_EQ(*filter.name(), "qyPartName");  // no context path in a filter section
    // The filter field starts writable and blank, whatever has been chosen so far.
    EXPECT_EQ(field(filter, "readOnly"), "false");
    EXPECT_EQ(field(filter, "value"), "");
    // The promoted filter column is selected but is not listed for dynamic filtering. The text is
    // cut after the logic, so the conditions of the static filter are left open.
    EXPECT_NE(internal(editable, "dataSourceDefinition")
                  .find("fieldsToSelect=[qyPartID, qyPartName], fieldsForDynamicFiltering=[], "
                        "staticFilter=Filter(logic=T1, "),
              std::string::npos)
        << internal(editable, "dataSourceDefinition");

    const WidgetTree& checklist = labelled("Parts checklist");
    EXPECT_EQ(checklist.state->recordName(), "SimpleTableSelectState");
    EXPECT_NE(internal(checklist, "dataSourceDefinition")
                  .find("dataPageName=D_qyParts, parameters=[], fieldsToSelect=[qyPartName, "
                        "qyPartID], fieldsForDynamicFiltering=[], staticFilter=null, sortBy=null"),
              std::string::npos)
        << internal(checklist, "dataSourceDefinition");

    const WidgetTree& single = labelled("One part");
    EXPECT_EQ(field(single, "multiselect"), "false");
    EXPECT_EQ(field(single, "selectedRecords"), "[]");  // the chosen page has no key value
    EXPECT_TRUE(single.children->empty());

    // A single selection given just a list, a key and a mode is refused with an exception instead
    // of producing a widget.
    EXPECT_THROW(visitElement(R"({"type": "SimpleTableSelect", "config": {"referenceList": "D",
                     "selectionKey": ".k", "selectionMode": "single"}})"),
                 IllegalArgumentException);
}

TEST_F(ChoicesTest, ScalarListsMakeAFieldPerValueAndSkipUndecodableOnes) {
    const WidgetTree& emails = labelled("Emails");
    EXPECT_EQ(emails.state->recordName(), "ScalarListState");
    ASSERT_EQ(emails.children->size(), 2u);
    EXPECT_EQ((*emails.children)[1]->state->recordName(), "EmailState");
    EXPECT_EQ(field(*(*emails.children)[1], "value"), "b@mail.test");
    // Values that cannot be shown leave an empty list and do not stop the visit of the rest of the
    // tree.
    EXPECT_TRUE(labelled("Places").children->empty());
    int skipped = 0;
    // The earlier labelled() calls have already run the visit, so the log is complete here. The
    // count covers the whole tree, not just one list.
    for (const Logged& line : log) {
        if (line.message ==
            "Unexpected component type passed to ScalarList configuration: Location")
            ++skipped;
    }
    EXPECT_EQ(skipped, 2);
}

TEST_F(ChoicesTest, PrimaryFieldsExpandIntoGeneratedColumns) {
    const WidgetTree& list = labelled("Parts");
    // qyPlace is not among the columns: a field that cannot be generated is dropped and the others
    // stay, which is why a warning is looked for below.
    EXPECT_EQ(internal(list, "recordList"),
              "RecordList(columns=[qyPartName, qyMaker, qyContact, qyAgreed], "
              "referenceList=D_qyParts, contextClass=)");
    bool warned = false;
    // Only the start of the message is compared, so the reason after the colon may vary.
    for (const Logged& line : log)
        warned = warned || (line.tag == "ViewElementGenerator" &&
                            line.message.starts_with("Unable to create a ViewElement from a field "
                                                     "'qyPlace': "));
    EXPECT_TRUE(warned);
}

TEST_F(ChoicesTest, GeneratorMapsTypeAndDisplayToTheElementKind) {
    // The generator works from the visitor's data alone, with no tree visited and no page pushed
    // by the test.
    ViewElementGenerator generator(visitor->data());
    std::optional<views::ElementRef> phone = generator.generate("qyContact");
    ASSERT_TRUE(phone);
    // The cast pointer looks into the element held by phone, so it is valid only while that
    // optional lives.
    const auto* phoneElement = dynamic_cast<const views::Phone*>(phone->get());
    ASSERT_NE(phoneElement, nullptr);
    ASSERT_TRUE(phoneElement->config.datasource);
    // write() turns a parsed value back into its annotated text, which makes both source and kind
    // checkable in one comparison.
    EXPECT_EQ(phoneElement->config.datasource->source.write(),
              "@DATASOURCE D_qyCountryCallingCodeList.qxResults");
    EXPECT_EQ(phoneElement->config.value.write(), "@P .qyContact");

    auto agreed = generator.generate("qyAgreed");
    ASSERT_TRUE(agreed);
    const auto* checkbox = dynamic_cast<const views::Checkbox*>(agreed->get());
    ASSERT_NE(checkbox, nullptr);
    // The field's label moves to the caption beside the box, and the checkbox's own label is left
    // empty.
    EXPECT_EQ(checkbox->config.caption.value(), "Agreed");
    EXPECT_EQ(checkbox->config.label.value(), "");
    EXPECT_EQ(checkbox->config.trueLabel.write(), "@L Yes");

    auto name = generator.generate("qyPartName");
    ASSERT_TRUE(name);
    EXPECT_NE(dynamic_cast<const views::Text*>(name->get()), nullptr);
    auto maker = generator.generate("qyMaker");
    ASSERT_TRUE(maker);
    const auto* dropdown = dynamic_cast<const views::Dropdown*>(maker->get());
    ASSERT_NE(dropdown, nullptr);
    // The dropdown names no data page itself. It points back at the field, whose own data source
    // is looked up when the element is visited.
    EXPECT_EQ(dropdown->config.datasource->source().write(), "@ASSOCIATED .qyMaker");
    // A field without a definition gives an empty optional, not an exception.
    EXPECT_FALSE(generator.generate("qyNoDefinition"));
}

TEST(ViewElementGeneration, NeedsCaseContentWithAClass) {
    // The content text is pasted right after the ID, so it must bring its own leading comma. An
    // empty text leaves caseInfo with no content at all.
    auto response = [](std::string_view content) {
        return std::make_shared<const ZTCaseResponse>(decodeJson<ZTCaseResponse>(
            R"({"ID": "Q-1", "data": {"caseInfo": {"ID": "Q-1")" + std::string(content) + "}}}"));
    };
    VisitorData none(response(""));
    try {
        ViewElementGenerator(none).generate("qyName");
        ADD_FAILURE() << "generated without case content";
    } catch (const IllegalArgumentException& e) {
        EXPECT_STREQ(e.what(), "Required value was null.");
    }
    // Content is present here but names no class, which is a different failure from missing
    // content and has its own exception type.
    VisitorData classless(response(R"(, "content": {"qyName": "x"})"));
    EXPECT_THROW(ViewElementGenerator(classless).generate("qyName"), NullValueException);
}

TEST(RecordKeys, FromTheListFieldsDataSourceElseTheSelectionKey) {
    // The lookup needs just the decoded data, so no visitor is built.
    VisitorData data(choices());
    EXPECT_EQ(getRecordKeys(data, ".qyChosen", ".qyPartID", std::string("Qx-App-Work-Claim")),
              std::vector<std::string>{"qyPartID"});
    EXPECT_EQ(getRecordKeys(data, ".qySelected", ".qyPartID", std::nullopt),
              std::vector<std::string>{"qyPartID"});
    // No field of this class matches, so the selection key is used with its leading dot removed:
    // .x becomes x. The differing name shows that the data source was not consulted.
    EXPECT_EQ(getRecordKeys(data, ".qyChosen", ".x", std::string("Qx-Other")),
              std::vector<std::string>{"x"});
}

}  // namespace
}  // namespace orvane::widgets
