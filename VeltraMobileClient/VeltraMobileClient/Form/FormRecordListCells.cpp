/*
 * Fills three kinds of form row with a list, each driven by widgetStateDidChange. The list is made
 * at the first state that allows it and then kept; later states refresh what surrounds it. The
 * record-list and list-view rows clear themselves and lay everything out again at each state,
 * while the embedded row lays itself out once. The two field rows colour their frame by hasError,
 * and the list-view row always has the plain border.
 */
#include "VeltraMobileClient/VeltraMobileClient/Form/FormRecordListCells.h"

#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/MainThread.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/EmbeddedList.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/RecordListValues.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"

namespace {

// The list's frame in the form's error colours, or the record list's own border.
void frameRecordListInput(UIView& view, bool error) {
    const auto theme = MobileTheme::current();
    if (error) {
        view.setBackgroundColor(theme->form.buttonErrorBackgroundColor);
        view.layer().borderColor = theme->form.borderErrorBackgroundColor;
    } else {
        view.setBackgroundColor(UIColor::clearColor());
        view.layer().borderColor = theme->recordList.borderColor;
    }
}

void clearRecordListCell(UIView& cell) {
    // Walks a copy, because removing a subview changes the list being walked. Removed views live
    // on where the cell's members still own them, and their constraints to the cell go with the
    // removal, so adding them again does not pile up constraints.
    for (const auto& subview : std::vector(cell.subviews()))
        subview->removeFromSuperview();
}

}  // namespace

// The record-list value row.

std::shared_ptr<FormRecordListCell> FormRecordListCell::make(
    const std::shared_ptr<orvane::view::RecordListWidget>& widget) {
    return makeWidgetCell<FormRecordListCell>(widget);
}

void FormRecordListCell::widgetStateDidChange() {
    veltra::checkOnMainThread();
    FormFieldWidgetCell::widgetStateDidChange();
    makeRecordsViewIfNeeded();
    layoutContent();
    if (recordsView_)
        recordsView_->setLayoutDelegate(as<LayoutUpdateDelegate>());
    applyErrorStyle();
}

void FormRecordListCell::makeRecordsViewIfNeeded() {
    if (recordsView_)
        return;
    auto widget = widgetAs<orvane::view::RecordListWidget>();
    recordsView_ = RecordListValueView::make(
        RecordListFieldValueBuilder::recordListValue(widget, as<GadgetContext>()),
        as<LayoutUpdateDelegate>());
}

// The vertical constraints run unbroken from the cell's top to its bottom, so the content sets the
// row's height. With a label the fixed gaps are 10 + 5 + 4 + 16 = 35 points; without one they are
// 10 + 4 + 16 = 30.
void FormRecordListCell::layoutContent() {
    if (!recordsView_)
        return;
    clearRecordListCell(*this);
    // Without a field state the label is left out, as if it were switched off.
    const bool showLabel = fieldState() && fieldState()->showLabel;
    std::optional<Constraint> top;
    if (showLabel) {
        ::addSubview(*this, label(), {}, {},
                     {Constraint::equal(NSLayoutAttribute::top, 10),
                      Constraint::equal(NSLayoutAttribute::leading, 16),
                      Constraint::equal(NSLayoutAttribute::trailing, -16)});
        top = Constraint::equal(NSLayoutAttribute::top, label()->bottomAnchor(), 5);
    } else {
        top = Constraint::equal(NSLayoutAttribute::top, 10);
    }
    ::addSubview(*this, recordsView_, {}, {},
                 {*top, Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16)});
    ::addSubview(*this, helperTextView(), {}, {},
                 {Constraint::equal(NSLayoutAttribute::top, recordsView_->bottomAnchor(), 4),
                  Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16),
                  Constraint::equal(NSLayoutAttribute::bottom, -16)});
}

void FormRecordListCell::applyErrorStyle() {
    if (recordsView_)
        frameRecordListInput(*recordsView_->contentView(), hasError());
}

void FormRecordListCell::setEnabled(bool enabled) {
    veltra::checkOnMainThread();
    // The records view itself holds the enabled flag, so there is nothing to set before the first
    // state has made that view, and an unchanged flag costs no update.
    if (!recordsView_ || recordsView_->isEnabled() == enabled)
        return;
    recordsView_->setEnabled(enabled);
    recordsView_->applyEnabled();
}

