/*
 * Keeps a stack of record rows in step with a multi-record list widget. A widget change enters
 * through the list's subscription and reload, which either shows a read-only value or compares the
 * selected records with records_, adds and removes row blocks, renumbers them and picks the
 * footer. User actions run the other way: the add link and a confirmed delete call the model and
 * leave the rows alone until the next change arrives. The list owns its rows, while the callbacks
 * hold list, row and screen weakly, so a late tap or animation end finds nothing and stops. A row
 * is editable or deletable only if both the list's flag and the flag of the row's own region allow
 * it.
 */
#include "VeltraMobileClient/VeltraMobileClient/Lists/EmbeddedList.h"

#include "Orvane/Widgets/Model/Widget.h"
#include "Orvane/Widgets/View/OwnedSubscription.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/UIKit/UIStackView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCellFactory.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/RecordListValues.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/FormHelpers.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/LinkButton.h"
#include "VeltraMobileSDK/Sources/Core/VKTAlertOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"

namespace {

using orvane::view::IdRef;
using orvane::view::Widget;
using orvane::view::WidgetKind;
using orvane::view::WidgetPtr;

// In seconds, for both showing an added row and collapsing a removed one.
constexpr double embeddedListAnimationDuration = 0.35;

// Both calls are needed: removeArrangedSubview only ends the stack's layout of the view, which
// stays a visible subview until removeFromSuperview.
void removeEmbeddedArranged(UIStackView& stack) {
    for (const auto& view : stack.arrangedSubviews()) {
        stack.removeArrangedSubview(view);
        view->removeFromSuperview();
    }
}

}  // namespace

// A record.

std::shared_ptr<EmbeddedRecord> EmbeddedRecord::make(
    std::shared_ptr<Widget> model, const std::shared_ptr<FormViewController>& screen,
    std::weak_ptr<GadgetContext> ownerContext) {
    // Plain new, because make_shared cannot reach the private constructor. The wiring happens here
    // and not in the constructor since the weak self-references need an owning shared_ptr first.
    auto record = std::shared_ptr<EmbeddedRecord>(new EmbeddedRecord());
    record->model_ = std::move(model);
    record->ownerContext_ = std::move(ownerContext);
    record->stackView_ = std::make_shared<UIStackView>();
    record->stackView_->setAxis(UILayoutConstraintAxis::vertical);
    record->headerView_ = std::make_shared<UIStackView>();
    record->headerView_->setAxis(UILayoutConstraintAxis::horizontal);
    // In a horizontal stack, leading alignment means top, so the delete button stays beside the
    // first line of a heading that wraps.
    record->headerView_->setAlignment(UIStackViewAlignment::leading);
    record->headerView_->setSpacing(8);
    record->headerView_->setLayoutMargins({16, 16, 0, 16});
    // Without this flag the stack would ignore the margins set above.
    record->headerView_->setLayoutMarginsRelativeArrangement(true);
    record->headingLabel_ = std::make_shared<UILabel>();
    record->headingLabel_->setNumberOfLines(0);
    // A low priority, so that a long heading gives way and wraps before the delete button is
    // squeezed.
    record->headingLabel_->setContentCompressionResistancePriority(
        250, UILayoutConstraintAxis::horizontal);
    record->deleteButton_ = std::make_shared<UIButton>();
    record->separatorView_ = UIView::make();
    record->headerView_->addArrangedSubview(record->headingLabel_);
    // An empty spacer that takes the spare width and pushes the delete button to the trailing
    // edge.
    record->headerView_->addArrangedSubview(UIView::make());
    record->headerView_->addArrangedSubview(record->deleteButton_);

    // Only a container has children to edit. For another model the cell list stays empty and an
    // editable row shows just its header and separator. The cells are made once and kept, so
    // switching to read-only and back reuses them.
    if (auto container = std::dynamic_pointer_cast<orvane::view::ContainerWidget>(record->model_)) {
        auto factory = FormCellFactory::make(screen);
        for (const auto& child : container->children())
            if (child)
                record->editableCells_.push_back(factory->createCell(child));
    }
    record->deleteButton_->setAccessibilityIdentifier("vka_embedded_list_delete_record");
    // The record owns the button and the subscription, and both own their closures; a strong
    // capture would be a cycle that keeps the record alive.
    std::weak_ptr<EmbeddedRecord> weak = record;
    record->deleteButton_->addTarget(weak, "deleteRecord", UIControlEvent::touchUpInside,
                                     [weak](UIControl&) {
                                         if (auto held = weak.lock())
                                             held->deleteRecord();
                                     });
    NSLayoutConstraint::activate(
        {record->separatorView_->heightAnchor().constraintEqualToConstant(1)});
    // Starts editable to match the defaults of canEdit_, where both flags are true. Later calls
    // rebuild only on a change from that, so the first content and the defaults must agree.
    record->updateContent(true);
    record->applyStyle();
    // Row permissions are read from a region's state only. For other kinds the `self` flags stay
    // true and the list's flags alone decide.
    if (record->model_->kind() == WidgetKind::Region) {
        record->subscriber_ = orvane::view::ownedSubscription(
            record->model_->onWidgetChanged([weak](const auto& state) {
                auto held = weak.lock();
                const auto* region = dynamic_cast<const orvane::view::RegionState*>(state.get());
                if (held && region)
                    held->regionStateDidChange(region->allowRowDelete, region->allowRowEdit);
            }));
    }
    return record;
}

