/*
 * Chooses between two forms of an address row, with isSingleLine() as the one switch that
 * childIds(), needsRender() and arrangedViews() all ask. In the ordinary form they hand over to
 * FormContainerCell; in the single-line form the row reports no children and builds its one view
 * from the current state. The state is read anew at each call, so nothing here has to be kept in
 * step with the widget.
 */
#include "VeltraMobileClient/VeltraMobileClient/Form/FormAddressCell.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIStackView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldView.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"

namespace {
constexpr CGFloat singleLineInset = 16;
}

std::shared_ptr<FormAddressCell> FormAddressCell::make(
    const std::shared_ptr<OrvaneAddressWidget>& widget, std::shared_ptr<FormCellFactory> factory) {
    auto cell = std::make_shared<FormAddressCell>(widget, std::move(factory));
    // start() waits until construction is over, when the overrides below are in effect and a
    // shared pointer to the cell exists.
    cell->start();
    return cell;
}

std::shared_ptr<const OrvaneAddressState> FormAddressCell::addressState() const {
    // The cast gives null for a state of another type; isSingleLine() then answers false and
    // title() gives none.
    return std::dynamic_pointer_cast<const OrvaneAddressState>(widget()->OrvaneWidget::state());
}

bool FormAddressCell::isSingleLine() const {
    veltra::checkOnMainThread();
    const auto state = addressState();
    return state && state->readOnly && state->lineConfig == "single";
}

std::optional<std::string> FormAddressCell::title() const {
    veltra::checkOnMainThread();
    const auto state = addressState();
    if (!state || !state->showLabel || state->label.empty())
        return std::nullopt;
    return state->label;
}

std::optional<std::vector<OrvaneWidget::Id>> FormAddressCell::childIds() const {
    veltra::checkOnMainThread();
    if (isSingleLine())
        return std::nullopt;
    return FormContainerCell::childIds();
}

bool FormAddressCell::needsRender() const {
    veltra::checkOnMainThread();
    // The single line's text is copied into its view when that is built, so a changed value shows
    // only after a rebuild.
    return isSingleLine() || FormContainerCell::needsRender();
}

std::vector<std::shared_ptr<UIView>> FormAddressCell::arrangedViews() {
    veltra::checkOnMainThread();
    if (!isSingleLine())
        return FormContainerCell::arrangedViews();
    // isSingleLine() is true only when there is a state, so the dereference has an object to work
    // on.
    return {makeSingleLineView(*addressState())};
}

std::shared_ptr<UIView> FormAddressCell::makeHeaderView(
    const std::shared_ptr<const OrvaneContainerWidgetState>& state) {
    veltra::checkOnMainThread();
    // A null header means no title row; the label's visibility and text decide this through
    // title().
    if (!title())
        return nullptr;
    return makeTitledHeaderView(state);
}

std::shared_ptr<UIView> FormAddressCell::makeSingleLineView(const OrvaneAddressState& state) const {
    // The field's name beside its value, as the read-only field rows show them.
    auto list = FieldValueListView::make();
    // One item with one field, so the list shows a single row of label and joined value.
    list->add({FieldValueListItemModel{FieldViewField{
        state.label, TextValueViewConfig{state.commaSeparatedValue, std::nullopt, std::nullopt}}}});
    auto container = UIView::make();
    ::addSubview(*container, list, {}, {},
                 {Constraint::equal(NSLayoutAttribute::leading, singleLineInset),
                  Constraint::equal(NSLayoutAttribute::bottom, -singleLineInset),
                  Constraint::equal(NSLayoutAttribute::trailing, -singleLineInset),
                  Constraint::equal(NSLayoutAttribute::top, singleLineInset)});
    return container;
}
