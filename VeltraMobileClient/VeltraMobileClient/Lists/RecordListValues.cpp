/*
 * Draws a short preview of a widget's records with a counter label above it, and opens the longer
 * list on a tap. `RecordListFieldValueBuilder` turns a widget into a config with the first
 * records, the change sources and the tap action; `RecordListValueView::make` builds the views
 * from it and subscribes. Later reports update the counters and the content view, which redraws
 * its subviews from scratch. The tap action collects the records into a setup and presents a
 * `RecordListController` through the shared drawer. The callbacks hold views and contexts weakly,
 * so a report or tap that comes after they are gone does nothing.
 */
#include "VeltraMobileClient/VeltraMobileClient/Lists/RecordListValues.h"

#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/NSLayoutConstraint.h"
#include "Platform/UIKit/UIScrollView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCellFactory.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/RecordLists.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"

namespace {

using orvane::view::IdRef;
using orvane::view::Widget;
using orvane::view::WidgetPtr;
using WeakContext = std::weak_ptr<GadgetContext>;

RecordModels recordListModelsOf(const std::vector<WidgetPtr>& rows, const WeakContext& context,
                                bool withLabel) {
    // With the context gone the result is empty, the same as for no rows. Null rows are skipped,
    // so the result can be shorter than `rows`.
    RecordModels records;
    auto held = context.lock();
    if (!held)
        return records;
    for (const auto& row : rows)
        if (row)
            records.push_back(RecordListFieldValueBuilder::record(row, held, withLabel));
    return records;
}

// A source of the records behind a list of ids of the widget's state.
std::shared_ptr<PropertyChangedSource<RecordModels>> recordListRowsSource(
    const std::shared_ptr<Widget>& widget,
    std::function<std::optional<std::vector<IdRef>>(const Widget&)> read,
    std::function<std::vector<WidgetPtr>(const Widget&)> rows, WeakContext context,
    bool withLabel) {
    // The ids are what the source watches; the records are read afresh from the widget, not looked
    // up from the ids passed in. The weak context keeps the source from holding its screen alive.
    return PropertyChangedSource<RecordModels>::make<std::vector<IdRef>>(
        widget, std::move(read),
        [rows = std::move(rows), context, withLabel](const Widget& watched,
                                                     const std::vector<IdRef>&) {
            return std::optional(recordListModelsOf(rows(watched), context, withLabel));
        });
}

std::shared_ptr<PropertyChangedSource<bool>> recordListLoadingSource(
    const std::shared_ptr<Widget>& widget) {
    return PropertyChangedSource<bool>::make<bool>(
        widget, [](const Widget& watched) -> std::optional<bool> {
            // Fields and list views keep their loading flag in unrelated state types, so both are
            // tried; a state of another type gives no value.
            if (const auto field =
                    std::dynamic_pointer_cast<const orvane::view::FieldState>(watched.state()))
                return field->loading;
            if (const auto list =
                    std::dynamic_pointer_cast<const orvane::view::ListViewState>(watched.state()))
                return list->loading;
            return std::nullopt;
        });
}

const orvane::view::SimpleTableSelectState* tableStateOf(const Widget& widget) {
    // The kind check is what makes the cast valid. The pointer is borrowed from the widget's
    // current state, so callbacks that run later ask for it again instead of keeping it.
    return widget.kind() == orvane::view::WidgetKind::SimpleTableSelect
               ? static_cast<const orvane::view::SimpleTableSelectState*>(widget.state().get())
               : nullptr;
}

// A table selection's records, after each load.
std::shared_ptr<PropertyChangedSource<RecordModels>> recordListAllRecordsSource(
    const std::shared_ptr<Widget>& widget, const WeakContext& context) {
    return recordListRowsSource(
        widget,
        [](const Widget& watched) -> std::optional<std::vector<IdRef>> {
            if (const auto* held = tableStateOf(watched))
                return held->allRecords;
            return std::nullopt;
        },
        [](const Widget& watched) {
            // The cast is by kind only: both callers pass a widget whose state `tableStateOf` has
            // already accepted.
            return static_cast<const orvane::view::SimpleTableSelectWidget&>(watched).allRecords();
        },
        context, true);
}

// The positions in `all` of the ids in `selected`, in the order of `selected`.
std::vector<std::size_t> recordListPositions(const std::vector<IdRef>& all,
                                             const std::vector<IdRef>& selected) {
    // With `all` {a, b, c} and `selected` {c, a} the result is {2, 0}. An id that is not in `all`
    // gives no position, and an id found twice gives its first one.
    std::vector<std::size_t> positions;
    for (const auto& id : selected)
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i] == id) {
                positions.push_back(i);
                break;
            }
    return positions;
}

