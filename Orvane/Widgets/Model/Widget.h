#pragma once
// The widgets handed to the native UI: one thin handle per node of a screen's widget tree. A
// widget holds nothing but its view model; its id, state, children and subscriptions all come
// from there, and its intent operations hand one intent each to it. There is one class per kind
// (42), over the typed bases Container, Field, Selectable and RecordList, which narrow `state`.
// Widgets compare by identity.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/ViewModels/WidgetViewModel.h"
#include "Orvane/Widgets/Model/WidgetStates.h"

namespace orvane::view {

class ContainerWidget;
class DeferLoadWidget;
class FieldWidget;

class Widget : public View, public std::enable_shared_from_this<Widget> {
  public:
    using Id = IdRef;
    using StateCallback = std::function<void(const WidgetStatePtr&)>;

    explicit Widget(std::shared_ptr<WidgetViewModel> viewModel);

    const std::shared_ptr<WidgetViewModel>& viewModel() const { return viewModel_; }
    // The view model's current record, read on every call.
    WidgetStatePtr state() const { return viewModel_->state(); }
    // Reading ahead of state() and, for a container, of children() over many widgets, one link
    // of the chain a step: step 0 the view model (this widget must be in the cache), then the
    // view model's steps (WidgetViewModel::readAhead). Only prefetches.
    void readAhead(int step) const {
        if (step == 0) {
            // Its table and state stream.
            const auto* at = reinterpret_cast<const char*>(viewModel_.get());
            __builtin_prefetch(at);
            __builtin_prefetch(at + 63);
        } else {
            viewModel_->readAhead(step - 1);
        }
    }
    WidgetKind kind() const { return kind_; }
    // Whether the widget is the one named `id`, without a visit to its view model: a container's
    // children are looked up by id one after the other.
    bool hasId(const IdRef& id) const { return id_ == id; }
    // The widget as a container or a field, or null: asked of every widget of a long list, where
    // a cast across libraries compares type names.
    virtual const ContainerWidget* asContainer() const { return nullptr; }
    virtual const FieldWidget* asField() const { return nullptr; }
    // The current record first (before returning when called on the main thread while the
    // application is started), then each different one, on the main thread.
    std::shared_ptr<Subscriber> onWidgetChanged(StateCallback callback);

    // The walks of Orvane/Widgets/Model/WidgetQueries.h over this widget's subtree.
    void forEach(const std::function<bool(const Widget&)>& visitChildrenOf,
                 const std::function<void(const WidgetPtr&)>& action);
    bool any(const std::function<bool(const Widget&)>& predicate) const;
    bool all(const std::function<bool(const Widget&)>& predicate) const;
    bool contains(const IdRef& childId) const;
    bool contains(const Widget& child) const;
    std::vector<WidgetPtr> flatten(bool searchInRecordList = false,
                                   const std::function<bool(const Widget&)>& predicate = {});
    // The deferred parts below this widget whose content is not loaded yet.
    std::vector<std::shared_ptr<DeferLoadWidget>> deferLoads();

  protected:
    template <class S>
    using StateCallbackOf = std::function<void(const std::shared_ptr<const S>&)>;

    // Hands `intent` to the view model.
    void send(IntentPtr intent) const;
    // The current record seen through S (a kind's record or an interface it implements).
    template <class S>
    std::shared_ptr<const S> stateOf() const {
        return stateAs<S>(state());
    }
    template <class S>
    std::shared_ptr<Subscriber> subscribeAs(StateCallbackOf<S> callback);

