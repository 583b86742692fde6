// The generated functions of every widget state record, compiled once here for all kinds.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "Orvane/Model/Record.h"
#include "Orvane/Widgets/Model/WidgetStates.h"

namespace orvane::view::detail {

// StateRecord::equals comes here only after typeid has shown that both sides are Self, while the
// records' operator== comes here directly.
template <class Self>
bool StateRecordOps<Self>::fieldsEqual(const Self& a, const Self& b) {
    return rec::fieldsEqual(a, b);
}

template <class Self>
std::int32_t StateRecordOps<Self>::hashCode(const Self& value) {
    return rec::hashCode(value);
}

template <class Self>
std::string StateRecordOps<Self>::toString(const Self& value) {
    return rec::toString(value);
}

// Copies through Self's copy constructor, so a member held by shared_ptr is shared between the two
// records. The caller owns the new record and may edit it while the source stays as published.
template <class Self>
std::shared_ptr<WidgetState> StateRecordOps<Self>::clone(const Self& value) {
    return std::make_shared<Self>(value);
}

template <class Self>
std::vector<std::pair<std::string_view, std::string>> StateRecordOps<Self>::fieldTexts(
    const Self& value) {
    static constexpr auto description = Self::describe();
    std::vector<std::pair<std::string_view, std::string>> texts;
    // The fold runs over the comma operator, which goes left to right, so the texts keep the order
    // of describe(). Each step reads one member through its pointer and pairs its text with the
    // field's name.
    std::apply(
        [&](const auto&... f) { (texts.emplace_back(f.name, textOf(value.*(f.member))), ...); },
        description.fields);
    return texts;
}

// The record of every kind, each once.
// clang-format off
#define ORVANE_STATE_RECORDS(X)                                                                 \
    X(AddressState) X(AttachmentState) X(AutoCompleteState) X(CaseOperatorState)                \
    X(CaseViewState) X(CheckboxState) X(CurrencyState) X(DataReferenceState) X(DateState)       \
    X(DateTimeState) X(DecimalState) X(DeferLoadState) X(DropDownState) X(EmailState)           \
    X(FlowContainerState) X(GroupState) X(HeaderState) X(IntegerState) X(ListItemState)         \
    X(ListViewState) X(LocationState) X(MultiRecordListState) X(PercentageState) X(PhoneState)  \
    X(RadioButtonsState) X(RegionState) X(RichTextState) X(ScalarListState) X(SearchViewState)  \
    X(SemanticLinkState) X(SimpleTableSelectState) X(StatusState) X(TextAreaState)              \
    X(TextContentState) X(TextState) X(TimeState) X(TodoState) X(UnsupportedState) X(UrlState)  \
    X(UserReferenceState) X(UtilityState) X(ViewWidgetState)
// clang-format on

#define ORVANE_INSTANTIATE_STATE_RECORD(State) template struct StateRecordOps<State>;
// Each expansion is an explicit instantiation that emits all five functions for one record. Other
// sources see only the declarations in WidgetState.h and leave the linker to find the bodies
// compiled here.
ORVANE_STATE_RECORDS(ORVANE_INSTANTIATE_STATE_RECORD)
#undef ORVANE_INSTANTIATE_STATE_RECORD

// A kind without its record here would link only where no source makes one.
namespace {
#define ORVANE_KIND_ONE(Kind) +1
// The comma comes first, so the expansion needs an element in front of it. In kRecordKinds that is
// WidgetKind{}, which has the same value as Address.
#define ORVANE_STATE_KIND(State) , State::kKind
// Expands to 0 +1 +1 and so on, one for each entry of ORVANE_WIDGET_KINDS, giving 42.
constexpr std::size_t kKinds = 0 ORVANE_WIDGET_KINDS(ORVANE_KIND_ONE);
constexpr WidgetKind kRecordKinds[] = {WidgetKind{} ORVANE_STATE_RECORDS(ORVANE_STATE_KIND)};
#undef ORVANE_STATE_KIND
#undef ORVANE_KIND_ONE
// Looks for each kind number from 0 to 41 among the records. A record listed twice gives found ==
// 2 and a forgotten one 0, and both stop the build at the static_assert.
constexpr bool everyKindOnce() {
    for (std::size_t kind = 0; kind < kKinds; ++kind) {
        std::size_t found = 0;
        // Starts at 1 to skip the leading WidgetKind{}, which would otherwise count as a second
        // Address.
        for (std::size_t i = 1; i < std::size(kRecordKinds); ++i)
            found += static_cast<std::size_t>(kRecordKinds[i]) == kind ? 1 : 0;
        if (found != 1)
            return false;
    }
    // The extra one is that same leading element: 42 kinds make an array of 43.
    return std::size(kRecordKinds) == kKinds + 1;
}
static_assert(everyKindOnce(), "ORVANE_STATE_RECORDS must name the record of every kind once");
}  // namespace

#undef ORVANE_STATE_RECORDS

}  // namespace orvane::view::detail