void presentRecordList(const std::shared_ptr<RecordListController>& controller, bool inForm,
                       const std::function<void()>& popHandler) {
    const auto& drawer = DrawerViewController::shared();
    drawer->setChildControllerDelegate(controller);
    // Outside a form the drawer itself is asked to present and `popHandler` is not used, so a
    // caller must not count on it for cleanup there.
    if (!inForm) {
        drawer->requestPresentation(controller, false);
        return;
    }
    if (const auto& presenter = drawer->childPresenter())
        presenter->present(controller, *drawer);
    // Set even when null, which replaces the handler an earlier list may have left in the drawer.
    drawer->setChildPopHandler(popHandler);
}

}  // namespace

void applyAddStyle(UIButton& button) {
    if (auto label = button.titleLabel())
        label->setNumberOfLines(1);
    button.setImage(imageWithVeltraIcon("pi pi-plus", {26, 26}, UIColor::blackColor()),
                    UIControlState::normal);
    button.setContentEdgeInsets({0, 4, 0, 4});
}

// The content view.

RecordListContentView::RecordListContentView(std::size_t shownRecordsCount, bool isEditable,
                                             std::function<void()> actionHandler,
                                             std::weak_ptr<LayoutUpdateDelegate> layoutDelegate)
    : shownRecordsCount_(shownRecordsCount),
      isEditable_(isEditable),
      actionHandler_(std::move(actionHandler)),
      layoutDelegate_(std::move(layoutDelegate)) {
    veltra::checkOnMainThread();
    const auto& theme = MobileTheme::current()->recordList;
    infoLabel_->setTextColor(theme.infoLabelColor);
    infoLabel_->setFont(theme.infoLabelFont);
    layer().borderColor = theme.borderColor;
    layer().borderWidth = theme.borderWidth;
    layer().cornerRadius = theme.borderCornerRadius;
}

void RecordListContentView::setRecords(RecordModels records) {
    veltra::checkOnMainThread();
    // Redraws without comparing, unlike the flag setters below, which redraw only when their value
    // really changes.
    records_ = std::move(records);
    render();
}

void RecordListContentView::setColumnsDefined(bool defined) {
    veltra::checkOnMainThread();
    // `std::exchange` stores the new value and returns the old one, so one line both updates the
    // flag and detects the change.
    if (std::exchange(areColumnsDefined_, defined) != defined)
        render();
}

void RecordListContentView::setCanSelectItems(bool can) {
    veltra::checkOnMainThread();
    if (std::exchange(canSelectItems_, can) != can)
        render();
}

void RecordListContentView::setEnabled(bool enabled) {
    veltra::checkOnMainThread();
    if (std::exchange(isEnabled_, enabled) != enabled)
        render();
}

