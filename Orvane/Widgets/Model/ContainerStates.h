/*
 * Each container state is a struct assembled from shared base records through StateRecord, which
 * also ties it to one WidgetKind. Its describe() returns a compile-time description that pairs a
 * text name with a member pointer, for inherited members as well as its own. Code working from
 * that description sees just the listed members, so a new member has to be added in both places.
 * The order of the pairs belongs to each type and is not the same throughout, so copying a list
 * from one state to another can change it.
 */
#pragma once
// The state records of the containers: group, region, flow container, data reference, deferred
// section, address, scalar list and view. Each holds its children's ids and the errors of the
// fields below it.

#include <optional>
#include <string>

#include "Orvane/Widgets/Model/WidgetState.h"

namespace orvane::view {

// A group takes in neither NamedWidgetState nor LabeledWidgetState, so it has no name or label
// member; its title is the separate `heading`.
struct GroupState final
    : StateRecord<GroupState, WidgetKind::Group, ContainerWidgetState, HideableWidgetState> {
    // Starts false independently of `heading`: filling in the text does not turn the flag on.
    bool showHeading = false;
    // A flag of its own; nothing in this record links it to `showHeading`.
    bool collapsible = false;
    std::string heading;
    // Formatted text; empty for the plain value "none".
    std::string instructions;

    // The inherited children, errors and visibility come first, then the group's own members in
    // the order they are declared.
    static constexpr auto describe() {
        using rec::field;
        return rec::recordOf<GroupState>(
            "GroupState", std::make_tuple(field("children", &GroupState::children),
                                          field("fieldErrors", &GroupState::fieldErrors),
                                          field("visible", &GroupState::visible),
                                          field("showHeading", &GroupState::showHeading),
                                          field("collapsible", &GroupState::collapsible),
                                          field("heading", &GroupState::heading),
                                          field("instructions", &GroupState::instructions)));
    }
};

// Also the wrapper of a multi-column record row, named and labelled "".
struct RegionState final : StateRecord<RegionState, WidgetKind::Region, NamedWidgetState,
                                       LabeledWidgetState, ContainerWidgetState> {
    // Both row permissions start true, so whoever builds a region has to clear them to forbid
    // deleting or editing.
    bool allowRowDelete = true;
    bool allowRowEdit = true;

    // showLabel is inherited, so its default cannot be changed by an initializer on a member here.
    // The body runs after the bases are built and therefore wins over their default. Declaring
    // this constructor also means the type is not an aggregate and cannot be brace-initialized
    // member by member.
    RegionState() { showLabel = false; }

    // There is no "visible" entry because a region does not take in HideableWidgetState; naming
    // &RegionState::visible here would need that base first.
    static constexpr auto describe() {
        using rec::field;
        return rec::recordOf<RegionState>(
            "RegionState",
            std::make_tuple(field("name", &RegionState::name), field("label", &RegionState::label),
                            field("showLabel", &RegionState::showLabel),
                            field("additionalInformation", &RegionState::additionalInformation),
                            field("children", &RegionState::children),
                            field("fieldErrors", &RegionState::fieldErrors),
                            field("allowRowDelete", &RegionState::allowRowDelete),
                            field("allowRowEdit", &RegionState::allowRowEdit)));
    }
};

// Holds one to-do widget.
struct FlowContainerState final : StateRecord<FlowContainerState, WidgetKind::FlowContainer,
                                              NamedWidgetState, ContainerWidgetState> {
    // Both texts are optional, so a missing value stays distinct from an empty one, and comparing
    // the two gives unequal.
    std::optional<std::string> routingInfo;
    std::optional<std::string> showList;

    // Name, children and errors are the inherited part; without the labelled and hideable bases
    // there is no label or visibility to list.
    static constexpr auto describe() {
        using rec::field;
        return rec::recordOf<FlowContainerState>(
            "FlowContainerState",
            std::make_tuple(field("name", &FlowContainerState::name),
                            field("children", &FlowContainerState::children),
                            field("fieldErrors", &FlowContainerState::fieldErrors),
                            field("routingInfo", &FlowContainerState::routingInfo),
                            field("showList", &FlowContainerState::showList)));
    }
};

// Takes in all four of the name, label, visibility and container bases, so its description lists
// their members before the two of its own.
struct DataReferenceState final
    : StateRecord<DataReferenceState, WidgetKind::DataReference, NamedWidgetState,
                  LabeledWidgetState, HideableWidgetState, ContainerWidgetState> {
    // Described under the name "template", which is a C++ keyword and so cannot be the member's
    // own name. Renaming the member leaves the described name alone; changing the string does not.
    std::optional<std::string> templateName;
    // "readonly" makes the children read-only.
    std::optional<std::string> mode;

    // Here "visible" stands before the children and errors, whereas ViewWidgetState lists it after
    // them.
    static constexpr auto describe() {
        using rec::field;
        return rec::recordOf<DataReferenceState>(
            "DataReferenceState",
            std::make_tuple(
                field("name", &DataReferenceState::name),
                field("label", &DataReferenceState::label),
                field("showLabel", &DataReferenceState::showLabel),
                field("additionalInformation", &DataReferenceState::additionalInformation),
                field("visible", &DataReferenceState::visible),
                field("children", &DataReferenceState::children),
                field("fieldErrors", &DataReferenceState::fieldErrors),
                field("template", &DataReferenceState::templateName),
                field("mode", &DataReferenceState::mode)));
    }
};

// A part of the screen whose view is fetched when asked: empty until loaded.
struct DeferLoadState final
    : StateRecord<DeferLoadState, WidgetKind::DeferLoad, NamedWidgetState, LabeledWidgetState,
                  HideableWidgetState, ContainerWidgetState> {
    // The flag `load` waits for: a section counts as done once it reports a record with this set
    // to true. Records that change other members while it is false leave the section pending.
    bool contentLoaded = false;

    // The flag is listed last, after the same seven inherited entries, in the same order, as in
    // DataReferenceState.
    static constexpr auto describe() {
        using rec::field;
        return rec::recordOf<DeferLoadState>(
            "DeferLoadState",
            std::make_tuple(field("name", &DeferLoadState::name),
                            field("label", &DeferLoadState::label),
                            field("showLabel", &DeferLoadState::showLabel),
                            field("additionalInformation", &DeferLoadState::additionalInformation),
                            field("visible", &DeferLoadState::visible),
                            field("children", &DeferLoadState::children),
                            field("fieldErrors", &DeferLoadState::fieldErrors),
                            field("contentLoaded", &DeferLoadState::contentLoaded)));
    }
};

// A postal address edited through the fields of its address form.
struct AddressState final
    : StateRecord<AddressState, WidgetKind::Address, FieldState, ContainerWidgetState> {
    // Plain text, empty by default, so an address without coordinates is told by the empty string
    // and not by a missing value.
    std::string coordinates;
    // "single": shown and kept as one line.
    std::optional<std::string> lineConfig;
    // Kept next to the inherited field value as a separate member; nothing in this record keeps
    // the two in step.
    std::string commaSeparatedValue;

    // tuple_cat puts the common field members first and the address members after them. Since the
    // common part comes from fieldStateFields(), a member added there appears here without a
    // change.
    static constexpr auto describe() {
        using rec::field;
        return rec::recordOf<AddressState>(
            "AddressState",
            std::tuple_cat(
                fieldStateFields(),
                std::make_tuple(field("children", &AddressState::children),
                                field("fieldErrors", &AddressState::fieldErrors),
                                field("coordinates", &AddressState::coordinates),
                                field("lineConfig", &AddressState::lineConfig),
                                field("commaSeparatedValue", &AddressState::commaSeparatedValue))));
    }
};

// One child field per value of a list property; its fields come in an order of their own.
struct ScalarListState final
    : StateRecord<ScalarListState, WidgetKind::ScalarList, FieldState, ContainerWidgetState> {
    // The children and errors sit between "visible" and "loading", in the middle of the common
    // field members, so the list is written out and not joined from fieldStateFields(). A member
    // added to the common fields must therefore be added here by hand. The entries are the
    // fourteen common ones plus these two, sixteen in all.
    static constexpr auto describe() {
        using rec::field;
        return rec::recordOf<ScalarListState>(
            "ScalarListState",
            std::make_tuple(field("name", &ScalarListState::name),
                            field("label", &ScalarListState::label),
                            field("showLabel", &ScalarListState::showLabel),
                            field("additionalInformation", &ScalarListState::additionalInformation),
                            field("visible", &ScalarListState::visible),
                            field("children", &ScalarListState::children),
                            field("fieldErrors", &ScalarListState::fieldErrors),
                            field("loading", &ScalarListState::loading),
                            field("value", &ScalarListState::value),
                            field("placeholder", &ScalarListState::placeholder),
                            field("helperText", &ScalarListState::helperText),
                            field("disabled", &ScalarListState::disabled),
                            field("readOnly", &ScalarListState::readOnly),
                            field("required", &ScalarListState::required),
                            field("error", &ScalarListState::error),
                            field("clickable", &ScalarListState::clickable)));
    }
};

// Has the same four bases as DataReferenceState, but a different order of entries and its own
// header texts.
struct ViewWidgetState final
    : StateRecord<ViewWidgetState, WidgetKind::View, NamedWidgetState, LabeledWidgetState,
                  HideableWidgetState, ContainerWidgetState> {
    // Described as "template", like the member of the same name in DataReferenceState.
    std::optional<std::string> templateName;
    std::optional<std::string> header;
    std::optional<std::string> subheader;
    // The template is one of the form templates.
    bool editable = false;

    // The children and errors precede "visible" here, so this list cannot be swapped for that of
    // another container.
    static constexpr auto describe() {
        using rec::field;
        return rec::recordOf<ViewWidgetState>(
            "ViewWidgetState",
            std::make_tuple(field("name", &ViewWidgetState::name),
                            field("label", &ViewWidgetState::label),
                            field("showLabel", &ViewWidgetState::showLabel),
                            field("additionalInformation", &ViewWidgetState::additionalInformation),
                            field("children", &ViewWidgetState::children),
                            field("fieldErrors", &ViewWidgetState::fieldErrors),
                            field("visible", &ViewWidgetState::visible),
                            field("template", &ViewWidgetState::templateName),
                            field("header", &ViewWidgetState::header),
                            field("subheader", &ViewWidgetState::subheader),
                            field("editable", &ViewWidgetState::editable)));
    }
};

// The templates that make a view an editable form.
bool isFormTemplate(std::string_view templateName);

}  // namespace orvane::view
