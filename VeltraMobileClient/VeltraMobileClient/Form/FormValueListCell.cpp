/*
 * Turns a widget into read-only list items and shows them in one list view that fills the cell.
 * Both factories keep the same order: the screen and the visibility binding come first, then the
 * items are made with the cell as their context, and place builds the list last. The cell has no
 * list view until place has run.
 */
#include "VeltraMobileClient/VeltraMobileClient/Form/FormValueListCell.h"

#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/MainThread.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/WidgetVisibility.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"

using orvane::view::WidgetKind;

void FormValueListCell::place(const std::vector<FieldValueListItemModel>& items) {
    veltra::checkOnMainThread();
    // The list gets this cell as its layout delegate, so its size changes pass through
    // performLayoutUpdate and are animated by the cell.
    listView_ = FieldValueListView::make(as<LayoutUpdateDelegate>());
    listView_->add(items);
    ::addSubview(*this, listView_, {}, {},
                 {Constraint::equal(NSLayoutAttribute::leading, contentMargin),
                  Constraint::equal(NSLayoutAttribute::trailing, -contentMargin),
                  Constraint::equal(NSLayoutAttribute::top, contentMargin),
                  Constraint::equal(NSLayoutAttribute::bottom, -contentMargin)});
}

std::shared_ptr<FormValueListCell> FormValueListCell::make(
    const std::shared_ptr<orvane::view::Widget>& widget, std::weak_ptr<FormViewController> screen) {
    veltra::checkOnMainThread();
    auto cell = std::make_shared<FormValueListCell>();
    // The values' actions may run before the factory links the cell.
    cell->setFormViewController(std::move(screen));
    cell->setDisposable(bindVisibility(*widget, cell));
    const auto context = cell->as<GadgetContext>();
    std::vector<FieldValueListItemModel> items;
    // The cases are tried in order, and a widget that fits none leaves the items empty. The cell
    // is still returned with an empty list in it, so callers get a cell for every kind of widget.
    if (auto field = std::dynamic_pointer_cast<orvane::view::FieldWidget>(widget)) {
        items = FieldValueListItemModel::fieldItems(field, true, context);
    } else if (auto container = std::dynamic_pointer_cast<orvane::view::ContainerWidget>(widget)) {
        items = FieldValueListItemModel::items(container, true, context);
    } else if (widget->kind() == WidgetKind::TextContent) {
        items = FieldValueListItemModel::dispatch(widget, true, context);
    }
    cell->place(items);
    return cell;
}

std::shared_ptr<FormValueListCell> FormValueListCell::makeScalarList(
    const std::shared_ptr<orvane::view::ScalarListWidget>& widget,
    std::weak_ptr<FormViewController> screen) {
    veltra::checkOnMainThread();
    auto cell = std::make_shared<FormValueListCell>();
    cell->setFormViewController(std::move(screen));
    cell->setDisposable(bindVisibility(*widget, cell));
    cell->place(
        FieldValueListItemModel::containerItems(widget, true, true, cell->as<GadgetContext>()));
    return cell;
}