void RecordListContentView::setLoading(bool loading) {
    veltra::checkOnMainThread();
    loading_ = loading;
    // While loading, `render` returns early and the setters only store their values; the call here
    // draws whatever arrived in the meantime.
    if (!loading) {
        if (spinner_)
            spinner_->removeFromSuperview();
        spinner_.reset();
        render();
        return;
    }
    // Removing a subview changes the list, so the loop runs over a copy. A spinner left by an
    // earlier loading call goes here too.
    for (const auto& subview : std::vector(subviews()))
        subview->removeFromSuperview();
    actionButton_.reset();
    spinner_ = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorView::Style::medium);
    ::addSubview(*this, spinner_, {}, {},
                 {Constraint::equal(NSLayoutAttribute::centerX),
                  Constraint::equal(NSLayoutAttribute::top, 16),
                  Constraint::equal(NSLayoutAttribute::bottom, -16)});
    spinner_->startAnimating();
}

void RecordListContentView::render() {
    // Nothing is drawn before the first `setRecords`, so the flags can be set earlier without
    // drawing a half-configured view.
    if (loading_ || !records_)
        return;
    for (const auto& subview : std::vector(subviews()))
        subview->removeFromSuperview();
    actionButton_.reset();
    // A read-only view needs records. An editable one needs `canSelectItems_` and either records
    // or the enabled state: editable, enabled and empty draws just the button, while the same view
    // disabled says "No items".
    const bool drawn =
        (canSelectItems_ || !isEditable_) && (!records_->empty() || (isEditable_ && isEnabled_));
    if (!drawn)
        showInfo("No items");
    else if (areColumnsDefined_)
        drawRecords();
    else
        showInfo("No columns defined for the field");
}

void RecordListContentView::showInfo(const char* text) {
    // The same label object serves both messages; `render` has taken it out of the view before it
    // is added again. Pinned 16 points from top and bottom, it gives the view its height.
    infoLabel_->setText(VKTLocalizedString(text));
    ::addSubview(*this, infoLabel_, {}, {},
                 {Constraint::equal(NSLayoutAttribute::centerX),
                  Constraint::equal(NSLayoutAttribute::top, 16),
                  Constraint::equal(NSLayoutAttribute::bottom, -16)});
}

void RecordListContentView::drawRecords() {
    const auto& records = *records_;
    // A read-only view gets the button only when records are left over: with 3 shown, 5 records
    // give "View more" and 3 records give none. An editable view has it whenever it is enabled.
    const bool showButton = isEnabled_ && (shownRecordsCount_ < records.size() || isEditable_);
    const std::size_t count = std::min(shownRecordsCount_, records.size());
    const auto& theme = MobileTheme::current()->recordList;
    // `anchor` is the bottom of what has been laid out so far. Each record hangs from it, and the
    // last one must be tied to this view's bottom, or the view would have no height of its own.
    NSLayoutAnchor anchor = topAnchor();
    for (std::size_t i = 0; i < count; ++i) {
        auto list = FieldValueListView::make(layoutDelegate_);
        list->setHeading(records[i].label);
        list->setFieldViews(addFieldRows(*list, records[i].fields, layoutDelegate_));
        ::addSubview(*this, list, {}, {},
                     {Constraint::equal(NSLayoutAttribute::top, anchor, 8),
                      Constraint::equal(NSLayoutAttribute::leading, 16),
                      Constraint::equal(NSLayoutAttribute::trailing, -16)});
        // A line goes between records, and below the last one only if the button follows: two
        // records have one line without the button and two with it.
        if (i + 1 < count || showButton) {
            auto separator = UIView::make();
            separator->setBackgroundColor(theme.borderColor);
            ::addSubview(*this, separator, {}, 1,
                         {Constraint::equal(NSLayoutAttribute::top, list->bottomAnchor(), 16),
                          Constraint::equal(NSLayoutAttribute::leading),
                          Constraint::equal(NSLayoutAttribute::trailing)});
            anchor = separator->bottomAnchor();
        } else {
            anchor = list->bottomAnchor();
        }
    }
    if (!showButton) {
        // Without a button the last record closes the chain, 16 points above the bottom edge.
        NSLayoutConstraint::activate({bottomAnchor().constraintEqualTo(anchor, 16)});
        return;
    }
    auto button = std::make_shared<RecordListValueView::LinkButton>();
    // Zero lines means no limit, so a long title can wrap. `applyAddStyle` sets it back to one
    // line for the editable button and so has to run after this.
    if (auto label = button->titleLabel())
        label->setNumberOfLines(0);
    // The button is a subview of this view, so a strong pointer in its action would form a cycle.
    std::weak_ptr<RecordListContentView> weak =
        std::static_pointer_cast<RecordListContentView>(shared_from_this());
    button->addTarget(weak, "actionSelected", UIControlEvent::touchUpInside, [weak](UIControl&) {
        if (auto held = weak.lock())
            held->actionSelected();
    });
    button->setTitle(VKTLocalizedString(isEditable_ ? "Select item" : "View more"));
    if (isEditable_)
        applyAddStyle(*button);
    ::addSubview(*this, button, {}, 44,
                 {Constraint::equal(NSLayoutAttribute::top, anchor, 4),
                  Constraint::equal(NSLayoutAttribute::leading),
                  Constraint::equal(NSLayoutAttribute::trailing),
                  Constraint::equal(NSLayoutAttribute::bottom, -4)});
    // Kept for `linkButton`; `render` and `setLoading` reset it when they remove the button from
    // the view.
    actionButton_ = button;
}