EmbeddedRecord::~EmbeddedRecord() = default;

// Takes the row's own permissions from its region, while configure sets the list-wide ones.
// Neither overwrites the other's flag.
void EmbeddedRecord::regionStateDidChange(bool allowRowDelete, bool allowRowEdit) {
    canDelete_.self = allowRowDelete;
    // Alpha and not hidden, so the button keeps its place in the header.
    deleteButton_->setAlpha(canDelete_.allowed() ? 1 : 0);
    const bool old = std::exchange(canEdit_.self, allowRowEdit);
    // With `all` false the row is read-only already, so a change of `self` is just stored and
    // configure picks it up later. With `all` true, `self` alone decides, which is why
    // allowRowEdit can be passed on as the result.
    if (canEdit_.all && old != allowRowEdit)
        updateContent(allowRowEdit);
}

// Renumbers the row and applies the list's permissions. It runs again for every row when one is
// added or removed, since the count in each heading changes, so it must stay cheap when nothing
// else differs.
void EmbeddedRecord::configure(std::size_t index, std::size_t count, bool canDelete, bool canAdd,
                               bool canEdit) {
    std::string label;
    if (model_->kind() == WidgetKind::Region) {
        // The static cast relies on the kind check just above.
        const auto& state = static_cast<const orvane::view::RegionState&>(*model_->state());
        if (state.showLabel)
            label = state.label;
    }
    // The index is zero-based: index 1 of 5 with the label "Address" gives "Address (2/5)", and
    // without a label just "2/5".
    const std::string position = std::to_string(index + 1) + "/" + std::to_string(count);
    headingLabel_->setText(label.empty() ? position : label + " (" + position + ")");
    canDelete_.all = canDelete;
    deleteButton_->setAlpha(canDelete_.allowed() ? 1 : 0);
    // Read before `all` changes, so that the content is rebuilt only if the combined result flips.
    // Rebuilding each time would pull the cells out of the view tree on every state.
    const bool wasEditable = canEdit_.allowed();
    canEdit_.all = canEdit;
    if (canEdit_.allowed() != wasEditable)
        updateContent(canEdit_.allowed());
    // The line parts the row from what follows it, another row or the add link. The last of five
    // rows (index 4) with adding off has neither, so its line disappears.
    separatorView_->setAlpha(canAdd || index + 1 < count ? 1 : 0);
}

// Rebuilds the whole stack in a fixed order: header, body, separator. The editable cells are
// reused, while the read-only view is built anew and so shows the model as it is at this moment.
void EmbeddedRecord::updateContent(bool editable) {
    removeEmbeddedArranged(*stackView_);
    stackView_->addArrangedSubview(headerView_);
    if (editable) {
        for (const auto& cell : editableCells_)
            stackView_->addArrangedSubview(cell);
    } else {
        stackView_->addArrangedSubview(makeReadOnlyView());
    }
    stackView_->addArrangedSubview(separatorView_);
}

std::shared_ptr<UIView> EmbeddedRecord::makeReadOnlyView() {
    // Placed, the hosting cell is three views up; until then the owner's context serves.
    std::shared_ptr<GadgetContext> context;
    if (auto records = stackView_->superview())
        if (auto list = records->superview())
            if (auto cell = list->superview())
                context = std::dynamic_pointer_cast<GadgetContext>(cell);
    // Needed on a first load too: reload calls synchronise before setContent, so recordsView_ has
    // no superview yet and the walk upwards ends early. If the owner is gone as well, the value
    // list stays empty.
    if (!context)
        context = ownerContext_.lock();
    auto list = FieldValueListView::make();
    if (context)
        list->add(FieldValueListItemModel::dispatch(model_, false, context));
    auto container = UIView::make();
    ::addSubview(*container, list, {}, {},
                 {Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16),
                  Constraint::equal(NSLayoutAttribute::top),
                  Constraint::equal(NSLayoutAttribute::bottom, -16)});
    return container;
}

