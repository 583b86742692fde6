/*
 * Holds the structural view metadata as value records, each pairing its members with a static
 * describe() table that ties them to JSON keys. ViewElementSerializer picks the class at the root
 * and ElementByType picks it for child elements, so a decode yields a tree of ElementRefs that
 * visitors then walk. An element's equality, hash and text form come from the same table, so a
 * member missing from it is not compared. Configuration records use a defaulted operator==
 * instead, which covers their members whether the table lists them or not. Records held by value
 * are defined before their holders.
 */
#pragma once
// The structural view metadata: views and case views, regions, view references, layout
// containers, data references, list views and pages, mobile list and details pages, multi-record
// lists, and the case widgets and utility panels.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Orvane/Metadata/FieldConfig.h"
#include "Orvane/Metadata/ViewElement.h"

namespace orvane::views {

// Name must be a string literal, because the prefix is joined to it by literal concatenation; a
// variable or a string_view does not compile here. "Stages.Config" gives the prefix followed
// directly by Stages.Config. The macro is undefined at the end of the header and so does not reach
// its includers.
#define ORVANE_VIEWS_SERIAL(Name) "com.veltra.mobile.orvane.nzt.views." Name

// A property that a referencing element hands down to the view it refers to.
struct InheritedProp {
    std::string prop;
    AnnotatedString value;

    bool operator==(const InheritedProp&) const = default;
    static constexpr auto describe() {
        using namespace meta;
        // Both keys are required, so an entry that lacks its value counts as a decoding failure
        // and not as a property with an empty value.
        return rec::record<InheritedProp>(ORVANE_VIEWS_SERIAL("InheritedProp"), "InheritedProp",
                                          entry("prop", &InheritedProp::prop, Required),
                                          entry("value", &InheritedProp::value, Required));
    }
};

// The value of the first entry named `prop` exactly, or null.
const AnnotatedString* findInheritedProp(const std::vector<InheritedProp>& props,
                                         std::string_view prop);

// The configuration of View, CaseView and DataReference.
struct ViewConfig {
    std::optional<std::string> ruleClass;
    // Called templateName because template is a C++ keyword; the table maps it to the key
    // "template". ViewElementSerializer looks at that key first when it chooses the class at the
    // root.
    std::optional<std::string> templateName;
    // Optional, and separate from the required name of the element itself. Code that needs a name
    // which is sure to be present reads ViewShaped::name.
    std::optional<std::string> name;
    // Has three states: absent, false and true. Testing the optional only asks whether a value is
    // present, so with showLabel holding false the test if (config.showLabel) still succeeds; the
    // value needs a dereference.
    std::optional<bool> showLabel;
    std::optional<AnnotatedString> label;
    std::optional<std::string> dataSource;
    std::optional<std::string> mode;
    // A plain string, whereas Reference, Group and DeferLoad hold their visibility as an
    // AnnotatedString. Code shared between them has to handle both types.
    std::optional<std::string> visibility;
    // Absent and empty are different values: a config without parameters does not equal one that
    // holds an empty map, because std::optional compares presence before content.
    std::optional<OrderedMap<std::string, std::string>> parameters;
    // Unlike label, header and subheader are not optionals, so the members themselves do not
    // record whether the metadata gave them.
    AnnotatedString header;
    AnnotatedString subheader;

    bool operator==(const ViewConfig&) const = default;
    static constexpr auto describe() {
        using namespace meta;
        using C = ViewConfig;
        return rec::record<C>(
            ORVANE_VIEWS_SERIAL("View.Config"), "Config", entry("ruleClass", &C::ruleClass),
            entry("template", &C::templateName), entry("name", &C::name),
            entry("showLabel", &C::showLabel), entry("label", &C::label),
            entry("dataSource", &C::dataSource), entry("mode", &C::mode),
            entry("visibility", &C::visibility), entry("parameters", &C::parameters),
            entry("header", &C::header), entry("subheader", &C::subheader));
    }
};

// children (optional), name, config (required), classID: the keys of View, CaseView and
// DataReference.
template <class Self>
class ViewShaped : public Element<Self> {
  public:
    using Config = ViewConfig;