void RecordListContentView::actionSelected() {
    veltra::checkOnMainThread();
    if (actionHandler_)
        actionHandler_();
}

// The value view.

std::shared_ptr<RecordListValueView> RecordListValueView::make() {
    Config config;
    // A source being present is what marks the view as editable in the other `make`. This one
    // drops the handler it is given, so it never reports.
    config.allChangedSource = std::make_shared<PropertyChangedSource<RecordModels>>(
        [](PropertyChangedSource<RecordModels>::Handler) {});
    return make(std::move(config));
}

std::shared_ptr<RecordListValueView> RecordListValueView::make(
    Config config, std::weak_ptr<LayoutUpdateDelegate> layoutDelegate) {
    // Built in steps outside the constructor because `subscribe` calls `shared_from_this`, which
    // needs a shared pointer that already owns the view.
    auto view = std::make_shared<RecordListValueView>();
    view->config_ = std::move(config);
    view->layoutDelegate_ = layoutDelegate;
    const auto& cfg = view->config_;
    // Whether the content is editable is not a field of the config: it follows from
    // `allChangedSource` being set.
    view->contentView_ = std::make_shared<RecordListContentView>(
        cfg.visibleRecordsCount, cfg.allChangedSource != nullptr, cfg.primaryAction,
        std::move(layoutDelegate));
    // The counters are hidden by forcing the label's height to 0, so the content view can stay
    // pinned to its bottom. The constraint must exist before `updateCounters`, which switches it
    // on and off.
    view->hiddenCountersLabelConstraint_ =
        view->countersLabel_->heightAnchor().constraintEqualToConstant(0);
    const auto& theme = MobileTheme::current()->recordList;
    view->countersLabel_->setTextColor(theme.fieldLabelColor);
    view->countersLabel_->setFont(theme.fieldLabelFont);
    // The number of all records is not known yet and stays unset, so the label starts with the
    // count of the given records alone.
    view->updateCounters(cfg.records.size(), std::nullopt);
    view->isEnabled_ = cfg.enabled;
    // Comes after the content view is made, since it passes the state on, and before `setRecords`,
    // so the first drawing already has the right one.
    view->applyEnabled();
    view->contentView_->setRecords(cfg.records);
    ::addSubview(
        *view, view->countersLabel_, {}, {},
        {Constraint::equal(NSLayoutAttribute::top), Constraint::equal(NSLayoutAttribute::leading),
         Constraint::equal(NSLayoutAttribute::trailing)});
    ::addSubview(
        *view, view->contentView_, {}, {},
        {Constraint::equal(NSLayoutAttribute::top, view->countersLabel_->bottomAnchor(), 5),
         Constraint::equal(NSLayoutAttribute::leading),
         Constraint::equal(NSLayoutAttribute::trailing),
         Constraint::equal(NSLayoutAttribute::bottom, -8)});
    // Last, so that a source that reports at once finds the label and the content view in place.
    view->subscribe();
    return view;
}