// The list-view row.

std::shared_ptr<FormListViewCell> FormListViewCell::make(
    const std::shared_ptr<orvane::view::ListViewWidget>& widget) {
    return makeWidgetCell<FormListViewCell>(widget);
}

FormListViewCell::FormListViewCell(const std::shared_ptr<orvane::view::ListViewWidget>& widget)
    : FormWidgetCell(widget) {}

// The label is always shown here and there is no helper line, so the list itself is pinned to the
// bottom: 10 + 5 + 16 = 31 points of fixed gaps.
void FormListViewCell::widgetStateDidChange() {
    veltra::checkOnMainThread();
    setNeedsLayout();
    auto widget = widgetAs<orvane::view::ListViewWidget>();
    if (!recordsView_)
        recordsView_ = RecordListValueView::make(
            RecordListFieldValueBuilder::listViewValue(widget, true, as<GadgetContext>()),
            as<LayoutUpdateDelegate>());
    clearRecordListCell(*this);
    ::addSubview(*this, label(), {}, {},
                 {Constraint::equal(NSLayoutAttribute::top, 10),
                  Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::lessThanOrEqual(NSLayoutAttribute::trailing, -16)});
    ::addSubview(*this, recordsView_, {}, {},
                 {Constraint::equal(NSLayoutAttribute::top, label()->bottomAnchor(), 5),
                  Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16),
                  Constraint::equal(NSLayoutAttribute::bottom, -16)});
    recordsView_->setLayoutDelegate(as<LayoutUpdateDelegate>());
    // This row is not a field and has no error to show, so it passes false.
    frameRecordListInput(*recordsView_->contentView(), false);
    label()->setState(FormLabel::State{widget->state()->title, false, false, false, nullptr});
}

// The embedded list row.

std::shared_ptr<FormEmbeddedListCell> FormEmbeddedListCell::make(
    const std::shared_ptr<orvane::view::MultiRecordListWidget>& widget) {
    return makeWidgetCell<FormEmbeddedListCell>(widget);
}

// The pointer goes up to Widget and back down to FieldWidget by static casts, which check nothing
// at run time: the widget must really be a field.
FormEmbeddedListCell::FormEmbeddedListCell(
    const std::shared_ptr<orvane::view::MultiRecordListWidget>& widget)
    : FormFieldWidgetCell(std::static_pointer_cast<orvane::view::FieldWidget>(
          std::static_pointer_cast<orvane::view::Widget>(widget))) {}

void FormEmbeddedListCell::widgetStateDidChange() {
    veltra::checkOnMainThread();
    setUpListIfNeeded();
    FormFieldWidgetCell::widgetStateDidChange();
    updateBorder();
}

// Can run at every state: the list is made once, and the superview check ends the call once the
// list is in place.
void FormEmbeddedListCell::setUpListIfNeeded() {
    if (!list_) {
        auto screen = formViewController();
        auto widget = widgetAs<orvane::view::MultiRecordListWidget>();
        // Until the row can reach its form screen there is no list; the next state change tries
        // again.
        if (!screen || !widget)
            return;
        list_ = EmbeddedList::make(widget, screen, as<GadgetContext>());
    }
    // Below, the label and helper view are added before the list because its top and bottom are
    // tied to their anchors, and UIKit needs both ends of a constraint in one view tree when it is
    // activated.
    if (list_->view()->superview())
        return;
    ::addSubview(*this, label(), {}, {},
                 {Constraint::equal(NSLayoutAttribute::top, 10),
                  Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16)});
    ::addSubview(*this, helperTextView(), {}, {},
                 {Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16),
                  Constraint::equal(NSLayoutAttribute::bottom, -16)});
    ::addSubview(*this, list_->view(), {}, {},
                 {Constraint::equal(NSLayoutAttribute::top, label()->bottomAnchor(), 5),
                  Constraint::equal(NSLayoutAttribute::bottom, helperTextView()->topAnchor(), -4),
                  Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16)});
}

void FormEmbeddedListCell::updateBorder() {
    if (list_)
        frameRecordListInput(*list_->view(), hasError());
}

void FormEmbeddedListCell::setEnabled(bool enabled) {
    veltra::checkOnMainThread();
    if (enabled_ != enabled)
        enabled_ = enabled;
}