    // Not required, while Region, Group, FlowContainer and the two mobile pages insist on the key.
    // A missing list and an empty one look the same to readers.
    std::vector<ElementRef> children;
    std::string name;
    ViewConfig config;
    std::optional<std::string> classID;

    // Self is still incomplete when ViewShaped<Self> is instantiated as its base. Its kSerialName
    // and kName can be read here because the body is instantiated only when describe() is used, by
    // which time Self is complete. A deriving class has to supply both constants.
    static constexpr auto describe() {
        using namespace meta;
        // The table is made for Self although the member pointers belong to ViewShaped, so the
        // three deriving classes stay distinct record types while their keys are written once.
        return rec::record<Self>(
            Self::kSerialName, Self::kName, entry("children", &ViewShaped::children),
            entry("name", &ViewShaped::name, Required),
            entry("config", &ViewShaped::config, Required), entry("classID", &ViewShaped::classID));
    }
};

// Adds nothing but its names, yet has to be a class of its own: dispatch selects the visitor's
// overload by it, and equals compares typeid. A View and a CaseView with the same children, name,
// config and classID are therefore unequal.
class View final : public ViewShaped<View> {
  public:
    static constexpr std::string_view kSerialName = "View";
    static constexpr std::string_view kName = "View";
};

class CaseView final : public ViewShaped<CaseView> {
  public:
    // Carries the package prefix, unlike the bare "View" of its two siblings, so the serial name
    // alone already sets a case view apart from them.
    static constexpr std::string_view kSerialName = ORVANE_VIEWS_SERIAL("CaseView");
    static constexpr std::string_view kName = "CaseView";
};

class DataReference final : public ViewShaped<DataReference> {
  public:
    // The same serial name as View, ListView, ListPage and MultiRecordList, so it cannot identify
    // the class. At the root of a decode the config's "template" and "type" settle which one is
    // built.
    static constexpr std::string_view kSerialName = "View";
    static constexpr std::string_view kName = "DataReference";
};

class Region final : public Element<Region> {
  public:
    std::vector<ElementRef> children;
    std::string name;

    // Declaring the constructor below suppresses the implicit default one, which is still needed
    // to create an empty Region and fill its members afterwards.
    Region() = default;
    // Region inherits virtual functions and so is no aggregate; without this constructor it could
    // not be built from its values in one expression. Inside the parentheses each name means the
    // parameter, which hides the member, so the argument is moved into the member.
    Region(std::vector<ElementRef> children, std::string name)
        : children(std::move(children)), name(std::move(name)) {}

    static constexpr auto describe() {
        using namespace meta;
        // Both keys are required: a region with nothing in it still has to carry an empty list.
        return rec::record<Region>("Region", "Region",
                                   entry("children", &Region::children, Required),
                                   entry("name", &Region::name, Required));
    }
};

class Reference final : public Element<Reference> {
  public:
    struct Config {
        AnnotatedString name;
        std::optional<AnnotatedString> label;
        // This is the "type" inside the config. The surrounding object has a "type" of its own, by
        // which ElementByType picks the class, and the two must not be confused.
        std::string type = "view";
        std::optional<std::string> context;
        std::optional<std::string> authorContext;
        std::optional<std::string> ruleClass;
        std::optional<AnnotatedString> visibility;
        // Duplicates are not removed. Where the list holds label = A followed by label = B,
        // findInheritedProp returns A for "label", and null for "Label" because names must match
        // exactly.
        std::vector<InheritedProp> inheritedProps;
        // Has no initial value, so a reader can tell a reference that says nothing about readOnly
        // from one that gives a value.
        std::optional<AnnotatedString> readOnly;

