#pragma once
// Intents: the immutable messages of the widget layer, in three groups by receiver. Widget
// intents go to one widget's view model, widget-host intents to the view model of the screen
// that hosts the widgets, application intents to the application's view model. Singletons
// compare by identity; records compare, hash and print by their fields.

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "Orvane/Engine/ApplicationTasks.h"
#include "Orvane/Model/Record.h"
#include "Orvane/Model/Response/CaseResponse.h"
#include "Orvane/Model/SerializablePage.h"
#include "Orvane/Widgets/Model/FieldStateError.h"
#include "Orvane/Widgets/Model/ScreenStates.h"
#include "Orvane/Widgets/View/ValueDependencies.h"
#include "Orvane/Widgets/View/View.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/NoDestructor.h"

namespace orvane::view {

class Intent {
  public:
    enum class Group { Widget, WidgetHost, Application };

    virtual ~Intent() = default;
    virtual Group group() const = 0;
    // The kind's simple name: "RunAction".
    virtual const char* name() const = 0;
    virtual bool equals(const Intent& other) const { return this == &other; }
    virtual std::int32_t hashCode() const;
    virtual std::string toString() const { return name(); }

    // Delegates ask an intent for many kinds in turn. A final kind is answered by its exact type,
    // one comparison instead of a failed cast's walk up every base; a kind of another simple name
    // is no match, so most misses end at the names' first letters instead of comparing the long
    // mangled names of two type_infos; a different first letter ends it without a call.
    template <class Kind>
    const Kind* as() const {
        if constexpr (std::is_final_v<Kind>) {
            const char* mine = name();
            if (mine != Kind::kName &&
                (mine[0] != Kind::kName[0] || std::strcmp(mine, Kind::kName) != 0))
                return nullptr;
            return typeid(*this) == typeid(Kind) ? static_cast<const Kind*>(this) : nullptr;
        } else {
            // A kind's family (its direct base) by identity, before the cast's walk.
            const std::type_info* mine = family();
            if (mine == &typeid(Kind))
                return static_cast<const Kind*>(this);
            // Below a family there are only its final kinds, each naming it as its family: an
            // intent that names another family is no member, without the failed cast's walk.
            if constexpr (requires { Kind::kKindsOnly; }) {
                if (mine)
                    return *mine == typeid(Kind) ? static_cast<const Kind*>(this) : nullptr;
            }
            return dynamic_cast<const Kind*>(this);
        }
    }
    // The type of the kind's direct base, its family; null when not told.
    virtual const std::type_info* family() const { return nullptr; }
};

std::ostream& operator<<(std::ostream& os, const Intent& intent);

namespace detail {

template <class Group>
inline constexpr Intent::Group kGroupOf = Group::kGroup;

// A singleton kind: one shared instance.
template <class Self, class Group>
class SingletonIntent : public Group {
  public:
    static const std::shared_ptr<const Self>& instance() {
        // Never destroyed: engine threads may still use it while the process exits.
        static const NoDestructor<std::shared_ptr<const Self>> shared(
            std::make_shared<const Self>());
        return *shared;
    }
    const char* name() const override { return Self::kName; }
    const std::type_info* family() const override { return &typeid(Group); }
};

// A record kind's equality, hash and text form from its describe() table, defined and
// instantiated once for every kind in IntentRecords.cpp: inline here, every source that makes an
// intent compiled them (and the text forms of every record they hold) again.
template <class Self>
struct RecordIntentOps {
    static bool equals(const Self& self, const Intent& other);
    static std::int32_t hashCode(const Self& self);
    static std::string toString(const Self& self);
};

// A record kind: equality, hash and text form from its describe() table.
template <class Self, class Group>
class RecordIntent : public Group {
  public:
    const char* name() const override { return Self::kName; }
    const std::type_info* family() const override { return &typeid(Group); }
    bool equals(const Intent& other) const override {
        return RecordIntentOps<Self>::equals(self(), other);
    }
    std::int32_t hashCode() const override { return RecordIntentOps<Self>::hashCode(self()); }
    std::string toString() const override { return RecordIntentOps<Self>::toString(self()); }