void EmbeddedRecord::applyStyle() {
    const auto theme = MobileTheme::current();
    headingLabel_->setTextColor(theme->recordList.recordLabelColor);
    headingLabel_->setFont(theme->recordList.recordLabelFont);
    // Cleared first, so the button has no image if the theme's icon cannot be resolved.
    deleteButton_->setImage(nullptr, UIControlState::normal);
    deleteButton_->setTintColor(theme->attachment.buttonDeleteIconColor);
    if (auto image =
            imageWithVeltraIcon(theme->attachment.deleteIconName, {30, 30}, UIColor::blackColor()))
        deleteButton_->setImage(image->withRenderingMode(UIImageRenderingMode::alwaysTemplate),
                                UIControlState::normal);
    separatorView_->setBackgroundColor(theme->recordList.borderColor);
}

// Hands over the id only. The list's handler asks for confirmation, and the row stays until the
// model reports a state without it.
void EmbeddedRecord::deleteRecord() {
    if (deleteHandler)
        deleteHandler(model_->id());
}

// The list.

std::shared_ptr<EmbeddedList> EmbeddedList::make(
    const std::shared_ptr<orvane::view::MultiRecordListWidget>& model,
    const std::shared_ptr<FormViewController>& screen,
    const std::shared_ptr<GadgetContext>& formGadgetContext) {
    auto list = std::shared_ptr<EmbeddedList>(new EmbeddedList());
    list->model_ = model;
    list->formViewController_ = screen;
    list->formGadgetContext_ = formGadgetContext;
    list->operationQueue_ = VKTOperationQueue::make();
    list->recordsView_ = std::make_shared<UIStackView>();
    list->recordsView_->setAxis(UILayoutConstraintAxis::vertical);
    list->addButton_ = LinkButton::make();
    list->emptyLabel_ = std::make_shared<UILabel>();
    list->view_ = UIView::make();
    list->footer_ = UIView::make();
    // The footer is the first arranged view and stays the last one, as addRecord inserts rows
    // before it.
    list->recordsView_->addArrangedSubview(list->footer_);
    list->addButton_->setTitle(VKTLocalizedString("Add item"));
    applyAddStyle(*list->addButton_);
    std::weak_ptr<EmbeddedList> weak = list;
    list->addButton_->addTarget(weak, "createRecord", UIControlEvent::touchUpInside,
                                [weak](UIControl&) {
                                    if (auto held = weak.lock())
                                        held->createRecord();
                                });
    list->emptyLabel_->setText(VKTLocalizedString("No items"));
    list->emptyLabel_->setTextAlignment(NSTextAlignment::center);
    const auto& theme = MobileTheme::current()->recordList;
    list->recordsView_->layer().borderColor = theme.borderColor;
    list->recordsView_->layer().borderWidth = theme.borderWidth;
    list->recordsView_->layer().cornerRadius = theme.borderCornerRadius;
    list->emptyLabel_->setTextColor(theme.fieldLabelColor);
    list->emptyLabel_->setFont(theme.fieldLabelFont);
    list->subscriber_ = orvane::view::ownedSubscription(model->onWidgetChanged([weak](const auto&) {
        if (auto held = weak.lock()) {
            // Drops the completion of a removal that is still animating. Its row is still in
            // records_, so if the new state also lacks that widget, synchronise removes the row
            // again with an index that fits the current rows.
            held->updateCompletion_ = nullptr;
            held->reload();
        }
    }));
    return list;
}

EmbeddedList::~EmbeddedList() = default;

// An unset allowTableEdit counts as allowed, and so does a model that is gone.
bool EmbeddedList::isTableEditAllowed() const {
    auto model = model_.lock();
    return !model || model->state()->allowTableEdit.value_or(true);
}

void EmbeddedList::reload() {
    auto model = model_.lock();
    if (!model)
        return;
    // While disabled, the rows are neither matched nor destroyed: recordsView_ is only detached
    // and records_ keeps its content. The first enabled state afterwards catches up through
    // synchronise.
    if (model->state()->disabled) {
        setContent(makeReadOnlyView());
        return;
    }
    // Order matters: the rows must exist and the box must be in place before the new row can be
    // scrolled to.
    synchronise(model->selectedRecords());
    setContent(recordsView_);
    scrollToAddedRecord();
}

