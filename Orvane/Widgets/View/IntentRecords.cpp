// The generated functions of every record intent, compiled once here for all kinds.

#include <cstdint>
#include <string>
#include <tuple>

#include "Orvane/Model/Record.h"
#include "Orvane/Widgets/View/Intent.h"

namespace orvane::view::detail {

// The result comes from the record's own fields, so two separately built intents of the same kind
// with equal fields compare equal.
template <class Self>
bool RecordIntentOps<Self>::equals(const Self& self, const Intent& other) {
    // The pointer form of dynamic_cast yields null when other is a different kind of intent, so a
    // mismatch ends as false on the next line instead of throwing.
    const auto* same = dynamic_cast<const Self*>(&other);
    return same && rec::fieldsEqual(self, *same);
}

// The hash is taken from the record as a whole through the Record.h helpers, as equality is, so no
// kind in the list below needs hashing code of its own.
template <class Self>
std::int32_t RecordIntentOps<Self>::hashCode(const Self& self) {
    return rec::hashCode(self);
}

template <class Self>
std::string RecordIntentOps<Self>::toString(const Self& self) {
    return rec::toString(self);
}

// Every record kind of Intent.h.
template struct RecordIntentOps<RunAction>;
// The member bodies above are visible only in this source file, so other files can link only to
// kinds instantiated here. A new record kind that uses these functions needs its own line, or the
// linker reports undefined symbols.
template struct RecordIntentOps<widget::SetProperties>;
template struct RecordIntentOps<widget::field::RefreshFromPage>;
template struct RecordIntentOps<widget::field::SetError>;
template struct RecordIntentOps<widget::field::SetValue>;
template struct RecordIntentOps<widget::field::SetName>;
template struct RecordIntentOps<widget::field::Unfocus>;
template struct RecordIntentOps<widget::attachment::Upload>;
template struct RecordIntentOps<widget::location::SetCoordinates>;
template struct RecordIntentOps<widget::refreshable::Show>;
template struct RecordIntentOps<widget::search::ClickResult>;
template struct RecordIntentOps<widget::search::Filter>;
template struct RecordIntentOps<widget::multirecord::RemoveRecord>;
template struct RecordIntentOps<widget::simpletable::Toggle>;
// Not a repeat of the search Filter above: the namespace makes it a separate type with its own
// instantiation.
template struct RecordIntentOps<widget::filterable::Filter>;
template struct RecordIntentOps<widget::todo::ClickAction>;
template struct RecordIntentOps<widget::container::ReportFieldError>;
template struct RecordIntentOps<widgethost::BuildView>;
template struct RecordIntentOps<widgethost::ApplyRefresh>;
template struct RecordIntentOps<widgethost::OpenAssignment>;
template struct RecordIntentOps<widgethost::ValueChanged>;
template struct RecordIntentOps<widgethost::StructureChanged>;
template struct RecordIntentOps<widgethost::PropagateErrorToParent>;
template struct RecordIntentOps<widgethost::UpdateRecordListExpressions>;
template struct RecordIntentOps<application::CloseForm>;
template struct RecordIntentOps<application::Remove>;
template struct RecordIntentOps<application::OpenCase>;
template struct RecordIntentOps<application::OpenAssignment>;
template struct RecordIntentOps<application::OpenAction>;
template struct RecordIntentOps<application::CreateWork>;

}  // namespace orvane::view::detail
