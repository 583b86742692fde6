/*
 * Turns calls on widget handles into work for their view models. An operation such as a click or a
 * new value becomes one intent passed through send, while reads take the view model's current
 * state and resolve the ids in it to child widgets. Questions about a whole subtree go to the free
 * functions of WidgetQueries, which need this widget as a shared pointer when they hand widgets
 * back. makeWidget picks the class for a view model's state kind, and the casts elsewhere rely on
 * that pairing.
 */
#include "Orvane/Widgets/Model/Widget.h"

#include <algorithm>

#include "Orvane/Metadata/Views.h"
#include "Orvane/Runtime/Exceptions.h"
#include "Orvane/Widgets/Model/WidgetQueries.h"
#include "Orvane/Widgets/View/Intent.h"
#include "Platform/Foundation/Precondition.h"

namespace orvane::view {

namespace {

// For intents that carry no data: the type's shared instance, so sending one builds no new object.
template <class I>
IntentPtr singleton() {
    return I::instance();
}

}  // namespace

// The base takes a copy of the pointer before the member takes it by move, so kind_ and id_ must
// be read through viewModel_ and not through the emptied parameter. This also relies on viewModel_
// being declared ahead of them. A null view model is not accepted, as it is dereferenced here.
Widget::Widget(std::shared_ptr<WidgetViewModel> viewModel)
    : View(viewModel),
      viewModel_(std::move(viewModel)),
      kind_(viewModel_->state()->kind()),
      id_(viewModel_->id()) {}

std::shared_ptr<Subscriber> Widget::onWidgetChanged(StateCallback callback) {
    return viewModel_->onChanged([callback = std::move(callback)](const ViewStatePtr& state) {
        // The cast is unchecked: it relies on a widget's view model publishing nothing but
        // WidgetState records.
        callback(std::static_pointer_cast<const WidgetState>(state));
    });
}

void Widget::send(IntentPtr intent) const {
    viewModel_->onIntent(intent);
}

void Widget::forEach(const std::function<bool(const Widget&)>& visitChildrenOf,
                     const std::function<void(const WidgetPtr&)>& action) {
    // shared_from_this needs a shared pointer that already owns this widget, as one from
    // makeWidget does; it cannot be used on a widget on the stack or in a constructor. The walks
    // below that take `*this` have no such need.
    view::forEach(shared_from_this(), visitChildrenOf, action);
}

bool Widget::any(const std::function<bool(const Widget&)>& predicate) const {
    return view::any(*this, predicate);
}

bool Widget::all(const std::function<bool(const Widget&)>& predicate) const {
    return view::all(*this, predicate);
}

bool Widget::contains(const IdRef& childId) const {
    return view::contains(*this, childId);
}

bool Widget::contains(const Widget& child) const {
    return view::contains(*this, child);
}

std::vector<WidgetPtr> Widget::flatten(bool searchInRecordList,
                                       const std::function<bool(const Widget&)>& predicate) {
    return view::flatten(shared_from_this(), searchInRecordList, predicate);
}

// Uses flatten with its defaults, so this widget itself is considered too, but deferred parts
// inside a record list are not found. A part that is already loaded is left out, yet the walk
// still goes on to the unloaded parts nested in it.
std::vector<std::shared_ptr<DeferLoadWidget>> Widget::deferLoads() {
    std::vector<std::shared_ptr<DeferLoadWidget>> pending;
    for (const WidgetPtr& widget : flatten()) {
        auto deferred = std::dynamic_pointer_cast<DeferLoadWidget>(widget);
        if (deferred && !deferred->state()->contentLoaded)
            pending.push_back(std::move(deferred));
    }
    return pending;
}

std::vector<WidgetPtr> ContainerWidget::children() const {
    return viewModel()->children(state()->children);
}

// Works from the leaves up: a Region whose one child is a Group without children is empty, because
// the Group is; put a text field in that Group and neither is.
bool ContainerWidget::hasEmptyStructure() const {
    // Qualified because the local variable hides the method of the same name.
    std::shared_ptr<const ContainerWidgetState> state = ContainerWidget::state();
    if (state->children.empty()) {
        switch (kind()) {
            case WidgetKind::View:
                // A View without children still shows its label, so only an unlabelled one is
                // empty. The unchecked cast rests on the kind tested by the case.
                return static_cast<const ViewWidgetState&>(*Widget::state()).label.empty();
            case WidgetKind::Region:
            case WidgetKind::Group:
            case WidgetKind::FlowContainer:
                return true;
            // Other kinds of container count as showing something even without children.
            default:
                return false;
        }
    }
    for (const WidgetPtr& child : children()) {
        // Unsupported children count as nothing shown, so a container holding only those is empty.
        if (child->kind() == WidgetKind::Unsupported)
            continue;
        const auto* container = dynamic_cast<const ContainerWidget*>(child.get());
        if (!container || !container->hasEmptyStructure())
            return false;
    }
    return true;
}

void FieldWidget::click() const {
    send(singleton<Click>());
}

void FieldWidget::focus() const {
    send(singleton<widget::field::Focus>());
}

void FieldWidget::unfocus() const {
    // Carries a flag, so unlike Focus it is built for each call.
    send(std::make_shared<widget::field::Unfocus>(true));
}

void FieldWidget::setValue(std::string value) const {
    send(std::make_shared<widget::field::SetValue>(std::move(value)));
}

void FieldWidget::setName(std::string name) const {
    send(std::make_shared<widget::field::SetName>(std::move(name)));
}

void SelectableWidget::filter(std::string filter) const {
    send(std::make_shared<widget::filterable::Filter>(std::move(filter)));
}

void SelectableWidget::loadMore() const {
    send(singleton<widget::filterable::LoadMore>());
}

std::vector<WidgetPtr> RecordListWidget::selectedRecords() const {
    return viewModel()->children(RecordListWidget::state()->selectedRecords);
}

bool RecordListWidget::areColumnsSupported() const {
    // Reads through the const view, which any thread may take; only changes belong to main.
    const WidgetViewModel& model = *viewModel();
    const RecordListSubState& recordList = model.internalState().requireRecordList();
    // No columns at all gives true; the first Unknown one settles the answer as false.
    for (const views::ElementRef& column : widgets::columns(recordList.columns)) {
        if (dynamic_cast<const views::Unknown*>(column.get()))
            return false;
    }
    return true;
}

void fetchDetails(OperatorFieldWidget& widget) {
    // OperatorFieldWidget does not derive from Widget, so this is a cast sideways within the
    // complete object, which only dynamic_cast can do. It gives null when that object has no
    // Widget base.
    auto* asWidget = dynamic_cast<Widget*>(&widget);
    if (!asWidget)
        throw TypeCastException("An operator field is a widget");
    // Goes to the view model directly because send is protected.
    asWidget->viewModel()->onIntent(widget::operatorfield::FetchDetails::instance());
}

void PhoneWidget::setCountryCode(const std::string& code) const {
    // The value is stored as one string: code "+48" with a current domestic number "123" sends
    // "+48123". The other half comes from the state at the time of the call, so two calls in a row
    // depend on whether the first has already reached the state.
    setValue(code + state()->domesticNumber);
}

void PhoneWidget::setDomesticNumber(const std::string& number) const {
    setValue(state()->countryCode + number);
}

void LocationWidget::setCoordinates(std::string coordinates) const {
    send(std::make_shared<widget::location::SetCoordinates>(std::move(coordinates), true));
}

void AttachmentWidget::upload(std::string filePath) const {
    send(std::make_shared<widget::attachment::Upload>(std::move(filePath)));
}

void AttachmentWidget::download() const {
    send(singleton<widget::attachment::Download>());
}

void AttachmentWidget::cancel() const {
    send(singleton<widget::attachment::Cancel>());
}

void AttachmentWidget::delete_() const {
    send(singleton<widget::attachment::Delete>());
}

void AttachmentWidget::select(const std::function<std::string()>& filePath,
                              const std::function<void(const std::string&)>& openFile) const {
    // One record is held for the whole decision, so status, value and path belong together even if
    // the callbacks cause a new state.
    std::shared_ptr<const AttachmentState> current = state();
    const auto& status = current->status;
    if (std::holds_alternative<AttachmentState::Uploading>(status) ||
        std::holds_alternative<AttachmentState::Downloading>(status))
        return;
    const bool failed = std::holds_alternative<AttachmentState::Error>(status);
    // The failure flag is not asked here: after a failed upload that left no value, selecting
    // again asks for a file again.
    if (current->value.empty()) {
        upload(filePath());
    } else if (!current->filePath.empty()) {
        // With a local file present, a failed transfer makes the selection do nothing.
        if (!failed)
            openFile(current->filePath);
    } else {
        // Reached with a value but no local file, also after a failure, so selecting again retries
        // the download. Without an attachment id nothing is sent.
        const auto& attachment = viewModel()->internalState().attachment;
        if (attachment && !attachment->attachmentId.empty())
            download();
    }
}

std::shared_ptr<const OperatorFieldState> CaseOperatorWidget::operatorFieldState() const {
    // Widget::state() is named because the plain state() is narrowed to this kind's record, while
    // stateAs starts from the general one.
    return stateAs<OperatorFieldState>(Widget::state());
}

std::shared_ptr<Subscriber> CaseOperatorWidget::onOperatorFieldChanged(
    std::function<void(const std::shared_ptr<const OperatorFieldState>&)> callback) {
    return subscribeAs<OperatorFieldState>(std::move(callback));
}

std::shared_ptr<const OperatorFieldState> UserReferenceWidget::operatorFieldState() const {
    return stateAs<OperatorFieldState>(Widget::state());
}

std::shared_ptr<Subscriber> UserReferenceWidget::onOperatorFieldChanged(
    std::function<void(const std::shared_ptr<const OperatorFieldState>&)> callback) {
    return subscribeAs<OperatorFieldState>(std::move(callback));
}

void MultiRecordListWidget::createRecord() const {
    send(singleton<widget::multirecord::CreateRecord>());
}

void MultiRecordListWidget::removeRecord(const IdRef& id) const {
    send(std::make_shared<widget::multirecord::RemoveRecord>(id));
}

void SimpleTableSelectWidget::toggle(const IdRef& id) const {
    send(std::make_shared<widget::simpletable::Toggle>(id));
}

void SimpleTableSelectWidget::applyFilters() const {
    send(singleton<widget::simpletable::ApplyFilters>());
}

void SimpleTableSelectWidget::clearFilters() const {
    send(singleton<widget::simpletable::ClearFilters>());
}

std::vector<WidgetPtr> SimpleTableSelectWidget::allRecords() const {
    return viewModel()->children(state()->allRecords);
}

std::vector<WidgetPtr> SimpleTableSelectWidget::promotedFilters() const {
    return viewModel()->children(state()->promotedFilters);
}

void DeferLoadWidget::fetch() const {
    send(singleton<widget::deferload::Fetch>());
}

void ListItemWidget::click() const {
    send(singleton<Click>());
}

void ListItemWidget::runAction(std::int32_t id) const {
    send(std::make_shared<RunAction>(id));
}

WidgetPtr ListItemWidget::content() const {
    return viewModel()->child(state()->content);
}

void ListViewWidget::createWork() const {
    send(singleton<widget::list::CreateWork>());
}

void ListViewWidget::filter(std::string filter) const {
    send(std::make_shared<widget::filterable::Filter>(std::move(filter)));
}

void ListViewWidget::loadMore() const {
    send(singleton<widget::filterable::LoadMore>());
}

void ListViewWidget::refresh() const {
    // The cache goes before the intent, so that a reload started by it does not meet the old
    // pages.
    viewModel()->clearDataPageCache();
    send(singleton<widget::refreshable::ParamChange>());
}

void ListViewWidget::disablePaging() const {
    // Changes the view model's internal state in place and sends no intent, so this call alone
    // reloads nothing. Without a data source definition it has no effect.
    auto& definition = viewModel()->internalState().dataSourceDefinition;
    if (definition)
        definition->enablePaging = false;
}

std::vector<std::shared_ptr<ListItemWidget>> ListViewWidget::items() const {
    std::vector<std::shared_ptr<ListItemWidget>> found;
    for (const IdRef& id : state()->items) {
        // Ids that do not resolve to a list item are dropped, so the result can be shorter than
        // the state's list and its positions need not match.
        if (auto item = std::dynamic_pointer_cast<ListItemWidget>(viewModel()->child(id)))
            found.push_back(std::move(item));
    }
    return found;
}

std::shared_ptr<ListItemWidget> ListViewWidget::item(const IdRef& id) const {
    auto item = std::dynamic_pointer_cast<ListItemWidget>(viewModel()->child(id));
    // A null child also casts to null, so an id without a child would end here as well.
    if (!item)
        throw TypeCastException("The child " + id.toString() + " is not a list item");
    return item;
}

std::vector<WidgetPtr> ListViewWidget::records() const {
    std::vector<WidgetPtr> found;
    // In a const method shared_from_this gives a pointer to const, which the search below does not
    // take.
    auto self = std::const_pointer_cast<Widget>(shared_from_this());
    std::shared_ptr<const std::vector<WidgetPtr>> children = viewModel()->children();
    for (const IdRef& id : state()->items) {
        // Direct children are tried first, which spares a walk of the whole tree for each id.
        auto item = std::find_if(children->begin(), children->end(),
                                 [&id](const WidgetPtr& child) { return child->id() == id; });
        // An item has an id of its own: its record is its content.
        if (item != children->end() && (*item)->kind() == WidgetKind::ListItem) {
            if (WidgetPtr content = static_cast<const ListItemWidget&>(**item).content())
                found.push_back(std::move(content));
            // An item without content adds nothing and does not fall back to the walk.
            continue;
        }
        // The walk meets a parent before its children, so without the kind test an item sharing
        // its content's id would be found in place of that content.
        WidgetPtr record = firstOrNull(self, [&id](const Widget& widget) {
            return widget.id() == id && widget.kind() != WidgetKind::ListItem;
        });
        if (record)
            found.push_back(std::move(record));
    }
    return found;
}

void HeaderWidget::back() const {
    send(singleton<Back>());
}

void HeaderWidget::runAction(std::int32_t id) const {
    send(std::make_shared<RunAction>(id));
}

void TodoWidget::clickAction(std::string actionId) const {
    send(std::make_shared<widget::todo::ClickAction>(std::move(actionId)));
}

void CaseViewWidget::edit() const {
    send(singleton<widget::caseview::Edit>());
}

std::vector<WidgetPtr> CaseViewWidget::summary() {
    // The result follows the order of the walk, not of summaryTab, and ids matching no widget are
    // left out.
    return findAll(shared_from_this(), state()->summaryTab);
}

std::shared_ptr<TodoWidget> CaseViewWidget::todo() const {
    const std::optional<IdRef>& id = state()->todoWidget;
    if (!id)
        return nullptr;
    // Null also when the id leads to a widget of another kind.
    return std::dynamic_pointer_cast<TodoWidget>(viewModel()->child(*id));
}

WidgetPtr CaseViewWidget::tabRoot(const IdRef& id) {
    return find(shared_from_this(), id);
}

void SearchViewWidget::search(std::string phrase, SearchViewState::Filters filters) const {
    send(std::make_shared<widget::search::Filter>(std::move(phrase), std::move(filters)));
}

void SearchViewWidget::clickResult(std::string id) const {
    send(std::make_shared<widget::search::ClickResult>(std::move(id)));
}

WidgetPtr makeWidget(std::shared_ptr<WidgetViewModel> viewModel) {
    // Read before the switch, since the matching case moves the view model away.
    const WidgetKind kind = viewModel->state()->kind();
    switch (kind) {
// Makes one case per listed kind by joining names: Region gives `case WidgetKind::Region`, which
// returns a RegionWidget.
#define ORVANE_MAKE_WIDGET(Kind) \
    case WidgetKind::Kind:       \
        return std::make_shared<Kind##Widget>(std::move(viewModel));
        ORVANE_WIDGET_KINDS(ORVANE_MAKE_WIDGET)
#undef ORVANE_MAKE_WIDGET
    }
    // Reached only when no case returned, so viewModel has not been moved from and can still
    // describe its state.
    throw IllegalStateException("No widget shows a state of kind " +
                                std::to_string(static_cast<int>(kind)) + ": " +
                                viewModel->state()->toString());
}

}  // namespace orvane::view