  private:
    const Self& self() const { return static_cast<const Self&>(*this); }
};

}  // namespace detail

class WidgetIntent : public Intent {
  public:
    Group group() const override { return Group::Widget; }
};
class WidgetHostIntent : public Intent {
  public:
    Group group() const override { return Group::WidgetHost; }
};
class ApplicationIntent : public Intent {
  public:
    Group group() const override { return Group::Application; }
};

#define ORVANE_SINGLETON_INTENT(Kind, Group)                         \
    class Kind final : public detail::SingletonIntent<Kind, Group> { \
      public:                                                        \
        static constexpr const char* kName = #Kind;                  \
    }

#define ORVANE_RECORD_INTENT_BEGIN(Kind, Group)                   \
    class Kind final : public detail::RecordIntent<Kind, Group> { \
      public:                                                     \
        static constexpr const char* kName = #Kind;

// Widget intents.
ORVANE_SINGLETON_INTENT(Click, WidgetIntent);
ORVANE_SINGLETON_INTENT(Back, WidgetIntent);
ORVANE_RECORD_INTENT_BEGIN(RunAction, WidgetIntent)
explicit RunAction(std::int32_t id) : id(id) {}
std::int32_t id;
static constexpr auto describe() {
    return rec::record<RunAction>("RunAction", "RunAction", rec::field("id", &RunAction::id));
}
};

namespace widget {

ORVANE_RECORD_INTENT_BEGIN(SetProperties, WidgetIntent)
explicit SetProperties(OrderedMap<PropertyName, bool> values) : values(std::move(values)) {}
OrderedMap<PropertyName, bool> values;
static constexpr auto describe() {
    return rec::record<SetProperties>("SetProperties", "SetProperties",
                                      rec::field("values", &SetProperties::values));
}
};

namespace field {
// The intents of this family.
class Family : public WidgetIntent {
  public:
    static constexpr bool kKindsOnly = true;
};
ORVANE_SINGLETON_INTENT(Focus, Family);
ORVANE_RECORD_INTENT_BEGIN(RefreshFromPage, Family)
explicit RefreshFromPage(PageRef content) : content(std::move(content)) {}
PageRef content;
static constexpr auto describe() {
    return rec::record<RefreshFromPage>("RefreshFromPage", "RefreshFromPage",
                                        rec::field("content", &RefreshFromPage::content));
}
};
ORVANE_RECORD_INTENT_BEGIN(SetError, Family)
explicit SetError(FieldStateError error) : error(std::move(error)) {}
FieldStateError error;
static constexpr auto describe() {
    return rec::record<SetError>("SetError", "SetError", rec::field("error", &SetError::error));
}
}
;
ORVANE_RECORD_INTENT_BEGIN(SetValue, Family)
explicit SetValue(std::string value) : value(std::move(value)) {}
std::string value;
static constexpr auto describe() {
    return rec::record<SetValue>("SetValue", "SetValue", rec::field("value", &SetValue::value));
}
}
;
ORVANE_RECORD_INTENT_BEGIN(SetName, Family)
explicit SetName(std::string name) : name(std::move(name)) {}
std::string name;
static constexpr auto describe() {
    return rec::record<SetName>("SetName", "SetName", rec::field("name", &SetName::name));
}
}
;
ORVANE_SINGLETON_INTENT(StartLoading, Family);
ORVANE_SINGLETON_INTENT(StopLoading, Family);
ORVANE_RECORD_INTENT_BEGIN(Unfocus, Family)
explicit Unfocus(bool propagate) : propagate(propagate) {}
bool propagate;
static constexpr auto describe() {
    return rec::record<Unfocus>("Unfocus", "Unfocus", rec::field("propagate", &Unfocus::propagate));
}
}
;
}  // namespace field

namespace attachment {
// The intents of this family.
class Family : public WidgetIntent {
  public:
    static constexpr bool kKindsOnly = true;
};
ORVANE_SINGLETON_INTENT(Cancel, Family);
ORVANE_SINGLETON_INTENT(Delete, Family);
ORVANE_SINGLETON_INTENT(Download, Family);
ORVANE_RECORD_INTENT_BEGIN(Upload, Family)
explicit Upload(std::string filePath) : filePath(std::move(filePath)) {}
std::string filePath;
static constexpr auto describe() {
    return rec::record<Upload>("Upload", "Upload", rec::field("filePath", &Upload::filePath));
}
};
}  // namespace attachment