std::shared_ptr<RecordListValueView::LinkButton> RecordListValueView::linkButton() const {
    veltra::checkOnMainThread();
    // Null while loading, while a message is shown, or when the records fit without a button.
    return std::dynamic_pointer_cast<LinkButton>(contentView_->actionButton());
}

bool RecordListValueView::countersHidden() const {
    veltra::checkOnMainThread();
    return hiddenCountersLabelConstraint_->isActive();
}

void RecordListValueView::setLayoutDelegate(std::weak_ptr<LayoutUpdateDelegate> delegate) {
    veltra::checkOnMainThread();
    layoutDelegate_ = std::move(delegate);
}

void RecordListValueView::subscribe() {
    std::weak_ptr<RecordListValueView> weak =
        std::static_pointer_cast<RecordListValueView>(shared_from_this());
    if (config_.loadingChangedSource)
        config_.loadingChangedSource->subscribeForPropertyChange([weak](const bool& loading) {
            auto view = weak.lock();
            if (!view)
                return;
            // A load sets the selected count to 0 at its start. The count of all records is reset
            // only with filters; otherwise the known total stays in the label while the spinner
            // turns.
            if (loading) {
                view->updateCounters(0, std::nullopt);
                if (view->config_.withFilters)
                    view->updateCounters(std::nullopt, 0);
            }
            // The spinner and the records differ in height, so the swap goes through the layout
            // delegate.
            view->inLayoutUpdate([weak, loading] {
                if (auto held = weak.lock())
                    held->contentView_->setLoading(loading);
            });
        });
    if (config_.selectedChangedSource)
        config_.selectedChangedSource->subscribeForPropertyChange(
            [weak](const RecordModels& records) {
                auto view = weak.lock();
                if (!view)
                    return;
                view->updateCounters(records.size(), std::nullopt);
                // The records are copied and the view is held weakly again, in case the delegate
                // runs the change after this callback has returned.
                view->inLayoutUpdate([weak, records] {
                    if (auto held = weak.lock())
                        held->contentView_->setRecords(records);
                });
                view->checkColumns(records);
            });
    if (config_.allChangedSource)
        config_.allChangedSource->subscribeForPropertyChange([weak](const RecordModels& records) {
            auto view = weak.lock();
            if (!view)
                return;
            // With filters an empty list may just mean that nothing matches, so the button stays
            // and the user can open the list and change them. Without filters an empty list leaves
            // nothing to select.
            view->contentView_->setCanSelectItems(view->config_.withFilters || !records.empty());
            view->updateCounters(std::nullopt, records.size());
            view->checkColumns(records);
        });
}

void RecordListValueView::inLayoutUpdate(const std::function<void()>& changes) {
    // Without a delegate the change is made directly, so it is never lost.
    if (auto delegate = layoutDelegate_.lock())
        delegate->performLayoutUpdate(changes);
    else
        changes();
}

void RecordListValueView::checkColumns(const RecordModels& records) {
    // The first record stands for the rest: one without fields means that no columns are set up.
    // An empty list tells nothing and changes nothing.
    if (records.empty() || !records.front().fields.empty())
        return;
    contentView_->setColumnsDefined(false);
    // Both handlers call this method after `updateCounters`, which sets the same constraint from
    // the counts and would otherwise bring the label back.
    hiddenCountersLabelConstraint_->setActive(true);
}