  private:
    std::shared_ptr<WidgetViewModel> viewModel_;
    WidgetKind kind_;
    // The view model's, which never changes.
    IdRef id_;
};

template <class S>
std::shared_ptr<Subscriber> Widget::subscribeAs(StateCallbackOf<S> callback) {
    return onWidgetChanged([callback = std::move(callback)](const WidgetStatePtr& state) {
        callback(stateAs<S>(state));
    });
}

class ContainerWidget : public Widget {
  public:
    using Widget::Widget;
    const ContainerWidget* asContainer() const final { return this; }
    std::shared_ptr<const ContainerWidgetState> state() const {
        return stateOf<ContainerWidgetState>();
    }
    std::shared_ptr<Subscriber> onContainerChanged(StateCallbackOf<ContainerWidgetState> callback) {
        return subscribeAs<ContainerWidgetState>(std::move(callback));
    }
    // The children in the order of `state.children`.
    std::vector<WidgetPtr> children() const;
    WidgetPtr child(const IdRef& id) const { return viewModel()->child(id); }
    // True when the container would show nothing.
    bool hasEmptyStructure() const;
};

class FieldWidget : public Widget {
  public:
    using Widget::Widget;
    const FieldWidget* asField() const final { return this; }
    std::shared_ptr<const FieldState> state() const { return stateOf<FieldState>(); }
    std::shared_ptr<Subscriber> onFieldChanged(StateCallbackOf<FieldState> callback) {
        return subscribeAs<FieldState>(std::move(callback));
    }
    void click() const;
    void focus() const;
    // Unfocus with propagation: a changed value is reported to the screen.
    void unfocus() const;
    void setValue(std::string value) const;
    void setName(std::string name) const;
};

class SelectableWidget : public FieldWidget {
  public:
    using FieldWidget::FieldWidget;
    std::shared_ptr<const SelectableState> state() const { return stateOf<SelectableState>(); }
    std::shared_ptr<Subscriber> onSelectableChanged(StateCallbackOf<SelectableState> callback) {
        return subscribeAs<SelectableState>(std::move(callback));
    }
    void filter(std::string filter) const;
    void loadMore() const;
};

class RecordListWidget : public FieldWidget {
  public:
    using FieldWidget::FieldWidget;
    std::shared_ptr<const RecordListState> state() const { return stateOf<RecordListState>(); }
    std::shared_ptr<Subscriber> onRecordListChanged(StateCallbackOf<RecordListState> callback) {
        return subscribeAs<RecordListState>(std::move(callback));
    }
    // The view model's children as they are.
    std::vector<WidgetPtr> children() const { return *viewModel()->children(); }
    std::vector<WidgetPtr> selectedRecords() const;
    WidgetPtr selectedRecord(const IdRef& id) const { return viewModel()->child(id); }
    // False when a column is of a kind the view metadata does not know.
    bool areColumnsSupported() const;
};

// The fields that show an operator, whose profile arrives on request.
class OperatorFieldWidget {
  public:
    virtual ~OperatorFieldWidget() = default;
    virtual std::shared_ptr<const OperatorFieldState> operatorFieldState() const = 0;
    virtual std::shared_ptr<Subscriber> onOperatorFieldChanged(
        std::function<void(const std::shared_ptr<const OperatorFieldState>&)> callback) = 0;
};
// Sends FetchDetails; the receiver must be a widget (TypeCastException otherwise).
void fetchDetails(OperatorFieldWidget& widget);

// A concrete kind: its typed state and subscription over the typed base `Base`.
template <class Base, class S>
class KindWidget : public Base {
  public:
    using StateType = S;