        bool operator==(const Config&) const = default;
        static constexpr auto describe() {
            using namespace meta;
            return rec::record<Config>(
                ORVANE_VIEWS_SERIAL("Reference.Config"), "Config",
                entry("name", &Config::name, Required), entry("label", &Config::label),
                entry("type", &Config::type), entry("context", &Config::context),
                entry("authorContext", &Config::authorContext),
                entry("ruleClass", &Config::ruleClass), entry("visibility", &Config::visibility),
                entry("inheritedProps", &Config::inheritedProps),
                entry("readOnly", &Config::readOnly));
        }
    };

    Config config;

    Reference() = default;
    // Explicit, so that a bare Config passed where a Reference is expected is a compile error and
    // not a silent conversion.
    explicit Reference(Config config) : config(std::move(config)) {}

    static constexpr auto describe() {
        using namespace meta;
        // The serial name is lower case while the class name is capitalised, so an exact
        // comparison against one does not match the other.
        return rec::record<Reference>("reference", "Reference",
                                      entry("config", &Reference::config, Required));
    }
};

class Group final : public Element<Group> {
  public:
    // None of these keys is required, so an empty object is an acceptable config, but the group
    // must still have the "config" key itself. A default-constructed Config has type "any" and
    // both flags true.
    struct Config {
        std::string id;
        std::string type = "any";
        bool showHeading = true;
        bool collapsible = true;
        AnnotatedString instructions;  // the direct value "none" means no instructions
        AnnotatedString heading;
        std::optional<AnnotatedString> visibility;

        bool operator==(const Config&) const = default;
        static constexpr auto describe() {
            using namespace meta;
            return rec::record<Config>(
                ORVANE_VIEWS_SERIAL("Group.Config"), "Config", entry("id", &Config::id),
                entry("type", &Config::type), entry("showHeading", &Config::showHeading),
                entry("collapsible", &Config::collapsible),
                entry("instructions", &Config::instructions), entry("heading", &Config::heading),
                entry("visibility", &Config::visibility));
        }
    };

    std::vector<ElementRef> children;
    Config config;

    static constexpr auto describe() {
        using namespace meta;
        return rec::record<Group>("Group", "Group", entry("children", &Group::children, Required),
                                  entry("config", &Group::config, Required));
    }
};

class FlowContainer final : public Element<FlowContainer> {
  public:
    struct Config {
        // The only key this config insists on. The other two members are optionals and need a
        // check before they are dereferenced.
        std::string name;
        std::optional<std::string> routingInfo;
        std::optional<AnnotatedString> showList;

        bool operator==(const Config&) const = default;
        static constexpr auto describe() {
            using namespace meta;
            return rec::record<Config>(ORVANE_VIEWS_SERIAL("FlowContainer.Config"), "Config",
                                       entry("name", &Config::name, Required),
                                       entry("routingInfo", &Config::routingInfo),
                                       entry("showList", &Config::showList));
        }
    };

    std::vector<ElementRef> children;
    Config config;

    static constexpr auto describe() {
        using namespace meta;
        return rec::record<FlowContainer>("FlowContainer", "FlowContainer",
                                          entry("children", &FlowContainer::children, Required),
                                          entry("config", &FlowContainer::config, Required));
    }
};

class DeferLoad final : public Element<DeferLoad> {
  public:
    struct Config {
        std::string name;
        AnnotatedString label;
        std::vector<InheritedProp> inheritedProps;
        // Starts as the direct value "true", so readers have a value to work with and need no
        // absent case. Reference and Group use an optional and leave that case to their readers.
        AnnotatedString visibility = DirectValue("true");

        bool operator==(const Config&) const = default;
        static constexpr auto describe() {
            using namespace meta;
            return rec::record<Config>(ORVANE_VIEWS_SERIAL("DeferLoad.Config"), "Config",
                                       entry("name", &Config::name, Required),
                                       entry("label", &Config::label),
                                       entry("inheritedProps", &Config::inheritedProps),
                                       entry("visibility", &Config::visibility));
        }
    };