std::shared_ptr<UIView> EmbeddedList::makeReadOnlyView() {
    auto model = model_.lock();
    auto context = formGadgetContext_.lock();
    if (!model || !context)
        return UIView::make();
    auto value = RecordListValueView::make(RecordListFieldValueBuilder::recordListValue(
        std::static_pointer_cast<orvane::view::RecordListWidget>(
            std::static_pointer_cast<Widget>(model)),
        context));
    value->setEnabled(false);
    value->applyEnabled();
    return value;
}

void EmbeddedList::setContent(const std::shared_ptr<UIView>& content) {
    // Keeps a box that is already shown, so that an ordinary state change does not take the rows
    // out of the view tree. A read-only value is a new view each time and is always swapped in.
    if (content->superview() == view_)
        return;
    // Iterates over a copy, because removeFromSuperview changes the list of subviews.
    for (const auto& subview : std::vector(view_->subviews()))
        subview->removeFromSuperview();
    ::addSubview(*view_, content, {}, {}, Constraint::allEdges());
}

void EmbeddedList::configureRecords() {
    auto model = model_.lock();
    if (!model)
        return;
    const auto state = model->state();
    const bool table = isTableEditAllowed();
    // The table permission limits deleting and adding but not editing: with allowTableEdit false,
    // the existing rows can still be edited if allowEdit is set.
    for (std::size_t i = 0; i < records_.size(); ++i)
        records_[i]->configure(i, records_.size(), state->allowDelete && table,
                               state->allowAdd && table, state->allowEdit);
}

// Matches rows to widgets by pointer, then applies the differences in order. With rows A, B, C, D
// and widgets A, C, E the operations are remove 3, remove 1, add E, which leaves A, C, E.
void EmbeddedList::synchronise(const std::vector<WidgetPtr>& widgets) {
    // Applies changed permissions to the rows even when no row comes or goes.
    configureRecords();
    struct Operation {
        std::optional<std::size_t> remove;
        WidgetPtr add;
    };
    std::vector<Operation> operations;
    // Goes from the end, so that removing a row does not shift the indices still waiting in the
    // list. `i-- > 0` tests before it decrements, so the unsigned index cannot wrap and an empty
    // list is skipped.
    for (std::size_t i = records_.size(); i-- > 0;)
        if (std::find(widgets.begin(), widgets.end(), records_[i]->model()) == widgets.end())
            operations.push_back({i, nullptr});
    for (const auto& widget : widgets) {
        const bool shown = std::any_of(records_.begin(), records_.end(), [&](const auto& record) {
            return record->model() == widget;
        });
        if (!shown)
            operations.push_back({std::nullopt, widget});
    }
    for (std::size_t i = 0; i < operations.size(); ++i) {
        // Only the last operation animates. The earlier ones finish before the next begins, which
        // keeps their indices valid and means that updateCompletion_, a single slot, never has to
        // hold two removals.
        const bool animated = i + 1 == operations.size();
        if (operations[i].remove)
            removeRecord(*operations[i].remove, animated);
        else
            addRecord(operations[i].add, animated);
    }
    updateFooter();
}

// Collapses the row first and drops it from records_ in the completion. During an animated removal
// the row therefore still counts, and the other headings keep their old numbers until it ends.
void EmbeddedList::removeRecord(std::size_t index, bool animated) {
    std::weak_ptr<EmbeddedList> weak = shared_from_this();
    std::weak_ptr<EmbeddedRecord> weakRecord = records_[index];
    updateCompletion_ = [weak, weakRecord, index] {
        auto list = weak.lock();
        auto record = weakRecord.lock();
        if (!list || !record)
            return;
        list->recordsView_->removeArrangedSubview(record->stackView());
        record->stackView()->removeFromSuperview();
        // Checks that the index still points at this record before erasing, as records_ may have
        // changed during the animation.
        if (index < list->records_.size() && list->records_[index] == record)
            list->records_.erase(list->records_.begin() + static_cast<std::ptrdiff_t>(index));
        list->configureRecords();
        // Repeated here because the call at the end of synchronise still counted the row. If it
        // was the only one and adding is off, the footer was hidden then and turns into the empty
        // label now.
        list->updateFooter();
    };
    const auto view = records_[index]->stackView();
    auto finish = [weak](bool) {
        // The exchange empties the slot before the call, so a completion runs at most once, and
        // not at all if a newer state has cleared it.
        if (auto list = weak.lock())
            if (auto completion = std::exchange(list->updateCompletion_, nullptr))
                completion();
    };
    if (animated) {
        UIView::animate(
            embeddedListAnimationDuration,
            [view] {
                view->setHidden(true);
                view->setAlpha(0);
            },
            finish);
    } else {
        view->setHidden(true);
        view->setAlpha(0);
        finish(true);
    }
}