void RecordListValueView::updateCounters(std::optional<std::size_t> selected,
                                         std::optional<std::size_t> all) {
    veltra::checkOnMainThread();
    // An empty argument leaves its count as it was, so each source can update its own number
    // without knowing the other.
    if (selected)
        selectedCount_ = *selected;
    if (all)
        allCount_ = *all;
    // With 2 selected and the total unknown the text is made from 2 alone; once the total is 10 it
    // is made from 10 and 2. With `showOnlyAllCounter` the selected count is left out, and an
    // unknown total counts as 0.
    if (config_.showOnlyAllCounter)
        countersLabel_->setText(recordListCountersText(allCount_.value_or(0), 0, true));
    else if (!allCount_)
        countersLabel_->setText(recordListCountersText(selectedCount_, 0, true));
    else
        countersLabel_->setText(recordListCountersText(*allCount_, selectedCount_, false));
    // Hidden only when both counts are 0: 0 selected of 10 still shows.
    const bool hidden = allCount_.value_or(0) == 0 && selectedCount_ == 0;
    hiddenCountersLabelConstraint_->setActive(hidden);
    if (auto parent = superview())
        parent->setNeedsLayout();
    // There is nothing to change inside the update; the call lets the delegate know that the
    // label's height may be different.
    if (auto delegate = layoutDelegate_.lock())
        delegate->performLayoutUpdate([] {});
}

void RecordListValueView::applyEnabled() {
    veltra::checkOnMainThread();
    // Disabling blocks touches and dims the view, and the content view also redraws without its
    // button.
    setUserInteractionEnabled(isEnabled_);
    setAlpha(isEnabled_ ? 1 : MobileTheme::current()->formField.disabledAlpha);
    contentView_->setEnabled(isEnabled_);
}

// The builder.

FieldValueListItemModel::Record RecordListFieldValueBuilder::record(const WidgetPtr& row,
                                                                    const Context& context,
                                                                    bool withLabel) {
    FieldValueListItemModel::Record record;
    WidgetPtr content = row;
    // A list item is only a wrapper, so its content is read instead; other rows are used directly.
    // An item without content gives a record with no fields.
    if (auto item = std::dynamic_pointer_cast<orvane::view::ListItemWidget>(row))
        content = item->content();
    if (content)
        for (auto& item : FieldValueListItemModel::dispatch(content, true, context))
            if (const auto* field = item.field())
                record.fields.push_back(*field);
    // The label comes from the row itself, not from the content, and only a region has one. With
    // `withLabel` the row must not be null, which `recordListModelsOf` checks before calling.
    if (withLabel && row->kind() == orvane::view::WidgetKind::Region) {
        const auto& state = static_cast<const orvane::view::RegionState&>(*row->state());
        if (state.showLabel)
            record.label = state.label;
    }
    return record;
}

std::vector<WidgetPtr> RecordListFieldValueBuilder::selectionRecords(
    const orvane::view::RecordListWidget& widget) {
    // Once the table has loaded, the selection is shown in the table's order: with all records {a,
    // b, c} and {c, a} selected, positions {2, 0} are sorted to {0, 2} and give a, c. Selected ids
    // that are not among the loaded records are left out. Before the load the widget's own
    // selection is used.
    if (const auto* table = tableStateOf(widget); table && !table->allRecords.empty()) {
        auto positions = recordListPositions(table->allRecords, table->selectedRecords);
        std::sort(positions.begin(), positions.end());
        const auto& tableWidget = static_cast<const orvane::view::SimpleTableSelectWidget&>(widget);
        std::vector<WidgetPtr> rows;
        for (std::size_t position : positions)
            rows.push_back(tableWidget.allRecord(table->allRecords[position]));
        return rows;
    }
    return widget.selectedRecords();
}

void RecordListValueView::clearSelection() {
    veltra::checkOnMainThread();
    // Works on the subviews of the moment, so it reaches only what the last drawing put there.
    for (const auto& subview : contentView_->subviews())
        if (auto* records = dynamic_cast<SelectableValueView*>(subview.get()))
            records->clearSelection();
}