    std::vector<ElementRef> children;
    Config config;

    static constexpr auto describe() {
        using namespace meta;
        // Unlike Group and FlowContainer, only the config is required here, so an element without
        // a "children" key is accepted.
        return rec::record<DeferLoad>("DeferLoad", "DeferLoad",
                                      entry("children", &DeferLoad::children),
                                      entry("config", &DeferLoad::config, Required));
    }
};

struct ListViewConfig {
    struct Preset {
        using Config = PresetConfig;

        std::string name;
        std::string templateName;
        // May be missing although name, template and children may not. Check it first, because
        // dereferencing an empty optional is undefined behaviour.
        std::optional<Config> config;
        std::optional<AnnotatedString> label;
        std::optional<std::string> id;
        // These elements sit inside a configuration. ListView and ListPage have no children of
        // their own, so code that walks the element tree reaches them only by going through
        // config.presets.
        std::vector<ElementRef> children;

        bool operator==(const Preset&) const = default;
        static constexpr auto describe() {
            using namespace meta;
            return rec::record<Preset>(ORVANE_VIEWS_SERIAL("ListViewConfig.Preset"), "Preset",
                                       entry("name", &Preset::name, Required),
                                       entry("template", &Preset::templateName, Required),
                                       entry("config", &Preset::config),
                                       entry("label", &Preset::label), entry("id", &Preset::id),
                                       entry("children", &Preset::children, Required));
        }
    };

    AnnotatedString label;
    AnnotatedString title;
    // A plain string here but an optional in ViewConfig and Reference::Config, so this record
    // cannot distinguish an absent ruleClass from an empty one.
    std::string ruleClass;
    bool allowAddingNewRecords = false;
    // The value of a config that nothing else has set. Preset has no such initial value and
    // requires its template key instead.
    std::string templateName = "ListView";
    // The one key of the nine that is required.
    std::string referenceList;
    std::vector<Preset> presets;
    std::optional<std::string> caseTypeReference;
    std::optional<OrderedMap<std::string, std::string>> parameters;

    bool operator==(const ListViewConfig&) const = default;
    static constexpr auto describe() {
        using namespace meta;
        using C = ListViewConfig;
        return rec::record<C>(
            ORVANE_VIEWS_SERIAL("ListViewConfig"), "ListViewConfig", entry("label", &C::label),
            entry("title", &C::title), entry("ruleClass", &C::ruleClass),
            entry("allowAddingNewRecords", &C::allowAddingNewRecords),
            entry("template", &C::templateName),
            entry("referenceList", &C::referenceList, Required), entry("presets", &C::presets),
            entry("caseTypeReference", &C::caseTypeReference), entry("parameters", &C::parameters));
    }
};

// name, config (required) and classID: the keys of ListView and ListPage.
template <class Self>
class ListShaped : public Element<Self> {
  public:
    std::string name;
    ListViewConfig config;
    std::optional<std::string> classID;

    static constexpr auto describe() {
        using namespace meta;
        // Both list classes get the serial name "View" and share all their data. Only kName and
        // the C++ class separate them, which is enough for equals and for visitors to treat a
        // ListView and a ListPage as different elements.
        return rec::record<Self>("View", Self::kName, entry("name", &ListShaped::name, Required),
                                 entry("config", &ListShaped::config, Required),
                                 entry("classID", &ListShaped::classID));
    }
};

class ListView final : public ListShaped<ListView> {
  public:
    static constexpr std::string_view kName = "ListView";
};

class ListPage final : public ListShaped<ListPage> {
  public:
    static constexpr std::string_view kName = "ListPage";
};

class MobileListPage final : public Element<MobileListPage> {
  public:
    struct Config {
        struct Action {
            // Hides the page's Config within Action: there, Config means this record, and once
            // Action is closed it means the page's configuration again. Moving a member across
            // that boundary can change its type without any change to its text.
            struct Config {
                std::string action;  // "follow" in any letter case: the row's follow toggle
                std::optional<std::string> format;
                std::optional<std::string> icon;
                std::optional<std::string> label;