namespace caseview {
// The intents of this family.
class Family : public WidgetIntent {
  public:
    static constexpr bool kKindsOnly = true;
};
ORVANE_SINGLETON_INTENT(Edit, Family);
}
namespace list {
// The intents of this family.
class Family : public WidgetIntent {
  public:
    static constexpr bool kKindsOnly = true;
};
ORVANE_SINGLETON_INTENT(CreateWork, Family);
}

namespace location {
// The intents of this family.
class Family : public WidgetIntent {
  public:
    static constexpr bool kKindsOnly = true;
};
ORVANE_RECORD_INTENT_BEGIN(SetCoordinates, Family)
explicit SetCoordinates(std::string coordinates, bool propagate = true)
    : coordinates(std::move(coordinates)), propagate(propagate) {}
std::string coordinates;
bool propagate;
static constexpr auto describe() {
    return rec::record<SetCoordinates>("SetCoordinates", "SetCoordinates",
                                       rec::field("coordinates", &SetCoordinates::coordinates),
                                       rec::field("propagate", &SetCoordinates::propagate));
}
};
}  // namespace location

namespace refreshable {
// The intents of this family.
class Family : public WidgetIntent {
  public:
    static constexpr bool kKindsOnly = true;
};
ORVANE_RECORD_INTENT_BEGIN(Show, Family)
explicit Show(bool dueToVisibilityChange = false) : dueToVisibilityChange(dueToVisibilityChange) {}
bool dueToVisibilityChange;
static constexpr auto describe() {
    return rec::record<Show>("Show", "Show",
                             rec::field("dueToVisibilityChange", &Show::dueToVisibilityChange));
}
};
ORVANE_SINGLETON_INTENT(ParamChange, Family);
}  // namespace refreshable

namespace selectable {
// The intents of this family.
class Family : public WidgetIntent {
  public:
    static constexpr bool kKindsOnly = true;
};
ORVANE_SINGLETON_INTENT(ValueChanged, Family);
ORVANE_SINGLETON_INTENT(Refresh, Family);
}  // namespace selectable

namespace search {
// The intents of this family.
class Family : public WidgetIntent {
  public:
    static constexpr bool kKindsOnly = true;
};
ORVANE_RECORD_INTENT_BEGIN(ClickResult, Family)
explicit ClickResult(std::string id) : id(std::move(id)) {}
std::string id;
static constexpr auto describe() {
    return rec::record<ClickResult>("ClickResult", "ClickResult",
                                    rec::field("id", &ClickResult::id));
}
};
ORVANE_RECORD_INTENT_BEGIN(Filter, Family)
Filter(std::string phrase, SearchViewState::Filters filters)
    : phrase(std::move(phrase)), filters(std::move(filters)) {}
std::string phrase;
SearchViewState::Filters filters;
static constexpr auto describe() {
    return rec::record<Filter>("Filter", "Filter", rec::field("phrase", &Filter::phrase),
                               rec::field("filters", &Filter::filters));
}
}
;
}  // namespace search

namespace multirecord {
// The intents of this family.
class Family : public WidgetIntent {
  public:
    static constexpr bool kKindsOnly = true;
};
ORVANE_SINGLETON_INTENT(CreateRecord, Family);
ORVANE_RECORD_INTENT_BEGIN(RemoveRecord, Family)
explicit RemoveRecord(IdRef id) : id(std::move(id)) {}
IdRef id;
static constexpr auto describe() {
    return rec::record<RemoveRecord>("RemoveRecord", "RemoveRecord",
                                     rec::field("id", &RemoveRecord::id));
}
};
}  // namespace multirecord

