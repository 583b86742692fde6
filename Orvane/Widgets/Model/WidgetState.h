#pragma once
// The immutable state records of widgets. Every record is a WidgetState of one of the 42 kinds;
// the interfaces below (Named, Labeled, Hideable, Container, Field) carry the members that several
// kinds share, so that code reads them alike whatever the kind. A record compares, hashes and
// prints by its describe() table; a change is a copy (clone(), then assignment, then publish).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "Orvane/Model/OrderedMap.h"
#include "Orvane/Model/Record.h"
#include "Orvane/Widgets/Model/FieldStateError.h"
#include "Orvane/Widgets/View/View.h"

namespace orvane::view {

// clang-format off
#define ORVANE_WIDGET_KINDS(X)                                                                 \
    X(Address) X(Attachment) X(AutoComplete) X(CaseOperator) X(CaseView) X(Checkbox)           \
    X(Currency) X(DataReference) X(Date) X(DateTime) X(Decimal) X(DeferLoad) X(DropDown)       \
    X(Email) X(FlowContainer) X(Group) X(Header) X(Integer) X(ListItem) X(ListView)            \
    X(Location) X(MultiRecordList) X(Percentage) X(Phone) X(RadioButtons) X(Region)           \
    X(RichText) X(ScalarList) X(SearchView) X(SemanticLink) X(SimpleTableSelect) X(Status)     \
    X(TextArea) X(TextContent) X(Text) X(Time) X(Todo) X(Unsupported) X(Url) X(UserReference)  \
    X(Utility) X(View)
// clang-format on

enum class WidgetKind : std::uint8_t {
#define ORVANE_WIDGET_KIND_ENTRY(Kind) Kind,
    ORVANE_WIDGET_KINDS(ORVANE_WIDGET_KIND_ENTRY)
#undef ORVANE_WIDGET_KIND_ENTRY
};
// The widget class of a kind: "TextWidget".
std::string_view widgetClassName(WidgetKind kind);

struct NamedWidgetState;
struct LabeledWidgetState;
struct HideableWidgetState;
struct ContainerWidgetState;
struct FormWidgetState;
struct FieldState;
struct SelectableState;
struct RecordListState;

namespace detail {
template <class... I>
struct TypeList {};
// The interfaces that stateAs answers from the record's own table instead of a cross-cast:
// every keystroke asks for a few of them, and a cross-cast walks every base, comparing type
// names. Members may be incomplete here; a record knows its own bases.
using StateInterfaces =
    TypeList<NamedWidgetState, LabeledWidgetState, HideableWidgetState, ContainerWidgetState,
             FormWidgetState, FieldState, SelectableState, RecordListState>;
template <class I, class List>
constexpr int indexIn = -1;
template <class I, class First, class... Rest>
constexpr int indexIn<I, TypeList<First, Rest...>> =
    std::is_same_v<I, First>
        ? 0
        : (indexIn<I, TypeList<Rest...>> < 0 ? -1 : 1 + indexIn<I, TypeList<Rest...>>);
template <class I>
constexpr int stateInterfaceIndex = indexIn<I, StateInterfaces>;
}  // namespace detail

class WidgetState : public ViewState {
  public:
    // What interfaceAt answers for a state that keeps no table.
    static inline const char kAskTheCast = 0;

    virtual WidgetKind kind() const = 0;
    // The record as interface number `index` of detail::StateInterfaces, null when it does not
    // implement it, or &kAskTheCast when it cannot tell.
    virtual const void* interfaceAt(int) const { return &kAskTheCast; }
    virtual std::int32_t hashCode() const = 0;
    // A copy of the same kind, for a change before it is published.
    virtual std::shared_ptr<WidgetState> clone() const = 0;
    // The record's simple name ("TextState").
    virtual std::string_view recordName() const = 0;
    // Each field as (name, text form), in order.
    virtual std::vector<std::pair<std::string_view, std::string>> fieldTexts() const = 0;
};
using WidgetStatePtr = std::shared_ptr<const WidgetState>;

using FieldErrors = OrderedMap<IdRef, FieldStateError>;

// The interfaces. Each carries its members; a record holds them by deriving from it.
struct NamedWidgetState {
    std::string name;
};
struct LabeledWidgetState {
    std::string label;
    bool showLabel = true;
    std::optional<std::string> additionalInformation;
};
struct HideableWidgetState {
    bool visible = true;
};
struct ContainerWidgetState {
    // The children's ids in display order.
    std::vector<IdRef> children;
    // Errors of fields anywhere below, by the field's own id; never a None entry.
    FieldErrors fieldErrors;
};
// Marks the states of widgets that take part in a form.
struct FormWidgetState {};

// The fourteen members every field kind shares (its first fields, in this order, except a scalar
// list's).
struct FieldState : FormWidgetState, NamedWidgetState, LabeledWidgetState, HideableWidgetState {
    using Error = FieldStateError;