void EmbeddedList::addRecord(const WidgetPtr& widget, bool animated) {
    auto screen = formViewController_.lock();
    if (!screen)
        return;
    auto record = EmbeddedRecord::make(widget, screen, formGadgetContext_);
    std::weak_ptr<EmbeddedList> weak = shared_from_this();
    record->deleteHandler = [weak](const IdRef& id) {
        if (auto list = weak.lock())
            list->confirmDelete(id);
    };
    record->layoutDelegate = weak;
    const auto view = record->stackView();
    // Inserted collapsed and transparent, so that showing it can animate both height and opacity.
    view->setAlpha(0);
    view->setHidden(true);
    const auto arranged = recordsView_->arrangedSubviews();
    // Inserts just before the footer: with two rows and the footer there are three arranged views,
    // and the new row goes in at index 2.
    recordsView_->insertArrangedSubview(view, arranged.empty() ? 0 : arranged.size() - 1);
    records_.push_back(record);
    auto show = [view] {
        view->setHidden(false);
        view->setAlpha(1);
    };
    if (animated)
        UIView::animate(embeddedListAnimationDuration, show);
    else
        show();
    // After the insertion, because it renumbers all rows for the new count and because a row that
    // turns read-only here looks for its context through its superviews.
    configureRecords();
}

// Picks one of three footers: the add link if adding is allowed, else the empty label if there are
// no rows, else none. A hidden footer keeps its last subview, so showing the same one again needs
// no new constraints.
void EmbeddedList::updateFooter() {
    auto model = model_.lock();
    if (!model || recordsView_->arrangedSubviews().empty())
        return;
    const auto state = model->state();
    std::shared_ptr<UIView> chosen;
    if (state->allowAdd && isTableEditAllowed()) {
        chosen = addButton_;
        footer_->setHidden(false);
    } else if (records_.empty()) {
        chosen = emptyLabel_;
        footer_->setHidden(false);
    } else {
        footer_->setHidden(true);
        return;
    }
    if (chosen->superview() == footer_)
        return;
    for (const auto& subview : std::vector(footer_->subviews()))
        subview->removeFromSuperview();
    ::addSubview(*footer_, chosen, {}, 44,
                 {Constraint::equal(NSLayoutAttribute::top, 4),
                  Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16),
                  Constraint::equal(NSLayoutAttribute::bottom, -4)});
}

void EmbeddedList::createRecord() {
    auto model = model_.lock();
    if (!model)
        return;
    // The new row will be appended, so its index is the present count: 3 rows give index 3. Set
    // before the model is called, so that it is already there if the new state arrives during the
    // call.
    lastAddedRecordIndex_ = records_.size();
    model->focus();
    model->createRecord();
    model->unfocus();
}

void EmbeddedList::scrollToAddedRecord() {
    // Until a row exists at the noted index, the request stays pending for a later reload.
    if (!lastAddedRecordIndex_ || *lastAddedRecordIndex_ >= records_.size())
        return;
    // The exchange clears the request, so that later state changes do not scroll again.
    const auto view = records_[*std::exchange(lastAddedRecordIndex_, std::nullopt)]->stackView();
    std::weak_ptr<FormViewController> weakScreen = formViewController_;
    std::weak_ptr<UIView> weakView = view;
    // Put off to a later turn of the main queue, so that the current update is over before the
    // scroll is sent. The weak references let the screen or the row go away in between.
    DispatchQueue::main()->async([weakScreen, weakView] {
        auto screen = weakScreen.lock();
        auto target = weakView.lock();
        if (screen && target && screen->scrollHandler())
            screen->scrollHandler()->send(target);
    });
}

void EmbeddedList::confirmDelete(const IdRef& id) {
    auto alert = VKTAlertOperation::make(
        VKTLocalizedString("Delete"),
        VKTLocalizedString("Are you sure you want to remove this element?"));
    std::weak_ptr<EmbeddedList> weak = shared_from_this();
    // Captures the id and not the row, which may be replaced while the alert is open. Confirming
    // only tells the model; the row itself goes in the reload that follows.
    alert->addAction(VKTLocalizedString("Delete"), UIAlertAction::Style::destructive,
                     [weak, id](const auto&) {
                         auto list = weak.lock();
                         auto model = list ? list->model_.lock() : nullptr;
                         if (!model)
                             return;
                         model->focus();
                         model->removeRecord(id);
                         model->unfocus();
                     });
    alert->addAction(VKTLocalizedString("Cancel"), UIAlertAction::Style::cancel);
    operationQueue_->addOperation(alert);
}

// Runs the changes at once, with no animation or batching around them.
void EmbeddedList::performLayoutUpdate(const std::function<void()>& changes) {
    changes();
}