                bool operator==(const Config&) const = default;
                static constexpr auto describe() {
                    using namespace meta;
                    return rec::record<Config>(
                        ORVANE_VIEWS_SERIAL("MobileListPage.Config.Action.Config"), "Config",
                        entry("action", &Config::action, Required),
                        entry("format", &Config::format), entry("icon", &Config::icon),
                        entry("label", &Config::label));
                }
            };
            Config config;
            std::string type;

            bool operator==(const Action&) const = default;
            static constexpr auto describe() {
                using namespace meta;
                return rec::record<Action>(ORVANE_VIEWS_SERIAL("MobileListPage.Config.Action"),
                                           "Action", entry("config", &Action::config, Required),
                                           entry("type", &Action::type, Required));
            }
        };

        std::optional<std::string> caseTypeReference;
        // A bare string, whereas MobileDetailsPage wraps its fabAction in a record with an icon
        // and an action, so the two pages need separate handling.
        std::optional<std::string> fabAction;
        std::optional<std::string> icon;
        // Neither swipe list is required, and an absent list cannot be told from an empty one.
        std::vector<Action> leftSwipeActions;
        std::string referenceList;
        std::vector<Action> rightSwipeActions;
        std::string rowClickAction;
        std::string templateName;
        std::string title;
        std::string urlPath;

        bool operator==(const Config&) const = default;
        static constexpr auto describe() {
            using namespace meta;
            // Stricter than ListViewConfig: besides referenceList, the keys rowClickAction,
            // template, title and urlPath must all be present, and a single missing one fails the
            // page.
            return rec::record<Config>(ORVANE_VIEWS_SERIAL("MobileListPage.Config"), "Config",
                                       entry("caseTypeReference", &Config::caseTypeReference),
                                       entry("fabAction", &Config::fabAction),
                                       entry("icon", &Config::icon),
                                       entry("leftSwipeActions", &Config::leftSwipeActions),
                                       entry("referenceList", &Config::referenceList, Required),
                                       entry("rightSwipeActions", &Config::rightSwipeActions),
                                       entry("rowClickAction", &Config::rowClickAction, Required),
                                       entry("template", &Config::templateName, Required),
                                       entry("title", &Config::title, Required),
                                       entry("urlPath", &Config::urlPath, Required));
        }
    };

    std::vector<ElementRef> children;
    Config config;
    std::optional<std::string> classID;

    static constexpr auto describe() {
        using namespace meta;
        return rec::record<MobileListPage>("mobilelistpage", "MobileListPage",
                                           entry("children", &MobileListPage::children, Required),
                                           entry("config", &MobileListPage::config, Required),
                                           entry("classID", &MobileListPage::classID));
    }
};

class MobileDetailsPage final : public Element<MobileDetailsPage> {
  public:
    // FabActionConfig, FabAction and Config have to stay in this order, since each holds the one
    // before it by value or in an optional and needs its complete type.
    struct FabActionConfig {
        std::string icon;
        std::string action;

        bool operator==(const FabActionConfig&) const = default;
        static constexpr auto describe() {
            using namespace meta;
            return rec::record<FabActionConfig>(
                ORVANE_VIEWS_SERIAL("MobileDetailsPage.FabActionConfig"), "FabActionConfig",
                entry("icon", &FabActionConfig::icon, Required),
                entry("action", &FabActionConfig::action, Required));
        }
    };
    // Mirrors one extra level in the JSON: "fabAction": {"config": {"icon": "x", "action": "y"}}
    // puts x in fabAction->config.icon and y in fabAction->config.action.
    struct FabAction {
        FabActionConfig config;