namespace simpletable {
// The intents of this family.
class Family : public WidgetIntent {
  public:
    static constexpr bool kKindsOnly = true;
};
ORVANE_SINGLETON_INTENT(ApplyFilters, Family);
ORVANE_SINGLETON_INTENT(ClearFilters, Family);
ORVANE_RECORD_INTENT_BEGIN(Toggle, Family)
explicit Toggle(IdRef id) : id(std::move(id)) {}
IdRef id;
static constexpr auto describe() {
    return rec::record<Toggle>("Toggle", "Toggle", rec::field("id", &Toggle::id));
}
};
}  // namespace simpletable

namespace filterable {
// The intents of this family.
class Family : public WidgetIntent {
  public:
    static constexpr bool kKindsOnly = true;
};
ORVANE_RECORD_INTENT_BEGIN(Filter, Family)
explicit Filter(std::string filter) : filter(std::move(filter)) {}
std::string filter;
static constexpr auto describe() {
    return rec::record<Filter>("Filter", "Filter", rec::field("filter", &Filter::filter));
}
};
ORVANE_SINGLETON_INTENT(LoadMore, Family);
}  // namespace filterable

namespace todo {
// The intents of this family.
class Family : public WidgetIntent {
  public:
    static constexpr bool kKindsOnly = true;
};
ORVANE_RECORD_INTENT_BEGIN(ClickAction, Family)
explicit ClickAction(std::string actionId) : actionId(std::move(actionId)) {}
std::string actionId;
static constexpr auto describe() {
    return rec::record<ClickAction>("ClickAction", "ClickAction",
                                    rec::field("actionId", &ClickAction::actionId));
}
};
}  // namespace todo

namespace operatorfield {
// The intents of this family.
class Family : public WidgetIntent {
  public:
    static constexpr bool kKindsOnly = true;
};
ORVANE_SINGLETON_INTENT(FetchDetails, Family);
}

namespace container {
// The intents of this family.
class Family : public WidgetIntent {
  public:
    static constexpr bool kKindsOnly = true;
};
ORVANE_RECORD_INTENT_BEGIN(ReportFieldError, Family)
ReportFieldError(IdRef fieldId, FieldStateError fieldError)
    : fieldId(std::move(fieldId)), fieldError(std::move(fieldError)) {}
IdRef fieldId;
FieldStateError fieldError;
static constexpr auto describe() {
    return rec::record<ReportFieldError>("ReportFieldError", "ReportFieldError",
                                         rec::field("fieldId", &ReportFieldError::fieldId),
                                         rec::field("fieldError", &ReportFieldError::fieldError));
}
};
// The container's new children in display order, with the widgets built for ids it does not
// hold yet. Compared by the ids and the widgets' identity; printed with the widgets' ids.
class UpdateChildren final : public Family {
  public:
    static constexpr const char* kName = "UpdateChildren";
    UpdateChildren(std::vector<IdRef> childrenIds, std::vector<std::shared_ptr<Widget>> newWidgets)
        : childrenIds(std::move(childrenIds)), newWidgets(std::move(newWidgets)) {}
    std::vector<IdRef> childrenIds;
    std::vector<std::shared_ptr<Widget>> newWidgets;

    const char* name() const override { return kName; }
    bool equals(const Intent& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override;
};
}  // namespace container

namespace address {
// The intents of this family.
class Family : public WidgetIntent {
  public:
    static constexpr bool kKindsOnly = true;
};
ORVANE_SINGLETON_INTENT(UpdateSingleValue, Family);
}
namespace deferload {
// The intents of this family.
class Family : public WidgetIntent {
  public:
    static constexpr bool kKindsOnly = true;
};
ORVANE_SINGLETON_INTENT(Fetch, Family);
// The loaded content of a deferred section: its root's id and widget.
class UpdateChildren final : public Family {
  public:
    static constexpr const char* kName = "UpdateChildren";
    UpdateChildren(std::vector<IdRef> childrenIds, std::vector<std::shared_ptr<Widget>> children)
        : childrenIds(std::move(childrenIds)), children(std::move(children)) {}
    std::vector<IdRef> childrenIds;
    std::vector<std::shared_ptr<Widget>> children;

    const char* name() const override { return kName; }
    bool equals(const Intent& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override;
};
}  // namespace deferload

}  // namespace widget