    bool loading = false;
    // In the engine's model format; empty when the field has no value.
    std::string value;
    std::string placeholder;
    std::string helperText;
    bool disabled = false;
    bool readOnly = false;
    bool required = false;
    FieldStateError error;
    bool clickable = false;
};

// The fourteen field members as describe() entries, in their order.
constexpr auto fieldStateFields() {
    using rec::field;
    return std::make_tuple(
        field("name", &FieldState::name), field("label", &FieldState::label),
        field("showLabel", &FieldState::showLabel),
        field("additionalInformation", &FieldState::additionalInformation),
        field("loading", &FieldState::loading), field("value", &FieldState::value),
        field("placeholder", &FieldState::placeholder),
        field("helperText", &FieldState::helperText), field("visible", &FieldState::visible),
        field("disabled", &FieldState::disabled), field("readOnly", &FieldState::readOnly),
        field("required", &FieldState::required), field("error", &FieldState::error),
        field("clickable", &FieldState::clickable));
}

// The record of `state` seen through interface I, or null when the kind does not implement it.
template <class I>
const I* stateAs(const WidgetState* state) {
    if constexpr (detail::stateInterfaceIndex<std::remove_const_t<I>> >= 0) {
        if (!state)
            return nullptr;
        const void* found = state->interfaceAt(detail::stateInterfaceIndex<std::remove_const_t<I>>);
        if (found != &WidgetState::kAskTheCast)
            return static_cast<const I*>(found);
    }
    return dynamic_cast<const I*>(state);
}
template <class I>
I* stateAs(WidgetState* state) {
    return const_cast<I*>(stateAs<I>(static_cast<const WidgetState*>(state)));
}
template <class I>
std::shared_ptr<const I> stateAs(const WidgetStatePtr& state) {
    const I* seen = stateAs<I>(state.get());
    return seen ? std::shared_ptr<const I>(state, seen) : nullptr;
}

namespace detail {
// A record's generated functions, defined and instantiated once for every kind in
// WidgetStateRecords.cpp: inline here, every source that makes a record compiled them again.
template <class Self>
struct StateRecordOps {
    static bool fieldsEqual(const Self& a, const Self& b);
    static std::int32_t hashCode(const Self& value);
    static std::string toString(const Self& value);
    static std::shared_ptr<WidgetState> clone(const Self& value);
    static std::vector<std::pair<std::string_view, std::string>> fieldTexts(const Self& value);
};
}  // namespace detail

// The base of every record: kind, equality, hash, text form and copy from Self's describe().
template <class Self, WidgetKind K, class... Interfaces>
class StateRecord : public WidgetState, public Interfaces... {
    using Ops = detail::StateRecordOps<Self>;

  public:
    static constexpr WidgetKind kKind = K;

    WidgetKind kind() const final { return K; }
    const void* interfaceAt(int index) const final {
        return interfaceIn(index, detail::StateInterfaces{});
    }
    bool equals(const ViewState& other) const final {
        if (this == &other)
            return true;
        return typeid(other) == typeid(Self) &&
               Ops::fieldsEqual(self(), static_cast<const Self&>(other));
    }
    std::int32_t hashCode() const final { return Ops::hashCode(self()); }
    std::string toString() const final { return Ops::toString(self()); }
    std::shared_ptr<WidgetState> clone() const final { return Ops::clone(self()); }
    std::string_view recordName() const final { return Self::describe().name; }
    std::vector<std::pair<std::string_view, std::string>> fieldTexts() const final {
        return Ops::fieldTexts(self());
    }
    // A changed copy: `change` receives the copy to edit.
    template <class F>
    std::shared_ptr<const Self> with(F&& change) const {
        auto copy = std::make_shared<Self>(self());
        change(*copy);
        return copy;
    }

    friend bool operator==(const Self& a, const Self& b) { return Ops::fieldsEqual(a, b); }

  private:
    const Self& self() const { return static_cast<const Self&>(*this); }
    template <class... I>
    const void* interfaceIn(int index, detail::TypeList<I...>) const {
        const void* found = nullptr;
        int at = 0;
        static_cast<void>(((index == at++ ? (found = as<I>(), true) : false) || ...));
        return found;
    }
    template <class I>
    const void* as() const {
        if constexpr (std::is_base_of_v<I, Self>)
            return static_cast<const I*>(&self());
        else
            return nullptr;
    }
};

}  // namespace orvane::view