        bool operator==(const FabAction&) const = default;
        static constexpr auto describe() {
            using namespace meta;
            return rec::record<FabAction>(ORVANE_VIEWS_SERIAL("MobileDetailsPage.FabAction"),
                                          "FabAction",
                                          entry("config", &FabAction::config, Required));
        }
    };
    struct Config {
        AnnotatedString caseClass;
        AnnotatedString heading;
        std::optional<AnnotatedString> subheading;
        std::optional<std::string> icon;
        AnnotatedString id;
        std::string templateName;
        std::optional<FabAction> fabAction;

        bool operator==(const Config&) const = default;
        static constexpr auto describe() {
            using namespace meta;
            // The keys not marked Required are exactly the members held as optionals: subheading,
            // icon and fabAction. Keep the two in step, so that a member without an optional can
            // be read unchecked after a decode.
            return rec::record<Config>(ORVANE_VIEWS_SERIAL("MobileDetailsPage.Config"), "Config",
                                       entry("caseClass", &Config::caseClass, Required),
                                       entry("heading", &Config::heading, Required),
                                       entry("subheading", &Config::subheading),
                                       entry("icon", &Config::icon),
                                       entry("id", &Config::id, Required),
                                       entry("template", &Config::templateName, Required),
                                       entry("fabAction", &Config::fabAction));
        }
    };

    std::vector<ElementRef> children;
    Config config;
    std::optional<std::string> classID;

    static constexpr auto describe() {
        using namespace meta;
        return rec::record<MobileDetailsPage>(
            "mobiledetailspage", "MobileDetailsPage",
            entry("children", &MobileDetailsPage::children, Required),
            entry("config", &MobileDetailsPage::config, Required),
            entry("classID", &MobileDetailsPage::classID));
    }
};

struct AllowActions {
    // These are annotated strings with the text "true", not bools, so a reader has to look at the
    // value; the mere presence of a member says nothing about permission.
    AnnotatedString allowAdd = DirectValue("true");
    AnnotatedString allowEdit = DirectValue("true");
    AnnotatedString allowDelete = DirectValue("true");

    bool operator==(const AllowActions&) const = default;
    static constexpr auto describe() {
        using namespace meta;
        return rec::record<AllowActions>(ORVANE_VIEWS_SERIAL("AllowActions"), "AllowActions",
                                         entry("allowAdd", &AllowActions::allowAdd),
                                         entry("allowEdit", &AllowActions::allowEdit),
                                         entry("allowDelete", &AllowActions::allowDelete));
    }
};

// Both a field configuration and a record list, outside the Config family.
struct MultiRecordListViewConfig : FieldConfig {
    std::string renderMode;
    AnnotatedString referenceList;
    std::string templateName;
    AnnotatedString primaryField;
    // Elements again held inside a configuration, next to children below, so a tree walk has to
    // visit both lists.
    std::vector<ElementRef> detailsDisplay;
    std::optional<std::string> ruleClass;
    AnnotatedString contextClass;
    std::string name;
    std::optional<std::string> dataPageName;
    std::vector<ElementRef> children;
    std::optional<AnnotatedString> fieldMetadata;
    std::optional<AnnotatedString> propertyLabel;
    // Optional with no initial value, unlike allowRowDelete and allowRowEdit, so its readers must
    // decide what an absent setting means.
    std::optional<AnnotatedString> allowTableEdit;
    // Held by value, so even a config that never mentions it has three permissions, each starting
    // at "true". The two row settings below are independent members, and changing one side leaves
    // the other as it was.
    AllowActions allowActions;
    AnnotatedString allowRowDelete = DirectValue("true");
    AnnotatedString allowRowEdit = DirectValue("true");
    std::optional<std::string> multiRecordDisplayAs;  // "fieldGroup": rows follow the element's
    std::optional<AnnotatedString> heading;