// Widget-host intents.
namespace widgethost {

ORVANE_RECORD_INTENT_BEGIN(BuildView, WidgetHostIntent)
BuildView(IdRef id, Ref<ZTCaseResponse> response)
    : id(std::move(id)), response(std::move(response)) {}
IdRef id;  // an AdapterViewId
Ref<ZTCaseResponse> response;
static constexpr auto describe() {
    return rec::record<BuildView>("BuildView", "BuildView", rec::field("id", &BuildView::id),
                                  rec::field("response", &BuildView::response));
}
};
ORVANE_RECORD_INTENT_BEGIN(ApplyRefresh, WidgetHostIntent)
ApplyRefresh(IdRef id, Ref<ZTCaseResponse> response)
    : id(std::move(id)), response(std::move(response)) {}
IdRef id;
Ref<ZTCaseResponse> response;
static constexpr auto describe() {
    return rec::record<ApplyRefresh>("ApplyRefresh", "ApplyRefresh",
                                     rec::field("id", &ApplyRefresh::id),
                                     rec::field("response", &ApplyRefresh::response));
}
}
;
ORVANE_SINGLETON_INTENT(Reload, WidgetHostIntent);
ORVANE_SINGLETON_INTENT(Refresh, WidgetHostIntent);
ORVANE_SINGLETON_INTENT(RefreshFinished, WidgetHostIntent);

// Compared and printed by the error's text form.
class ReportError final : public WidgetHostIntent {
  public:
    static constexpr const char* kName = "ReportError";
    explicit ReportError(ErrorPtr throwable) : throwable(std::move(throwable)) {}
    ErrorPtr throwable;

    const char* name() const override { return kName; }
    bool equals(const Intent& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override;
};

ORVANE_RECORD_INTENT_BEGIN(OpenAssignment, WidgetHostIntent)
explicit OpenAssignment(std::string href) : href(std::move(href)) {}
std::string href;
static constexpr auto describe() {
    return rec::record<OpenAssignment>("OpenAssignment", "OpenAssignment",
                                       rec::field("href", &OpenAssignment::href));
}
}
;
ORVANE_RECORD_INTENT_BEGIN(ValueChanged, WidgetHostIntent)
ValueChanged(IdRef widgetId, bool requireRefresh)
    : widgetId(std::move(widgetId)), requireRefresh(requireRefresh) {}
IdRef widgetId;
bool requireRefresh;
static constexpr auto describe() {
    return rec::record<ValueChanged>("ValueChanged", "ValueChanged",
                                     rec::field("widgetId", &ValueChanged::widgetId),
                                     rec::field("requireRefresh", &ValueChanged::requireRefresh));
}
}
;
ORVANE_RECORD_INTENT_BEGIN(StructureChanged, WidgetHostIntent)
StructureChanged(ValueDependencies dependencies, IdSet refreshableWidgets)
    : dependencies(std::move(dependencies)), refreshableWidgets(std::move(refreshableWidgets)) {}
ValueDependencies dependencies;
IdSet refreshableWidgets;
static constexpr auto describe() {
    return rec::record<StructureChanged>(
        "StructureChanged", "StructureChanged",
        rec::field("dependencies", &StructureChanged::dependencies),
        rec::field("refreshableWidgets", &StructureChanged::refreshableWidgets));
}
}
;
ORVANE_RECORD_INTENT_BEGIN(PropagateErrorToParent, WidgetHostIntent)
PropagateErrorToParent(IdRef parentId, IdRef fieldId, FieldStateError fieldError)
    : parentId(std::move(parentId)),
      fieldId(std::move(fieldId)),
      fieldError(std::move(fieldError)) {}