RecordListValueViewConfig RecordListFieldValueBuilder::recordListValue(
    const std::shared_ptr<orvane::view::RecordListWidget>& widget, const Context& context,
    std::optional<FieldChangeSources> changeSources) {
    const WeakContext weakContext = context;
    const auto state = widget->state();
    // Null for record lists that are not table selections; they become read-only, without filters
    // and with the usual counters.
    const auto* table = tableStateOf(*widget);
    const bool editable =
        table && table->renderMode == orvane::view::RecordListState::RenderMode::EDITABLE;
    RecordListValueViewConfig config;
    config.records = recordListModelsOf(selectionRecords(*widget), weakContext, true);
    config.showLabel = state->showLabel;
    // A negative count becomes 0. Cast directly, -1 would turn into the largest `size_t` and every
    // record would be shown.
    config.visibleRecordsCount = static_cast<std::size_t>(std::max(0, state->shownItemsCount));
    config.showOnlyAllCounter = table && !table->multiselect;
    config.enabled = !state->disabled;
    config.withFilters = table && !table->promotedFilters.empty();
    config.loadingChangedSource = recordListLoadingSource(widget);
    config.selectedChangedSource = recordListRowsSource(
        widget,
        [](const Widget& watched) -> std::optional<std::vector<IdRef>> {
            if (auto list =
                    std::dynamic_pointer_cast<const orvane::view::RecordListState>(watched.state()))
                return list->selectedRecords;
            return std::nullopt;
        },
        [](const Widget& watched) {
            return static_cast<const orvane::view::RecordListWidget&>(watched).selectedRecords();
        },
        weakContext, true);
    // Left unset for a read-only list, which makes the view offer "View more" instead of "Select
    // item".
    if (editable)
        config.allChangedSource = recordListAllRecordsSource(widget, weakContext);
    // The action keeps the widget alive but holds the context weakly, so a tap after the context
    // is gone opens nothing.
    config.primaryAction = [widget, editable, weakContext] {
        if (auto held = weakContext.lock())
            openRecordList(widget, editable, held);
    };
    config.changeSources = std::move(changeSources);
    return config;
}

RecordListValueViewConfig RecordListFieldValueBuilder::listViewValue(
    const std::shared_ptr<orvane::view::ListViewWidget>& widget, bool inForm,
    const Context& context, std::optional<FieldChangeSources> changeSources) {
    (void)inForm;
    const WeakContext weakContext = context;
    // Shared by the first records and the later reports, so both are built from the same rows.
    auto itemRows = [](const Widget& watched) {
        std::vector<WidgetPtr> rows;
        for (auto& item : static_cast<const orvane::view::ListViewWidget&>(watched).items())
            rows.push_back(item);
        return rows;
    };
    RecordListValueViewConfig config;
    config.records = recordListModelsOf(itemRows(*widget), weakContext, false);
    config.showLabel = true;
    // Five items show three records and "View more". The view is read-only because
    // `allChangedSource` is never set here.
    config.visibleRecordsCount = 3;
    config.loadingChangedSource = recordListLoadingSource(widget);
    config.selectedChangedSource = recordListRowsSource(
        widget,
        [](const Widget& watched) -> std::optional<std::vector<IdRef>> {
            if (auto list =
                    std::dynamic_pointer_cast<const orvane::view::ListViewState>(watched.state()))
                return list->items;
            return std::nullopt;
        },
        itemRows, weakContext, false);
    config.primaryAction = [widget, weakContext] {
        if (auto held = weakContext.lock())
            openListView(widget, held);
    };
    config.changeSources = std::move(changeSources);
    // Paging goes off before the refresh so that the load it starts already runs without pages.
    // The records read above are those the widget held before it.
    widget->disablePaging();
    widget->refresh();
    return config;
}