    std::vector<ElementRef> columnsFromDetailsDisplay() const {
        // The views:: qualifier is needed: without it the name would find this member, which hides
        // the free function and takes no arguments, and the call would not compile. The result is
        // a new vector on each call, so keep it when it is used repeatedly.
        return views::columnsFromDetailsDisplay(detailsDisplay, primaryField);
    }

    // Compares the FieldConfig part first and then the members above, so it depends on FieldConfig
    // having an operator== as well.
    bool operator==(const MultiRecordListViewConfig&) const = default;
    static constexpr auto describe() {
        using namespace meta;
        using C = MultiRecordListViewConfig;
        // Joins four groups into one table: the shared FieldConfig keys come in two parts, with
        // five of this record's keys between them and the other thirteen at the end. A new member
        // needs an entry in one of the two local groups, or the table does not know it.
        return recordOf<C>(ORVANE_VIEWS_SERIAL("MultiRecordListViewConfig"),
                           "MultiRecordListViewConfig", commonHead(),
                           std::make_tuple(entry("renderMode", &C::renderMode, Required),
                                           entry("referenceList", &C::referenceList, Required),
                                           entry("template", &C::templateName, Required),
                                           entry("primaryField", &C::primaryField),
                                           entry("detailsDisplay", &C::detailsDisplay)),
                           commonTail(),
                           std::make_tuple(entry("ruleClass", &C::ruleClass),
                                           entry("contextClass", &C::contextClass, Required),
                                           entry("name", &C::name, Required),
                                           entry("dataPageName", &C::dataPageName),
                                           entry("children", &C::children),
                                           entry("fieldMetadata", &C::fieldMetadata),
                                           entry("propertyLabel", &C::propertyLabel),
                                           entry("allowTableEdit", &C::allowTableEdit),
                                           entry("allowActions", &C::allowActions),
                                           entry("allowRowDelete", &C::allowRowDelete),
                                           entry("allowRowEdit", &C::allowRowEdit),
                                           entry("multiRecordDisplayAs", &C::multiRecordDisplayAs),
                                           entry("heading", &C::heading)));
    }
};

// Its config is a FieldConfig, but the class does not implement FieldElement, so code that looks
// for fields through that interface does not find it.
class MultiRecordList final : public Element<MultiRecordList> {
  public:
    // Separate from config.children and config.detailsDisplay: a multi-record list can hold
    // elements in three places.
    std::vector<ElementRef> children;
    // Required here and again inside config. Nothing in this header keeps the two names equal, so
    // take care which one is read.
    std::string name;
    MultiRecordListViewConfig config;
    std::optional<std::string> classID;

    static constexpr auto describe() {
        using namespace meta;
        return rec::record<MultiRecordList>("View", "MultiRecordList",
                                            entry("children", &MultiRecordList::children),
                                            entry("name", &MultiRecordList::name, Required),
                                            entry("config", &MultiRecordList::config, Required),
                                            entry("classID", &MultiRecordList::classID));
    }
};

// An element whose only key is its configuration record.
template <class Self, class C>
class ConfiguredElement : public Element<Self> {
  public:
    using Config = C;
    // The braces value-initialise whatever C is, so a scalar member without an initializer of its
    // own would start at zero and not be indeterminate.
    C config{};

    ConfiguredElement() = default;
    explicit ConfiguredElement(C config) : config(std::move(config)) {}

    static constexpr auto describe() {
        using namespace meta;
        // The one constant serves as both serial name and class name, so renaming an element class
        // also changes its serial name.
        return rec::record<Self>(Self::kName, Self::kName,
                                 entry("config", &ConfiguredElement::config, Required));
    }
};

struct StagesConfig {
    AnnotatedString currentStage;
    // Only currentStage is required, so a Stages element may come without this value and readers
    // must check for it.
    std::optional<AnnotatedString> stages;