IdRef parentId;
IdRef fieldId;
FieldStateError fieldError;
static constexpr auto describe() {
    return rec::record<PropagateErrorToParent>(
        "PropagateErrorToParent", "PropagateErrorToParent",
        rec::field("parentId", &PropagateErrorToParent::parentId),
        rec::field("fieldId", &PropagateErrorToParent::fieldId),
        rec::field("fieldError", &PropagateErrorToParent::fieldError));
}
}
;
ORVANE_RECORD_INTENT_BEGIN(UpdateRecordListExpressions, WidgetHostIntent)
explicit UpdateRecordListExpressions(std::vector<IdRef> records) : records(std::move(records)) {}
std::vector<IdRef> records;
static constexpr auto describe() {
    return rec::record<UpdateRecordListExpressions>(
        "UpdateRecordListExpressions", "UpdateRecordListExpressions",
        rec::field("records", &UpdateRecordListExpressions::records));
}
}
;

}  // namespace widgethost

// Application intents.
namespace application {

ORVANE_RECORD_INTENT_BEGIN(CloseForm, ApplicationIntent)
explicit CloseForm(bool inCreateStage) : inCreateStage(inCreateStage) {}
bool inCreateStage;
static constexpr auto describe() {
    return rec::record<CloseForm>("CloseForm", "CloseForm",
                                  rec::field("inCreateStage", &CloseForm::inCreateStage));
}
};
ORVANE_RECORD_INTENT_BEGIN(Remove, ApplicationIntent)
explicit Remove(IdRef id) : id(std::move(id)) {}
IdRef id;  // a WidgetId
static constexpr auto describe() {
    return rec::record<Remove>("Remove", "Remove", rec::field("id", &Remove::id));
}
}
;
ORVANE_RECORD_INTENT_BEGIN(OpenCase, ApplicationIntent)
explicit OpenCase(std::string caseId) : caseId(std::move(caseId)) {}
std::string caseId;
static constexpr auto describe() {
    return rec::record<OpenCase>("OpenCase", "OpenCase", rec::field("caseId", &OpenCase::caseId));
}
}
;
ORVANE_RECORD_INTENT_BEGIN(OpenAssignment, ApplicationIntent)
OpenAssignment(std::string caseId, std::string assignmentId)
    : caseId(std::move(caseId)), assignmentId(std::move(assignmentId)) {}
std::string caseId;
std::string assignmentId;
static constexpr auto describe() {
    return rec::record<OpenAssignment>("OpenAssignment", "OpenAssignment",
                                       rec::field("caseId", &OpenAssignment::caseId),
                                       rec::field("assignmentId", &OpenAssignment::assignmentId));
}
}
;
ORVANE_RECORD_INTENT_BEGIN(OpenAction, ApplicationIntent)
OpenAction(std::string caseId, std::string actionId)
    : caseId(std::move(caseId)), actionId(std::move(actionId)) {}
std::string caseId;
std::string actionId;
static constexpr auto describe() {
    return rec::record<OpenAction>("OpenAction", "OpenAction",
                                   rec::field("caseId", &OpenAction::caseId),
                                   rec::field("actionId", &OpenAction::actionId));
}
}
;
ORVANE_RECORD_INTENT_BEGIN(CreateWork, ApplicationIntent)
CreateWork(std::string className, IdRef id) : className(std::move(className)), id(std::move(id)) {}
std::string className;
IdRef id;
static constexpr auto describe() {
    return rec::record<CreateWork>("CreateWork", "CreateWork",
                                   rec::field("className", &CreateWork::className),
                                   rec::field("id", &CreateWork::id));
}
}
;

// A task for the open form's engine (a form header's action).
class RunForm final : public ApplicationIntent {
  public:
    static constexpr const char* kName = "RunForm";
    explicit RunForm(FormTask task) : task(std::move(task)) {}
    FormTask task;

    const char* name() const override { return kName; }
    bool equals(const Intent& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override;
};

// Compared by its fields; printed with the action's kind and fields.
class RunCaseAction final : public ApplicationIntent {
  public:
    static constexpr const char* kName = "RunCaseAction";
    RunCaseAction(IdRef id, FormActionCaseAction action)
        : id(std::move(id)), action(std::move(action)) {}
    IdRef id;
    FormActionCaseAction action;

    const char* name() const override { return kName; }
    bool equals(const Intent& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override;
};

}  // namespace application

#undef ORVANE_RECORD_INTENT_BEGIN
#undef ORVANE_SINGLETON_INTENT

}  // namespace orvane::view
