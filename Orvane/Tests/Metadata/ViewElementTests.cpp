/*
 * Checks that view metadata JSON decodes into the expected typed elements, and that bad input
 * fails with the expected exception. Text enters by one of two routes: root() may choose a class
 * from the template or type inside config, while byType() goes by the type key alone, as happens
 * for elements inside lists. The fixture tests mostly use parseViewElement, the entry point that
 * also logs failures. Results come back as ElementRef; as() narrows them to a concrete class, and
 * two visitors turn them into class names, so that whole lists can be compared as strings.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Orvane/Metadata/ViewMetadata.h"
#include "Orvane/Model/Response/ViewReference.h"
#include "Orvane/Tests/Model/Fixtures.h"

namespace orvane::views {
namespace {

std::string fixture(const std::string& name) {
    return test::readFile(test::sourceDirectory("Orvane/Tests/Metadata/fixtures") / name);
}

// Decodes as the outermost element, where config.template and config.type are looked at before the
// type key. A View whose template is ListView becomes a ListView here but stays a View through
// byType.
ElementRef root(std::string_view text) {
    return ViewElementSerializer::decode(parseJson(text));
}

// Decodes as an element inside a list, where the type key picks the class and the template has no
// say. A Checkbox is the exception, since its config decides between Checkbox and CheckboxList.
ElementRef byType(std::string_view text) {
    return ElementByType::decode(parseJson(text));
}

// Narrows an element to T and throws when it has another class, so a wrong kind ends the test with
// a message instead of undefined behaviour. The result points into the element, so the ElementRef
// must outlive it. The ref must not be null, because the failure message calls toString on it.
template <class T>
const T& as(const ElementRef& element) {
    const T* typed = dynamic_cast<const T*>(element.get());
    if (!typed) {
        // Cut to 80 characters because toString of a container may print a large tree.
        throw std::runtime_error("not the expected class: " + element->toString().substr(0, 80));
    }
    return *typed;
}

// From a temporary: a copy, so that a reference bound to it stays valid.
template <class T>
T as(ElementRef&& element) {
    // The cast picks the overload above, whose reference is copied into the return value before
    // the temporary is destroyed. ElementRef is not deduced here, so this overload takes rvalues
    // only and named refs keep using the one that returns a reference.
    return as<T>(static_cast<const ElementRef&>(element));
}

// The class name of an element, through the visitor.
class KindName : public ViewElementVisitor<std::string> {
  public:
// Expanded once for each kind in the shared list, so a kind added there gets its name here without
// an edit. The result is the C++ class name, which can differ from the JSON type: "URL" gives
// "Url".
#define ORVANE_NAME(Kind)                     \
    std::string visit(const Kind&) override { \
        return #Kind;                         \
    }
    ORVANE_VIEW_ELEMENT_KINDS(ORVANE_NAME)
#undef ORVANE_NAME
};

std::string kindOf(const ElementRef& element) {
    KindName names;
    return element->accept(names);
}

// Names the direct elements in order and does not descend. For a tree, use Walker.
std::vector<std::string> kindsOf(const std::vector<ElementRef>& elements) {
    std::vector<std::string> out;
    for (const ElementRef& e : elements) {
        out.push_back(kindOf(e));
    }
    return out;
}

// Every element of a tree, depth first, through the visitor.
class Walker : public ViewElementVisitor<void> {
  public:
    // Class names in visiting order, parent before children. The list is not cleared between
    // walks, so use a new Walker for each tree.
    std::vector<std::string> seen;

    // Records the element, then sends each child back through accept, which lands in the visit
    // overload for its class and so calls walk again with the child's own type.
    template <class T>
    void walk(const T& element, const char* kind) {
        seen.push_back(kind);
        // Decided at compile time for each T: kinds without a children member are leaves, and the
        // loop would not compile for them. Elements kept inside config, such as presets or
        // promoted filters, are not reached.
        if constexpr (requires(const T& e) { e.children; }) {
            for (const ElementRef& child : element.children) {
                child->accept(*this);
            }
        }
    }

#define ORVANE_WALK(Kind)                \
    void visit(const Kind& e) override { \
        walk(e, #Kind);                  \
    }
    ORVANE_VIEW_ELEMENT_KINDS(ORVANE_WALK)
#undef ORVANE_WALK
};

TEST(ViewMetadataFixtures, FormWithEveryFieldElementDecodesToTypedRecords) {
    // Held in a variable because view, region, c and the references taken below all point into
    // this tree.
    ElementRef form = parseViewElement(fixture("form_all_fields.json"));
    const View& view = as<View>(form);
    EXPECT_EQ(view.name, "qyCollectDetails");
    EXPECT_EQ(view.classID, "ON8-Claims-Work-Incident");
    EXPECT_EQ(view.config.templateName, "DefaultForm");
    EXPECT_EQ(view.config.showLabel, false);
    EXPECT_EQ(view.config.label, AnnotatedString(LocalizedReference("Collect details")));
    EXPECT_EQ(view.config.parameters,
              (OrderedMap<std::string, std::string>{{"qyMode", "edit"}, {"qyLimit", "25"}}));
    const Region& region = as<Region>(view.children.at(0));
    // Fixes the number and order of the fields, 31 in all. The indexes c[0] to c[30] below rely on
    // it, so a field inserted into the fixture shifts each check after it.
    EXPECT_EQ(
        kindsOf(region.children),
        (std::vector<std::string>{
            "TextInput",     "Date",         "Time",         "DateTime",     "Decimal",
            "Integer",       "Phone",        "Email",        "Text",         "TextArea",
            "TextContent",   "AutoComplete", "Dropdown",     "RadioButtons", "CaseOperator",
            "Currency",      "Percentage",   "RichText",     "Url",          "UserDataReference",
            "UserReference", "Attachment",   "SemanticLink", "Location",     "SimpleTableSelect",
            "Multiselect",   "Address",      "ScalarList",   "Checkbox",     "CheckboxList",
            "Unknown"}));
    const auto& c = region.children;

    const TextInput& name = as<TextInput>(c[0]);
    EXPECT_EQ(name.name, "qyCustomerName");
    EXPECT_EQ(name.config.value, AnnotatedString(PropertyReference(".qyCustomerName")));
    // An annotatable flag is held as text: the literal is DirectValue("true"), not a bool, because
    // the same key may instead carry a property, a condition or an expression.
    EXPECT_EQ(name.config.required, AnnotatedString(DirectValue("true")));
    EXPECT_EQ(name.config.testId, "a1b2");
    EXPECT_EQ(name.fieldConfig().helperText,
              AnnotatedString(LocalizedReference("As on the passport")));

    const Date& date = as<Date>(c[1]);
    EXPECT_EQ(date.config.nextYearRange, 0);
    EXPECT_EQ(date.config.previousYearRange, 10);
    EXPECT_TRUE(date.config.showWeekNumber);
    EXPECT_EQ(date.config.formatter, "DateTime-Since");
    const Time& time = as<Time>(c[2]);
    EXPECT_EQ(time.config.clockFormat, 24);
    EXPECT_EQ(time.config.pickerInterval, 15);
    EXPECT_EQ(as<DateTime>(c[3]).config.formatter, "DateTime-Long");
    EXPECT_EQ(as<Decimal>(c[4]).config.decimalPrecision, 0);
    EXPECT_EQ(as<Integer>(c[5]).config.sortPriority, 1);

    const Phone& phone = as<Phone>(c[6]);
    EXPECT_FALSE(phone.config.showCountryCode);
    // Fatal on failure, since the next line dereferences the optional datasource.
    ASSERT_TRUE(phone.config.datasource);
    EXPECT_EQ(phone.config.datasource->fields.value.name(), "qyCallingCode");
    EXPECT_EQ(as<Email>(c[7]).config.readOnly, AnnotatedString(WhenReference("qyIsSubmitted")));
    EXPECT_TRUE(as<Text>(c[8]).config.isLink());
    EXPECT_EQ(as<TextArea>(c[9]).config.visibility.kind(), AnnotationKind::ClientExpression);
    EXPECT_EQ(as<TextContent>(c[10]).config.displayAs, "Heading 2");

    EXPECT_EQ(as<AutoComplete>(c[11]).config.datasource->source(),
              AnnotatedString(AssociatedValue(".qyMake")));
    const Dropdown& dropdown = as<Dropdown>(c[12]);
    // The datasource has two forms, and this one is parameterized; the radio buttons below have
    // the simple one.
    ASSERT_TRUE(dropdown.config.datasource->parameterized());
    // Guards at(1) and at(2) below.
    ASSERT_EQ(dropdown.config.columns->size(), 3u);
    EXPECT_EQ(dropdown.config.columns->at(1).primary, true);
    EXPECT_EQ(dropdown.config.columns->at(2).display, std::nullopt);
    EXPECT_TRUE(as<RadioButtons>(c[13]).config.datasource->simple());

    const CaseOperator& caseOperator = as<CaseOperator>(c[14]);
    EXPECT_EQ(caseOperator.config.createOperator,
              AnnotatedString(UserReferenceValue(".qzCreateOperator")));
    EXPECT_FALSE(as<Currency>(c[15]).config.allowDecimals);
    EXPECT_EQ(as<Currency>(c[15]).config.currencyISOCode, AnnotatedString(DirectValue("EUR")));
    EXPECT_EQ(as<Percentage>(c[16]).config.decimalPrecision, 1);
    EXPECT_TRUE(as<RichText>(c[17]).config.hide);
    const Url& url = as<Url>(c[18]);
    // Both levels are optional, so the outer one is tested before its params are read, and the
    // test stops here if either is missing.
    ASSERT_TRUE(url.config.additionalDetails && url.config.additionalDetails->params);
    EXPECT_EQ(url.config.additionalDetails->params->config,
              (OrderedMap<std::string, std::string>{{"target", "_blank"}, {"width", "640"}}));
    EXPECT_TRUE(url.config.isLink());

    const UserDataReference& adjuster = as<UserDataReference>(c[19]);
    EXPECT_EQ(adjuster.config.datasource->fields.id.name(), "qyUserIdentifier");
    EXPECT_EQ(as<UserReference>(c[20]).config.displayAs, "Search box");
    EXPECT_EQ(as<Attachment>(c[21]).config.value, AnnotatedString(PropertyReference(".qyPhotos")));
    const SemanticLink& link = as<SemanticLink>(c[22]);
    EXPECT_EQ(link.config.resourcePayload->caseClassName, "ON8-Claims-Work-Incident");
    EXPECT_EQ(link.config.referenceType, AnnotatedString(DirectValue("case")));
    EXPECT_TRUE(as<Location>(c[23]).config.showMap);

    const SimpleTableSelect& table = as<SimpleTableSelect>(c[24]);
    EXPECT_EQ(table.config.templateName, "SimpleTable");
    ASSERT_EQ(table.config.presets.size(), 1u);
    // Compared as text, since the filter is kept as a string and not decoded further.
    EXPECT_EQ(table.config.presets[0].config->filterExpression, "{\"AND\":[]}");
    EXPECT_EQ(kindsOf(as<Region>(table.config.presets[0].children.at(0)).children),
              std::vector<std::string>{"TextInput"});
    EXPECT_EQ(kindsOf(table.config.promotedFilters), std::vector<std::string>{"TextInput"});
    const Multiselect& multiselect = as<Multiselect>(c[25]);
    EXPECT_EQ(multiselect.config.selectionKey, ".qyTagID");
    // The configured details are reduced to the columns to show; the rules are traced in the
    // RecordList test at the end.
    EXPECT_EQ(kindsOf(multiselect.config.columnsFromDetailsDisplay()),
              std::vector<std::string>{"TextInput"});

    const Address& address = as<Address>(c[26]);
    // "@ADDRESS" is not taken as an annotation: the whole text, prefix included, stays a direct
    // value.
    EXPECT_EQ(address.config.associatedView,
              AnnotatedString(DirectValue("@ADDRESS qyAddressForm_home")));
    EXPECT_EQ(kindsOf(address.children), (std::vector<std::string>{"TextInput", "Unknown"}));
    EXPECT_EQ(as<Unknown>(address.children[1]).name, "qyPostcode");

    const ScalarList& scalars = as<ScalarList>(c[27]);
    // This config is kept as raw JSON, so printing it gives back the key order and the number as
    // written. Going through a double would turn 2.50 into 2.5.
    EXPECT_EQ(scalars.config.toString(),
              R"({"value":"@P .qyLicencePlates","label":"@L Plates","componentType":"TextInput",)"
              R"("nested":{"b":[1,2.50,null],"a":true}})");

    const Checkbox& single = as<Checkbox>(c[28]);
    EXPECT_EQ(single.config.trueText, "Accepted");
    EXPECT_EQ(single.config.hideLabel, AnnotatedString(DirectValue("true")));
    // Comes from the same JSON type as the single checkbox before it; the list keys in its config
    // make the difference.
    const CheckboxList& list = as<CheckboxList>(c[29]);
    EXPECT_EQ(list.name, "qyCoverages");
    EXPECT_EQ(list.config.referenceType, "List");

    // An element of an unregistered type does not fail the form. It becomes Unknown, which lifts
    // out type, name and visibility and keeps the full JSON, so that keys such as max can still be
    // read, with the number in its original text.
    const Unknown& slider = as<Unknown>(c[30]);
    EXPECT_EQ(slider.type, "Slider");
    EXPECT_EQ(slider.name, "qySeverity");
    EXPECT_EQ(slider.visibility, AnnotatedString(WhenReference("qyShowSeverity")));
    EXPECT_EQ(slider.json.asObject().find("config")->asObject().find("max")->numberText(), "10");
    EXPECT_EQ(slider.json.asObject().find("type")->asString(), "Slider");
}

TEST(ViewMetadataFixtures, CaseViewWithContainersAndCaseWidgets) {
    ElementRef caseView = parseViewElement(fixture("case_view.json"));
    // The template decides before the config type does.
    const CaseView& view = as<CaseView>(caseView);
    EXPECT_EQ(view.config.header, AnnotatedString(PropertyReference(".qyID")));
    const Region& summary = as<Region>(view.children.at(0));
    // The indexes into summary.children below follow this order.
    EXPECT_EQ(kindsOf(summary.children),
              (std::vector<std::string>{"Group", "FlowContainer", "DeferLoad", "Stages", "Todo",
                                        "Followers", "FileUtility", "Ripple", "Utility"}));
    const Group& group = as<Group>(summary.children[0]);
    EXPECT_FALSE(group.config.showHeading);
    EXPECT_TRUE(group.config.collapsible);
    EXPECT_EQ(group.config.instructions, AnnotatedString(DirectValue("none")));
    // A group without visibility reports nullopt, whereas Unknown fills in DirectValue("true") for
    // the same case.
    EXPECT_EQ(group.config.visibility, std::nullopt);
    // Inside a list, a view with a list template stays a view.
    EXPECT_EQ(kindsOf(group.children), (std::vector<std::string>{"Reference", "View"}));
    const Reference& reference = as<Reference>(group.children[0]);
    EXPECT_EQ(reference.config.name, AnnotatedString(DirectValue("qyVehicleDetails")));
    EXPECT_EQ(reference.config.type, "view");
    EXPECT_EQ(reference.config.readOnly, AnnotatedString(DirectValue("true")));
    // Fatal on failure because the next check dereferences the returned pointer; a property that
    // is not found gives nullptr.
    ASSERT_NE(findInheritedProp(reference.config.inheritedProps, "label"), nullptr);
    EXPECT_EQ(*findInheritedProp(reference.config.inheritedProps, "label"),
              AnnotatedString(LocalizedReference("Vehicle")));
    // The lookup is case sensitive: "label" is present and "Label" is not.
    EXPECT_EQ(findInheritedProp(reference.config.inheritedProps, "Label"), nullptr);

    const FlowContainer& flow = as<FlowContainer>(summary.children[1]);
    EXPECT_EQ(flow.config.routingInfo, "{\"assignments\":[]}");
    EXPECT_EQ(flow.config.showList, AnnotatedString(PropertyReference(".qyShowList")));
    const DeferLoad& defer = as<DeferLoad>(summary.children[2]);
    EXPECT_TRUE(defer.children.empty());
    EXPECT_EQ(defer.config.visibility, AnnotatedString(DirectValue("true")));
    EXPECT_EQ(as<Stages>(summary.children[3]).config.stages, std::nullopt);
    EXPECT_EQ(as<Todo>(summary.children[4]), Todo(TodoConfig{}));
    EXPECT_EQ(as<FileUtility>(summary.children[6]).config.label,
              AnnotatedString(DirectValue("Attachments")));
    EXPECT_EQ(as<Ripple>(summary.children[7]).config.label,
              AnnotatedString(LocalizedReference("Pulse")));
    EXPECT_EQ(as<Utility>(summary.children[8]).config.headerIcon, "pi pi-paperclip");

    Walker walker;
    caseView->accept(walker);
    // The checks above account for 13 elements: the case view, its region, the region's 9 children
    // and the group's 2. One more is counted that they do not look at.
    EXPECT_EQ(walker.seen.size(), 14u);
}

TEST(ViewMetadataFixtures, ListsPagesAndDataReferences) {
    const DataReference& reference =
        as<DataReference>(parseViewElement(fixture("data_reference.json")));
    EXPECT_EQ(reference.config.mode, "readonly");
    EXPECT_EQ(kindsOf(reference.children), std::vector<std::string>{"TextInput"});

    const ListView& listView = as<ListView>(parseViewElement(fixture("list_view.json")));
    EXPECT_TRUE(listView.config.allowAddingNewRecords);
    EXPECT_EQ(listView.config.title, AnnotatedString(DirectValue("Claims")));
    // The template is stored as written, though matching it ignores case. The list page below
    // keeps "listpage" in the same way.
    EXPECT_EQ(listView.config.templateName, "LISTVIEW");
    // Guards presets[0]. A list view preset may lack label and id, while a SimpleTableSelect
    // preset without them fails to decode.
    ASSERT_EQ(listView.config.presets.size(), 1u);
    EXPECT_EQ(listView.config.presets[0].label, std::nullopt);
    EXPECT_EQ(listView.config.presets[0].id, std::nullopt);
    EXPECT_EQ(listView.config.parameters->size(), 2u);

    const ListPage& listPage = as<ListPage>(parseViewElement(fixture("list_page.json")));
    EXPECT_EQ(listPage.config.templateName, "listpage");
    EXPECT_EQ(listPage.config.ruleClass, "");
    EXPECT_EQ(listPage.config.parameters, std::nullopt);

    const MobileListPage& mobileList =
        as<MobileListPage>(parseViewElement(fixture("mobile_list_page.json")));
    EXPECT_EQ(mobileList.config.rowClickAction, "openAssignment");
    EXPECT_EQ(mobileList.config.icon, std::nullopt);
    // Guards the two indexed reads below.
    ASSERT_EQ(mobileList.config.rightSwipeActions.size(), 2u);
    EXPECT_EQ(mobileList.config.rightSwipeActions[0].config.icon, "pi pi-pencil");
    EXPECT_EQ(mobileList.config.rightSwipeActions[1].config.label, std::nullopt);
    EXPECT_EQ(mobileList.config.leftSwipeActions.at(0).config.format, "toggle");

    const MobileDetailsPage& details =
        as<MobileDetailsPage>(parseViewElement(fixture("mobile_details_page.json")));
    EXPECT_EQ(details.config.subheading, AnnotatedString(PropertyReference(".qyStatus")));
    ASSERT_TRUE(details.config.fabAction);
    EXPECT_EQ(details.config.fabAction->config.action, "qyUpdateCaseDetails");
    EXPECT_EQ(kindsOf(details.children), std::vector<std::string>{"View"});

    const MultiRecordList& records =
        as<MultiRecordList>(parseViewElement(fixture("multi_record_list.json")));
    EXPECT_EQ(records.config.name, "qyPassengers");
    EXPECT_EQ(records.config.allowActions.allowAdd.kind(), AnnotationKind::ClientExpression);
    EXPECT_EQ(records.config.allowActions.allowDelete, AnnotatedString(DirectValue("false")));
    EXPECT_EQ(records.config.allowActions.allowEdit, AnnotatedString(DirectValue("true")));
    EXPECT_EQ(records.config.allowRowDelete, AnnotatedString(DirectValue("true")));
    EXPECT_EQ(records.config.allowRowEdit, AnnotatedString(WhenReference("qyCanEditRow")));
    EXPECT_TRUE(records.config.isLink());
    // A record list has two separate sets of children, one inside config and one on the element
    // itself. Walker would follow just the second.
    EXPECT_EQ(kindsOf(records.config.children), (std::vector<std::string>{"TextInput", "Integer"}));
    EXPECT_EQ(kindsOf(records.children), std::vector<std::string>{"Group"});
}

TEST(ViewMetadataFixtures, RootViewReferenceDecodesAsAReference) {
    // Two steps: the JSON is first read as a ViewReference, then turned into an element by the
    // serializer given as template argument. The result must be a Reference that keeps the name
    // and context.
    auto reference = decodeJson<ViewReference>(fixture("root_reference.json"));
    ElementRef element = fromViewReference<ViewElementSerializer>(reference);
    EXPECT_EQ(as<Reference>(element).config.name, AnnotatedString(DirectValue("qyDetails")));
    EXPECT_EQ(as<Reference>(element).config.context, "caseInfo.content");
}

TEST(ViewMetadataFixtures, TwoDecodingsAreEqualExceptForIdentityElements) {
    const std::string text = fixture("case_view.json");
    // Each call builds its own tree and the trees are compared by value, so equality has to come
    // from the content and not from shared pointers. Equal trees must also hash alike, as the next
    // line checks.
    EXPECT_EQ(*parseViewElement(text), *parseViewElement(text));
    EXPECT_EQ(parseViewElement(text)->hashCode(), parseViewElement(text)->hashCode());
    // Neither the order of keys nor an unrecognised key such as "x" takes part in equality.
    EXPECT_EQ(*byType(R"({"type":"TextInput","config":{}})"),
              *byType(R"({"config":{},"type":"TextInput","x":1})"));
    // These three compare by identity: an element equals itself but not a second decoding of the
    // same text. Putting one of them into case_view.json could therefore break the equality
    // checked above.
    for (const char* type : {"Time", "Attachment", "Location"}) {
        // One config serves all three types; coordinates is there because Location does not decode
        // without it.
        std::string json =
            std::string(R"({"type":")") + type + R"(","config":{"coordinates":"@P .g"}})";
        ElementRef a = byType(json);
        EXPECT_EQ(*a, *a);
        EXPECT_NE(*a, *byType(json)) << type;
    }
}

struct DispatchCase {
    // Decoded through byType, so the template plays no part.
    const char* json;
    // The class name as KindName gives it, not the JSON type.
    const char* kind;
};

// Type names match by exact case: "URL" is known and "Url" is not, "reference" is known and
// "Reference" is not. CheckboxList is a class but not a type value, so it too ends as Unknown. A
// null or numeric type gives Unknown instead of an error.
TEST(ViewElementDispatch, TypeValuesAreExact) {
    const DispatchCase cases[] = {
        {R"({"type":"URL","config":{}})", "Url"},
        {R"({"type":"Url","config":{}})", "Unknown"},
        {R"({"type":"reference","config":{"name":"v"}})", "Reference"},
        {R"({"type":"Reference","config":{"name":"v"}})", "Unknown"},
        {R"({"type":"CheckboxList","config":{}})", "Unknown"},
        {R"({"type":"mobilelistpage","config":{}})", "Unknown"},
        {R"({"type":"view","name":"v","config":{}})", "Unknown"},
        {R"({"type":"multirecordlist","name":"v"})", "Unknown"},
        {R"({"type":null})", "Unknown"},
        {R"({"type":12})", "Unknown"},
        {R"({"type":"View","name":"v","config":{"template":"ListView"}})", "View"},
        {R"({"type":"mobiledetailspage","children":[],"config":{"caseClass":"c","heading":"h","id":"i","template":"t"}})",
         "MobileDetailsPage"},
    };
    for (const DispatchCase& c : cases) {
        EXPECT_EQ(kindOf(byType(c.json)), c.kind) << c.json;
    }
    // The JSON null is kept as the text "null", not as an empty or absent type.
    EXPECT_EQ(as<Unknown>(byType(R"({"type":null})")).type, "null");
    // Changes whenever a type is registered or removed, so update it together with the registry.
    EXPECT_EQ(registeredElementTypes().size(), 42u);
}

TEST(ViewElementDispatch, ContentChoiceAtTheRoot) {
    // The config carries the required keys of the kinds tried here at once, so that the template
    // alone decides the class and no case fails for a missing key.
    const char* page =
        R"("children":[],"config":{"template":"%s","caseClass":"c","heading":"h","id":"i","title":"t","referenceList":"r","rowClickAction":"a","urlPath":"u"%s})";
    // Fills the two %s with the template and with extra config keys. The second follows a finished
    // entry, so a non-empty extra has to begin with a comma.
    auto element = [&](const char* type, const char* templateName, const char* extra) {
        char buffer[512];
        // The filled text is far shorter than 512 characters. snprintf would cut a longer one, and
        // the JSON would no longer parse.
        std::snprintf(buffer, sizeof buffer, page, templateName, extra);
        return std::string(R"({"type":")") + type + R"(","name":"n",)" + buffer + "}";
    };
    // A matching template wins even over a type that is not registered, and its case does not
    // matter.
    EXPECT_EQ(kindOf(root(element("X", "mobiledetailspage", ""))), "MobileDetailsPage");
    // The template name and the class differ here: MobileListView selects MobileListPage. The name
    // MobileListPage selects nothing as a template, so further down it falls back to the type and
    // gives a View.
    EXPECT_EQ(kindOf(root(element("View", "MobileListView", ""))), "MobileListPage");
    EXPECT_EQ(kindOf(root(element("View", "DATAREFERENCE", ""))), "DataReference");
    EXPECT_EQ(kindOf(root(element("View", "ListView", ""))), "ListView");
    EXPECT_EQ(kindOf(root(element("View", "ListPage", ""))), "ListPage");
    // Both keys match a known kind, and the template is the one that counts.
    EXPECT_EQ(kindOf(root(element("View", "CaseView", R"(,"type":"multirecordlist")"))),
              "CaseView");
    EXPECT_EQ(kindOf(root(element("View", "MobileListPage", ""))), "View");
    // The template "t" matches no kind, so config.type is tried next, again ignoring case.
    EXPECT_EQ(
        kindOf(root(
            R"({"type":"View","name":"n","config":{"type":"MultiRecordList","renderMode":"r","referenceList":"l","template":"t","contextClass":"c","name":"p"}})")),
        "MultiRecordList");
    // Neither key in config matches, so the type key decides, and "Gauge" is not registered.
    EXPECT_EQ(kindOf(root(R"({"type":"Gauge","config":{"template":"Other"}})")), "Unknown");
}

// Looking into config to choose a class must fail on a wrong shape instead of falling back to the
// type. Covered are a config that is not an object, a template or type that is not a plain value,
// and a root that is not an object or has no type.
TEST(ViewElementDispatch, ContentChoiceRefusesMalformedConfigs) {
    for (const char* bad :
         {R"({"type":"View","name":"v","config":null})",
          R"({"type":"View","name":"v","config":[]})",
          R"({"type":"View","name":"v","config":{"template":{}}})",
          R"({"type":"View","name":"v","config":{"type":["x"]}})", R"([])", R"("View")",
          R"({"name":"v","config":{}})", R"({"type":{},"config":{}})"}) {
        // Derived exceptions count too, so this does not fix which kind of decoding error is
        // thrown.
        EXPECT_THROW(root(bad), SerializationException) << bad;
    }
}

TEST(ViewElementDispatch, UnknownFindsItsNameAndVisibility) {
    const Unknown& named =
        as<Unknown>(byType(R"({"type":"Gauge","name":null,"config":{"label":"@L Speed"}})"));
    // A name key that is present wins over the label even when it is null, and null is read as the
    // text "null".
    EXPECT_EQ(named.name, "null");
    EXPECT_EQ(named.visibility, AnnotatedString(DirectValue("true")));
    const Unknown& labelled = as<Unknown>(
        byType(R"({"type":"Gauge","config":{"label":"@L Speed","visibility":"@E .x == 1"}})"));
    // Without a name, the label serves, with its annotation prefix removed: "@L Speed" gives
    // "Speed". With neither, the name is nullopt.
    EXPECT_EQ(labelled.name, "Speed");
    EXPECT_EQ(labelled.visibility.kind(), AnnotationKind::ClientExpression);
    EXPECT_EQ(as<Unknown>(byType(R"({"type":"Gauge"})")).name, std::nullopt);
    // Unknown still checks the parts it reads: a name or label that is an object or array fails
    // instead of being skipped.
    EXPECT_THROW(byType(R"({"type":"Gauge","name":{}})"), JsonDecodingException);
    EXPECT_THROW(byType(R"({"type":"Gauge","config":{"label":[]}})"), JsonDecodingException);
}

TEST(ViewElementDispatch, CheckboxIsAListOnlyWithEveryListKey) {
    // The eight keys that together make a checkbox a list. Keep the values free of commas, because
    // the loop below takes the first comma after a key as the end of its entry.
    const std::string listKeys =
        R"("referenceList":"@P .l","detailsDisplay":[],"selectionKey":"k","readonlyContextList":"@P .r",)"
        R"("selectionList":"s","contextClass":"C","selectionMode":"multi","referenceType":"List")";
    auto checkbox = [](const std::string& config) {
        return byType(R"({"type":"Checkbox","config":{)" + config + "}}");
    };
    EXPECT_EQ(kindOf(checkbox(listKeys)), "CheckboxList");
    EXPECT_EQ(kindOf(checkbox(R"("trueText":"Yes")")), "Checkbox");
    // Leaves out one key at a time; with seven of eight the element must fall back to a single
    // Checkbox.
    for (const char* key :
         {"referenceList", "detailsDisplay", "selectionKey", "readonlyContextList", "selectionList",
          "contextClass", "selectionMode", "referenceType"}) {
        std::string without = listKeys;
        const std::string needle = std::string("\"") + key + "\"";
        const std::size_t at = without.find(needle);
        const std::size_t comma = without.find(',', at);
        // Removes the entry together with its comma. The last key, referenceType, has no comma
        // after it, so the erase runs to the end and leaves the comma of the entry before it.
        without.erase(at, comma == std::string::npos ? std::string::npos : comma - at + 1);
        // Removes that leftover comma, which would make the JSON invalid and the test fail for the
        // wrong reason.
        if (!without.empty() && without.back() == ',') {
            without.pop_back();
        }
        EXPECT_EQ(kindOf(checkbox(without)), "Checkbox") << key;
    }
    std::string wrongType = listKeys;
    // 19 is the length of "detailsDisplay":[] with its quotes. All eight keys are present, but an
    // object in place of the array makes the list attempt fail, and the single checkbox is used.
    wrongType.replace(wrongType.find("\"detailsDisplay\":[]"), 19, "\"detailsDisplay\":{}");
    EXPECT_EQ(kindOf(checkbox(wrongType)), "Checkbox");
    // A try block instead of EXPECT_THROW, because the record name and the missing keys are read
    // from the caught exception.
    try {
        byType(R"({"type":"Checkbox"})");
        FAIL() << "a checkbox without config decoded";
    } catch (const MissingFieldException& e) {
        EXPECT_EQ(e.serialName(), "com.veltra.mobile.orvane.nzt.views.Checkbox");
        EXPECT_EQ(e.missingFields(), std::vector<std::string>{"config"});
    }
    // A failure in the single-checkbox attempt is the one that reaches the caller.
    EXPECT_THROW(checkbox(R"("trueText":[])"), JsonDecodingException);
}

struct MissingCase {
    const char* json;  // decoded at the root
    // In the order the exception reports them, since the vectors are compared element by element.
    std::vector<std::string> missing;
    // The record that lacks the keys, which may be nested inside the decoded element. Written in
    // full or without the common prefix.
    const char* serialName;
};

// A record reports all its missing keys together, not just the first. Address without config and
// children names both on Address, while an incomplete config names its own keys on Config.Address.
// Keys match by exact case, so fields with "id" and "name" still lack "ID" and "Name".
TEST(ViewElementDispatch, EachRequiredKeyMissingFailsNamingItAndTheRecord) {
    const std::string s = "com.veltra.mobile.orvane.nzt.views.";
    const MissingCase cases[] = {
        {R"({"type":"TextInput"})", {"config"}, "TextInput"},
        {R"({"type":"Address"})", {"config", "children"}, "Address"},
        {R"({"type":"Address","config":{"coordinates":"c","addressProp":"p","associatedView":"v"}})",
         {"children"},
         "Address"},
        {R"({"type":"Address","children":[],"config":{"addressProp":"p"}})",
         {"coordinates", "associatedView"},
         "Config.Address"},
        {R"({"type":"Location","config":{}})", {"coordinates"}, "Config.Location"},
        {R"({"type":"Phone","config":{"datasource":{"source":"s"}}})",
         {"fields"},
         "Config.Phone.Datasource"},
        {R"({"type":"Phone","config":{"datasource":{"source":"s","fields":{}}}})",
         {"value"},
         "Config.Phone.Datasource.Fields"},
        {R"({"type":"TextContent","config":{}})", {"displayAs"}, "Config.TextContent"},
        {R"({"type":"TextInput","config":{"additionalDetails":{}}})",
         {"type"},
         "AdditionalDetails"},
        {R"({"type":"UserDataReference","config":{"datasource":{"fields":{"ID":"i","Name":"n"}}}})",
         {"source"},
         "Config.UserDataReference.Datasource"},
        {R"({"type":"UserDataReference","config":{"datasource":{"source":"s","fields":{"id":"i","name":"n"}}}})",
         {"ID", "Name"},
         "Config.UserDataReference.Datasource.Fields"},
        {R"({"type":"SemanticLink","config":{"resourceParams":{}}})",
         {"workID"},
         "Config.SemanticLink.ResourceParams"},
        {R"({"type":"SemanticLink","config":{"resourcePayload":{}}})",
         {"caseClassName"},
         "Config.SemanticLink.ResourcePayload"},
        {R"({"type":"SimpleTableSelect","config":{}})",
         {"referenceList", "selectionKey", "selectionMode"},
         "Config.SimpleTableSelect"},
        {R"({"type":"SimpleTableSelect","config":{"referenceList":"r","selectionKey":"k","selectionMode":"single","presets":[{"name":"n","template":"t","children":[]}]}})",
         {"label", "id"},
         "Config.SimpleTableSelect.Preset"},
        {R"({"type":"Multiselect","config":{"detailsDisplay":[],"selectionMode":"m"}})",
         {"referenceList", "selectionKey", "readonlyContextList", "selectionList", "contextClass",
          "referenceType"},
         "Config.Multiselect"},
        {R"({"type":"Dropdown","config":{"datasource":{"source":"s","fields":{"key":"k"}}}})",
         {"value", "text"},
         "DataSource.Parameterized.Fields"},
        {R"({"type":"View","config":{}})", {"name"}, "View"},
        {R"({"type":"View","name":"v"})", {"config"}, "View"},
        {R"({"type":"Region"})", {"children", "name"}, "Region"},
        {R"({"type":"reference","config":{"label":"l"}})", {"name"}, "Reference.Config"},
        {R"({"type":"Group","children":[]})", {"config"}, "Group"},
        {R"({"type":"FlowContainer","config":{"name":"f"}})", {"children"}, "FlowContainer"},
        {R"({"type":"FlowContainer","children":[],"config":{}})", {"name"}, "FlowContainer.Config"},
        {R"({"type":"DeferLoad","config":{"name":"d","inheritedProps":[{"prop":"label"}]}})",
         {"value"},
         "InheritedProp"},
        {R"({"type":"View","config":{"template":"DataReference"}})", {"name"}, "View"},
        {R"({"type":"View","name":"l","config":{"template":"ListView"}})",
         {"referenceList"},
         "ListViewConfig"},
        {R"({"type":"View","name":"l","config":{"template":"ListPage","referenceList":"r","presets":[{"name":"p"}]}})",
         {"template", "children"},
         "ListViewConfig.Preset"},
        {R"({"type":"View","children":[],"config":{"template":"MobileListView"}})",
         {"referenceList", "rowClickAction", "title", "urlPath"},
         "MobileListPage.Config"},
        {R"({"type":"View","children":[],"config":{"template":"MobileListView","referenceList":"r","rowClickAction":"a","title":"t","urlPath":"u","leftSwipeActions":[{"config":{"action":"a"}}]}})",
         {"type"},
         "MobileListPage.Config.Action"},
        {R"({"type":"View","children":[],"config":{"template":"MobileListView","referenceList":"r","rowClickAction":"a","title":"t","urlPath":"u","leftSwipeActions":[{"type":"a","config":{}}]}})",
         {"action"},
         "MobileListPage.Config.Action.Config"},
        {R"({"type":"View","config":{"template":"MobileDetailsPage","caseClass":"c","heading":"h","id":"i"}})",
         {"children"},
         "mobiledetailspage"},
        {R"({"type":"View","children":[],"config":{"template":"MobileDetailsPage"}})",
         {"caseClass", "heading", "id"},
         "MobileDetailsPage.Config"},
        {R"({"type":"View","children":[],"config":{"template":"MobileDetailsPage","caseClass":"c","heading":"h","id":"i","fabAction":{"config":{}}}})",
         {"icon", "action"},
         "MobileDetailsPage.FabActionConfig"},
        {R"({"type":"View","name":"m","config":{"type":"multirecordlist"}})",
         {"renderMode", "referenceList", "template", "contextClass", "name"},
         "MultiRecordListViewConfig"},
        {R"({"type":"Stages","config":{}})", {"currentStage"}, "Stages.Config"},
        {R"({"type":"Followers","config":{}})", {"label"}, "Followers.Config"},
        {R"({"type":"Utility","config":{"headerText":"h","noItemsMessage":"n"}})",
         {"headerIcon"},
         "Utility.Config"},
        {R"({"type":"Todo"})", {"config"}, "Todo"},
        {R"({"name":"no type"})", {"type"}, "Unknown"},
    };
    for (const MissingCase& c : cases) {
        try {
            root(c.json);
            // Not fatal, so the remaining cases still run. An exception of another type is not
            // caught here and ends the test.
            ADD_FAILURE() << "decoded: " << c.json;
        } catch (const MissingFieldException& e) {
            EXPECT_EQ(e.missingFields(), c.missing) << c.json;
            const std::string serial = e.serialName();
            // Either spelling is accepted, so a table entry may hold the whole serial name or the
            // part after the prefix.
            EXPECT_TRUE(serial == c.serialName || serial == s + c.serialName)
                << c.json << " named " << serial;
        }
    }
}

// An explicit null is not the same as leaving a key out: a View without header decodes, one with
// "header":null does not. An error deep in the tree, such as the Date in a Region in a View, fails
// the root; the bad child is neither dropped nor turned into Unknown.
TEST(ViewElementDispatch, NullsAndWrongKindsFailTheWholeTree) {
    for (
        const char* bad : {
            R"({"type":"View","name":"v","config":{"header":null}})",
            R"({"type":"View","name":"v","config":{},"children":null})",
            R"({"type":"View","name":"v","config":{},"children":[null]})",
            R"({"type":"View","name":"v","config":{},"children":[{"type":"Region","name":"r","children":[{"type":"Date","config":{"nextYearRange":"soon"}}]}]})",
            R"({"type":"View","name":"v","config":{"parameters":{"a":{}}}})",
            R"({"type":"Group","children":[],"config":{"showHeading":null}})",
            R"({"type":"DeferLoad","config":{"name":"d","visibility":null}})",
            R"({"type":"View","name":"l","config":{"template":"ListView","referenceList":"r","presets":null}})",
            R"({"type":"View","name":"l","config":{"template":"ListView","referenceList":"r","label":null}})",
            R"({"type":"ScalarList","config":[]})",
            R"({"type":"TextInput","config":null})",
            R"({"type":"TextInput","config":"x"})",
            R"({"type":"Address","config":{"coordinates":"c","addressProp":"p","associatedView":"v"},"children":null})",
        }) {
        EXPECT_THROW(root(bad), SerializationException) << bad;
    }
    // Where a key may be null, null is its absence.
    EXPECT_EQ(as<View>(root(R"({"type":"View","name":"v","config":{"label":null},"classID":null})"))
                  .classID,
              std::nullopt);
}

TEST(ViewElementDispatch, FailuresAreLoggedOnceByTheEntryPoint) {
    std::vector<std::string> logged;
    // The callback writes to a local vector by reference, so it has to be removed before this test
    // returns.
    setMetadataErrorLog([&](std::string_view tag, std::string_view message, const Throwable&) {
        logged.push_back(std::string(tag) + ": " + std::string(message));
    });
    EXPECT_THROW(parseViewElement(R"({"type":"View","name":"v","config":{"header":null}})"),
                 JsonDecodingException);
    EXPECT_THROW(parseViewElement("{"), JsonDecodingException);
    // The reference names the type Location but brings no coordinates, so decoding fails. The log
    // message differs from the one for text input.
    EXPECT_THROW(fromViewReference<ViewElementSerializer>(
                     ViewReference{ViewReferenceConfig{"qyMap", std::nullopt, "view"}, "Location"}),
                 MissingFieldException);
    // A successful decoding must add nothing to the log, although the form contains an Unknown
    // element.
    EXPECT_NO_THROW(parseViewElement(fixture("form_all_fields.json")));
    // Must be reached even when a check above fails, which is why those checks are not fatal.
    setMetadataErrorLog(nullptr);
    // Three failures give exactly three entries in call order, so the layers below the entry point
    // must not log them again.
    EXPECT_EQ(logged, (std::vector<std::string>{"ViewElement: Parsing json failed.",
                                                "ViewElement: Parsing json failed.",
                                                "ViewElement: Parsing view reference failed."}));
}

// The details are reduced to one column, normally the first element. The exception is a pair of
// text inputs of which one is the link and the other the primary field: then the primary field is
// chosen and takes over the link.
TEST(RecordList, ColumnsFromDetailsDisplay) {
    auto input = [](const char* value, bool link) {
        return std::string(R"({"type":"TextInput","config":{"value":")") + value + "\"" +
               (link ? R"(,"displayAsLink":true)" : "") + "}}";
    };
    // Builds a complete Multiselect config around the given details, because decoding fails if a
    // required key is missing. The primary field is given in its annotated form, such as "@P .a".
    auto columns = [](const std::string& details, const char* primary) {
        auto config = decodeJson<Config::Multiselect>(
            std::string(
                R"({"referenceList":"r","selectionKey":"k","readonlyContextList":"c","selectionList":"s",)"
                R"("contextClass":"C","selectionMode":"m","referenceType":"t","primaryField":")") +
            primary + R"(","detailsDisplay":[)" + details + "]}");
        return config.columnsFromDetailsDisplay();
    };
    const std::string other = R"({"type":"Date","config":{"value":"@P .d"}})";
    EXPECT_TRUE(columns("", "@P .a").empty());
    // No input is a link, so nothing is swapped: the Date comes first and is returned, although A
    // is the primary field.
    EXPECT_EQ(kindsOf(columns(other + "," + input("@P .a", false), "@P .a")),
              std::vector<std::string>{"Date"});
    // B is the link, A the primary field: A shown as a link.
    auto linked = columns(input("@P .b", true) + "," + input("@P .a", false), "@P .a");
    ASSERT_EQ(linked.size(), 1u);
    const TextInput& a = as<TextInput>(linked[0]);
    EXPECT_EQ(a.config.value.name(), "a");
    // The input for A had no displayAsLink; the flag is set on the returned element because A
    // replaces the link B.
    EXPECT_EQ(a.config.displayAsLink, DisplayAsLink(DisplayAsLink::Simple{true}));
    // There are three details but just two text inputs, so the swap still happens, and A is
    // returned even though the Date comes first.
    EXPECT_EQ(
        as<TextInput>(
            columns(other + "," + input("@P .b", true) + "," + input("@P .a", false), "@P .a")[0])
            .config.value.name(),
        "a");
    // The primary field is itself the first link: the first element, unchanged.
    auto same = columns(input("@P .a", true) + "," + input("@P .b", true), "@P .a");
    EXPECT_EQ(as<TextInput>(same[0]).config.value.name(), "a");
    // Three text inputs: the first element.
    EXPECT_EQ(as<TextInput>(columns(input("@P .c", false) + "," + input("@P .b", true) + "," +
                                        input("@P .a", false),
                                    "@P .a")[0])
                  .config.value.name(),
              "c");
    // ".." before the primary name matches a single ".".
    EXPECT_EQ(
        as<TextInput>(columns(input("@P .b", true) + "," + input("@P .a", false), "@P ..a")[0])
            .config.value.name(),
        "a");
}

}  // namespace
}  // namespace orvane::views
