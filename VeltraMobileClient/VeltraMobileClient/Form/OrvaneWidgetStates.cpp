/*
 * Turns the engine's text records into typed, read-only states. OrvaneWidgetState::make() picks
 * the class from the record's kind, or from its fields when the kind is not listed. The chosen
 * class stores the record in the shared root first; the labelled and container parts then work out
 * their members from it through flag(), optionalText() and text().
 */
#include "VeltraMobileClient/VeltraMobileClient/Form/OrvaneWidgetStates.h"

#include <array>
#include <charconv>

namespace {

using orvane::widgets::WidgetState;

// The kinds the cells read without a record class of their own.
class PlainState final : public OrvaneWidgetState {
  public:
    PlainState(WidgetState record, std::string hostId)
        : OrvaneWidgetState(std::move(record), std::move(hostId)) {}
};

class LabeledState final : public OrvaneLabeledWidgetState {
  public:
    // The root is a virtual base, so the most derived class must initialise it. That happens
    // before the labelled part's constructor runs, which already reads the record.
    LabeledState(WidgetState record, std::string hostId)
        : OrvaneWidgetState(std::move(record), std::move(hostId)) {}
};

class ContainerState final : public OrvaneContainerWidgetState {
  public:
    ContainerState(WidgetState record, std::string hostId)
        : OrvaneWidgetState(std::move(record), std::move(hostId)) {}
};

// Both parts share one root, and therefore one record and host id.
class LabeledContainerState final : public OrvaneLabeledWidgetState,
                                    public OrvaneContainerWidgetState {
  public:
    LabeledContainerState(WidgetState record, std::string hostId)
        : OrvaneWidgetState(std::move(record), std::move(hostId)) {}
};

constexpr std::array labeledContainerKinds = {"RegionState", "DataReferenceState", "DeferLoadState",
                                              "ScalarListState"};

// "[3,4,5]": the numbers of the ids, in order. The engine writes the list; a token that is not a
// number is skipped rather than read as an id that no child has.
std::vector<OrvaneWidgetId> parseIds(std::string_view list, const std::string& hostId) {
    // "[3, x,5]" gives ids 3 and 5, both with the given host; "[]" and an empty text give none.
    std::vector<OrvaneWidgetId> ids;
    if (list.starts_with('['))
        list.remove_prefix(1);
    if (list.ends_with(']'))
        list.remove_suffix(1);
    while (!list.empty()) {
        const auto comma = list.find(',');
        std::string_view token = list.substr(0, comma);
        while (!token.empty() && token.front() == ' ')
            token.remove_prefix(1);
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
        // The whole token must be used up: "12a" stops after 12 and is skipped, as are an empty
        // token and a number too large for 64 bits.
        if (error == std::errc() && end == token.data() + token.size())
            ids.push_back({hostId, value});
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    return ids;
}

}  // namespace

std::shared_ptr<const OrvaneWidgetState> OrvaneWidgetState::make(WidgetState record,
                                                                 std::string hostId) {
    // A reference into the record, so it must not be read after a move; each branch that moves the
    // record returns at once.
    const std::string& kind = record.kind;
    if (kind == "ViewWidgetState")
        return std::make_shared<OrvaneViewWidgetState>(std::move(record), std::move(hostId));
    if (kind == "GroupState")
        return std::make_shared<OrvaneGroupState>(std::move(record), std::move(hostId));
    if (kind == "AddressState")
        return std::make_shared<OrvaneAddressState>(std::move(record), std::move(hostId));
    if (kind == "FlowContainerState")
        return std::make_shared<ContainerState>(std::move(record), std::move(hostId));
    // Tested before the showLabel field below; otherwise a container with that field would become
    // a plain labelled state and lose its children.
    for (const char* labeled : labeledContainerKinds) {
        if (kind == labeled)
            return std::make_shared<LabeledContainerState>(std::move(record), std::move(hostId));
    }
    // The field states carry the labelled members.
    if (record.field("showLabel"))
        return std::make_shared<LabeledState>(std::move(record), std::move(hostId));
    // An unknown kind is no error: its record stays readable through the root.
    return std::make_shared<PlainState>(std::move(record), std::move(hostId));
}

bool OrvaneWidgetState::flag(std::string_view key) const {
    const std::string* value = record_.field(key);
    return value && *value == "true";
}

// An empty text counts as present; just a field that is not there or reads "null" is absent.
std::optional<std::string> OrvaneWidgetState::optionalText(std::string_view key) const {
    const std::string* value = record_.field(key);
    if (!value || *value == "null")
        return std::nullopt;
    return *value;
}

// A field that is not there reads as empty, and "null" is returned as it stands.
std::string OrvaneWidgetState::text(std::string_view key) const {
    const std::string* value = record_.field(key);
    return value ? *value : std::string();
}

OrvaneLabeledWidgetState::OrvaneLabeledWidgetState()
    : label_(record().label.value_or("")),
      showLabel_(flag("showLabel")),
      additionalInformation_(optionalText("additionalInformation")) {}

// Without a "children" field the text is empty, and so is the list.
OrvaneContainerWidgetState::OrvaneContainerWidgetState()
    : children_(parseIds(text("children"), hostId())) {}