    bool operator==(const StagesConfig&) const = default;
    static constexpr auto describe() {
        using namespace meta;
        return rec::record<StagesConfig>(
            ORVANE_VIEWS_SERIAL("Stages.Config"), "Config",
            entry("currentStage", &StagesConfig::currentStage, Required),
            entry("stages", &StagesConfig::stages));
    }
};

struct TodoConfig {
    // A plain bool that starts as true, while the showList of FlowContainer is an optional
    // annotated string; code cannot treat the two alike.
    bool showList = true;

    bool operator==(const TodoConfig&) const = default;
    static constexpr auto describe() {
        using namespace meta;
        return rec::record<TodoConfig>(ORVANE_VIEWS_SERIAL("Todo.Config"), "Config",
                                       entry("showList", &TodoConfig::showList));
    }
};

// The configuration of Followers and FileUtility.
struct LabelConfig {
    AnnotatedString label;

    bool operator==(const LabelConfig&) const = default;
    static constexpr auto describe() {
        using namespace meta;
        // One record serves two elements, so the config of a FileUtility also carries the serial
        // name "Followers.Config". That name does not tell which element a config belongs to.
        return rec::record<LabelConfig>(ORVANE_VIEWS_SERIAL("Followers.Config"), "Config",
                                        entry("label", &LabelConfig::label, Required));
    }
};

// messageIDs is meant as a property reference and label as a localized reference; both are held
// as whatever kind the metadata gives.
struct RippleConfig {
    std::optional<AnnotatedString> messageIDs;
    std::optional<AnnotatedString> label;

    bool operator==(const RippleConfig&) const = default;
    static constexpr auto describe() {
        using namespace meta;
        // Neither key is required, so an empty config object is accepted and both members need a
        // check before use.
        return rec::record<RippleConfig>(ORVANE_VIEWS_SERIAL("Ripple.Config"), "Config",
                                         entry("messageIDs", &RippleConfig::messageIDs),
                                         entry("label", &RippleConfig::label));
    }
};

struct UtilityConfig {
    AnnotatedString headerText;
    std::string headerIcon;
    AnnotatedString noItemsMessage;

    bool operator==(const UtilityConfig&) const = default;
    static constexpr auto describe() {
        using namespace meta;
        // All three keys are required, so a panel without a noItemsMessage fails to decode even if
        // it would have items to show.
        return rec::record<UtilityConfig>(
            ORVANE_VIEWS_SERIAL("Utility.Config"), "Config",
            entry("headerText", &UtilityConfig::headerText, Required),
            entry("headerIcon", &UtilityConfig::headerIcon, Required),
            entry("noItemsMessage", &UtilityConfig::noItemsMessage, Required));
    }
};

#define ORVANE_CONFIGURED_ELEMENT(Kind, ConfigType)                 \
    class Kind final : public ConfiguredElement<Kind, ConfigType> { \
      public:                                                       \
        static constexpr std::string_view kName = #Kind;            \
        using ConfiguredElement::ConfiguredElement;                 \
    };

// The macro ends with its own semicolon, so none follows here. A class added to this list also
// needs an entry in ORVANE_VIEW_ELEMENT_KINDS: without it the visitor has no visit overload for
// the class and its dispatch does not compile.
ORVANE_CONFIGURED_ELEMENT(Stages, StagesConfig)
ORVANE_CONFIGURED_ELEMENT(Todo, TodoConfig)
ORVANE_CONFIGURED_ELEMENT(Followers, LabelConfig)
ORVANE_CONFIGURED_ELEMENT(FileUtility, LabelConfig)
ORVANE_CONFIGURED_ELEMENT(Ripple, RippleConfig)
ORVANE_CONFIGURED_ELEMENT(Utility, UtilityConfig)

#undef ORVANE_CONFIGURED_ELEMENT
#undef ORVANE_VIEWS_SERIAL

}  // namespace orvane::views