    explicit KindWidget(std::shared_ptr<WidgetViewModel> viewModel) : Base(std::move(viewModel)) {}
    std::shared_ptr<const S> state() const {
        return std::static_pointer_cast<const S>(Widget::state());
    }
    std::shared_ptr<Subscriber> onChanged(
        std::function<void(const std::shared_ptr<const S>&)> callback) {
        return this->onWidgetChanged([callback = std::move(callback)](const WidgetStatePtr& s) {
            callback(std::static_pointer_cast<const S>(s));
        });
    }
};

#define ORVANE_PLAIN_WIDGET(Name, Base, State)          \
    class Name final : public KindWidget<Base, State> { \
      public:                                           \
        using KindWidget::KindWidget;                   \
    }

ORVANE_PLAIN_WIDGET(TextWidget, FieldWidget, TextState);
ORVANE_PLAIN_WIDGET(EmailWidget, FieldWidget, EmailState);
ORVANE_PLAIN_WIDGET(UrlWidget, FieldWidget, UrlState);
ORVANE_PLAIN_WIDGET(TextAreaWidget, FieldWidget, TextAreaState);
ORVANE_PLAIN_WIDGET(RichTextWidget, FieldWidget, RichTextState);
ORVANE_PLAIN_WIDGET(IntegerWidget, FieldWidget, IntegerState);
ORVANE_PLAIN_WIDGET(DecimalWidget, FieldWidget, DecimalState);
ORVANE_PLAIN_WIDGET(PercentageWidget, FieldWidget, PercentageState);
ORVANE_PLAIN_WIDGET(CurrencyWidget, FieldWidget, CurrencyState);
ORVANE_PLAIN_WIDGET(CheckboxWidget, FieldWidget, CheckboxState);
ORVANE_PLAIN_WIDGET(StatusWidget, FieldWidget, StatusState);
ORVANE_PLAIN_WIDGET(DateWidget, FieldWidget, DateState);
ORVANE_PLAIN_WIDGET(DateTimeWidget, FieldWidget, DateTimeState);
ORVANE_PLAIN_WIDGET(TimeWidget, FieldWidget, TimeState);
ORVANE_PLAIN_WIDGET(SemanticLinkWidget, FieldWidget, SemanticLinkState);
ORVANE_PLAIN_WIDGET(AutoCompleteWidget, SelectableWidget, AutoCompleteState);
ORVANE_PLAIN_WIDGET(DropDownWidget, SelectableWidget, DropDownState);
ORVANE_PLAIN_WIDGET(RadioButtonsWidget, SelectableWidget, RadioButtonsState);
ORVANE_PLAIN_WIDGET(AddressWidget, ContainerWidget, AddressState);
ORVANE_PLAIN_WIDGET(ScalarListWidget, ContainerWidget, ScalarListState);
ORVANE_PLAIN_WIDGET(GroupWidget, ContainerWidget, GroupState);
ORVANE_PLAIN_WIDGET(RegionWidget, ContainerWidget, RegionState);
ORVANE_PLAIN_WIDGET(FlowContainerWidget, ContainerWidget, FlowContainerState);
ORVANE_PLAIN_WIDGET(DataReferenceWidget, ContainerWidget, DataReferenceState);
ORVANE_PLAIN_WIDGET(ViewWidget, ContainerWidget, ViewWidgetState);
ORVANE_PLAIN_WIDGET(TextContentWidget, Widget, TextContentState);
ORVANE_PLAIN_WIDGET(UtilityWidget, Widget, UtilityState);
ORVANE_PLAIN_WIDGET(UnsupportedWidget, Widget, UnsupportedState);

#undef ORVANE_PLAIN_WIDGET

class PhoneWidget final : public KindWidget<FieldWidget, PhoneState> {
  public:
    using KindWidget::KindWidget;
    // SetValue of `code` followed by the current domestic number.
    void setCountryCode(const std::string& code) const;
    // SetValue of the current calling code followed by `number`.
    void setDomesticNumber(const std::string& number) const;
};

class LocationWidget final : public KindWidget<FieldWidget, LocationState> {
  public:
    using KindWidget::KindWidget;
    void setCoordinates(std::string coordinates) const;
};

class AttachmentWidget final : public KindWidget<FieldWidget, AttachmentState> {
  public:
    using KindWidget::KindWidget;
    void upload(std::string filePath) const;
    void download() const;
    void cancel() const;
    // Removes the attachment ("delete").
    void delete_() const;
    // Decides by the state: nothing while a transfer runs; without a value, asks `filePath` for a
    // file and uploads it; with a value but no local file, downloads it (when the server holds
    // it); with both, opens the file through `openFile` unless the last transfer failed.
    void select(const std::function<std::string()>& filePath,
                const std::function<void(const std::string&)>& openFile) const;
};

class CaseOperatorWidget final : public KindWidget<FieldWidget, CaseOperatorState>,
                                 public OperatorFieldWidget {
  public:
    using KindWidget::KindWidget;
    std::shared_ptr<const OperatorFieldState> operatorFieldState() const override;
    std::shared_ptr<Subscriber> onOperatorFieldChanged(
        std::function<void(const std::shared_ptr<const OperatorFieldState>&)> callback) override;
};

class UserReferenceWidget final : public KindWidget<SelectableWidget, UserReferenceState>,
                                  public OperatorFieldWidget {
  public:
    using KindWidget::KindWidget;
    std::shared_ptr<const OperatorFieldState> operatorFieldState() const override;
    std::shared_ptr<Subscriber> onOperatorFieldChanged(
        std::function<void(const std::shared_ptr<const OperatorFieldState>&)> callback) override;
};

class MultiRecordListWidget final : public KindWidget<RecordListWidget, MultiRecordListState> {
  public:
    using KindWidget::KindWidget;
    void createRecord() const;
    void removeRecord(const IdRef& id) const;
};

class SimpleTableSelectWidget final : public KindWidget<RecordListWidget, SimpleTableSelectState> {
  public:
    using KindWidget::KindWidget;
    void toggle(const IdRef& id) const;
    void applyFilters() const;
    void clearFilters() const;
    std::vector<WidgetPtr> allRecords() const;
    WidgetPtr allRecord(const IdRef& id) const { return viewModel()->child(id); }
    // The filter fields shown above the table.
    std::vector<WidgetPtr> promotedFilters() const;
};

class DeferLoadWidget final : public KindWidget<ContainerWidget, DeferLoadState> {
  public:
    using KindWidget::KindWidget;
    void fetch() const;
};

class ListItemWidget final : public KindWidget<Widget, ListItemState> {
  public:
    using KindWidget::KindWidget;
    void click() const;
    void runAction(std::int32_t id) const;
    // The widget that renders the item's record.
    WidgetPtr content() const;
};

class ListViewWidget final : public KindWidget<Widget, ListViewState> {
  public:
    using KindWidget::KindWidget;
    void createWork() const;
    void filter(std::string filter) const;
    void loadMore() const;
    // Clears the data-page cache, then reloads.
    void refresh() const;
    // Loads every record at once from now on.
    void disablePaging() const;
    // The list items of `state.items`, in order (other children left out).
    std::vector<std::shared_ptr<ListItemWidget>> items() const;
    // TypeCastException when the child is not a list item.
    std::shared_ptr<ListItemWidget> item(const IdRef& id) const;
    // For each item id, the item's content (the widget of the list's walk with that id that is
    // not a list item, where an item shares its content's id).
    std::vector<WidgetPtr> records() const;
    std::vector<WidgetPtr> itemsWidgets() const { return records(); }
};

class HeaderWidget final : public KindWidget<Widget, HeaderState> {
  public:
    using KindWidget::KindWidget;
    void back() const;
    void runAction(std::int32_t id) const;
};

class TodoWidget final : public KindWidget<Widget, TodoState> {
  public:
    using KindWidget::KindWidget;
    void clickAction(std::string actionId) const;
};

class CaseViewWidget final : public KindWidget<Widget, CaseViewState> {
  public:
    using KindWidget::KindWidget;
    void edit() const;
    // The widgets of the summary part.
    std::vector<WidgetPtr> summary();
    std::shared_ptr<TodoWidget> todo() const;
    // The root widget of a tab; NoSuchElementException "Sequence is empty." when absent.
    WidgetPtr tabRoot(const IdRef& id);
};

class SearchViewWidget final : public KindWidget<Widget, SearchViewState> {
  public:
    using KindWidget::KindWidget;
    void search(std::string phrase, SearchViewState::Filters filters) const;
    void clickResult(std::string id) const;
};

// The widget of the kind of `viewModel`'s state; IllegalStateException for a record of a kind
// that has no widget.
WidgetPtr makeWidget(std::shared_ptr<WidgetViewModel> viewModel);

}  // namespace orvane::view