void RecordListFieldValueBuilder::openListView(
    const std::shared_ptr<orvane::view::ListViewWidget>& widget, const Context& context) {
    RecordListSetup setup;
    setup.title = widget->state()->title;
    // The records are copied into the setup when the list opens; no change source is passed, so
    // later loads do not reach it through this setup.
    for (const auto& item : widget->items())
        setup.records.push_back(record(item, context, false));
    auto controller = RecordListController::make(std::move(setup));
    // Whether the list opens from a form is told by the context's type. There is no pop handler
    // because, unlike `openRecordList`, this method takes no focus that must be given back.
    presentRecordList(controller, dynamic_cast<FormGadgetContext*>(context.get()) != nullptr,
                      nullptr);
}

void RecordListFieldValueBuilder::openRecordList(
    const std::shared_ptr<orvane::view::RecordListWidget>& widget, bool editable,
    const Context& context) {
    const WeakContext weakContext = context;
    RecordListSetup setup;
    setup.title = widget->state()->label;
    const auto* table = tableStateOf(*widget);
    // The flag alone is not enough: the casts and reads below need a table state.
    if (editable && table) {
        auto tableWidget = std::static_pointer_cast<orvane::view::SimpleTableSelectWidget>(
            std::static_pointer_cast<Widget>(widget));
        setup.mode =
            table->multiselect ? RecordList::Mode::multiSelect : RecordList::Mode::singleSelect;
        setup.records = recordListModelsOf(tableWidget->allRecords(), weakContext, true);
        RecordList::EditConfig edit;
        // Read from the widget's current state on each call, so the indexes follow toggles and
        // reloads made while the list is open.
        edit.getSelectedIndexes = [tableWidget] {
            const auto* held = tableStateOf(*tableWidget);
            return held ? recordListPositions(held->allRecords, held->selectedRecords)
                        : std::vector<std::size_t>{};
        };
        edit.toggleSelection = [tableWidget](std::size_t index) {
            const auto* held = tableStateOf(*tableWidget);
            // The records may have been reloaded since the row was drawn: if filters cut 10
            // records to 4, index 7 is ignored.
            if (held && index < held->allRecords.size())
                tableWidget->toggle(held->allRecords[index]);
        };
        // Filter cells can be made only for a form's screen, which is reached through a `FormCell`
        // context. From another context the list opens for selection without filters.
        auto cell = std::dynamic_pointer_cast<FormCell>(context);
        auto screen = cell ? cell->formViewController() : nullptr;
        const auto filters = tableWidget->promotedFilters();
        if (screen && !filters.empty()) {
            RecordList::FiltersConfig config;
            auto factory = FormCellFactory::make(screen);
            for (const auto& filter : filters)
                config.cells.push_back(factory->createCell(filter));
            // Applying or clearing filters loads the records again; these two sources carry the
            // loading state and the new records to the open list.
            config.loadingChangedSource = recordListLoadingSource(tableWidget);
            config.allChangedSource = recordListAllRecordsSource(tableWidget, weakContext);
            config.applyFilters = [tableWidget] { tableWidget->applyFilters(); };
            config.clearFilters = [tableWidget] { tableWidget->clearFilters(); };
            edit.filters = std::move(config);
        }
        setup.editConfig = std::move(edit);
    } else {
        // A read-only list shows just the selected records and gets no edit config.
        setup.records = recordListModelsOf(widget->selectedRecords(), weakContext, true);
    }
    auto controller = RecordListController::make(std::move(setup));
    const bool inForm = dynamic_cast<FormGadgetContext*>(context.get()) != nullptr;
    // Focus is taken only in a form, because only there does `presentRecordList` keep the pop
    // handler that gives it back. The two conditions must stay the same, or the widget would
    // remain focused.
    if (inForm)
        widget->focus();
    // The drawer keeps the handler, so a strong pointer would hold the widget for as long as the
    // handler stays set.
    std::weak_ptr<orvane::view::RecordListWidget> weakWidget = widget;
    presentRecordList(controller, inForm, [weakWidget] {
        if (auto held = weakWidget.lock())
            held->unfocus();
    });
}
